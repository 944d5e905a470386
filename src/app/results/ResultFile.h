// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/results/ItemRow.h"
#include "engine/DuplicateFile.h"
#include "engine/DuplicateType.h"

#include <deque>
#include <span>
#include <string>
#include <vector>

/// Writes Rows as a result file: the document of `tarnwick-cli --format json` with each
/// file's ticked state and the protected folders added. Written atomically; false with a
/// reason in Error when it cannot be.
bool SaveResultFile(const std::string& Path, std::span<const TItemRow> Rows, TDuplicateType Mode,
                    const std::vector<std::string>& ProtectedFolders, std::string& Error);

/// A result read back from a file. It owns its records: Result points into Records, and
/// stays valid while the object lives (moving it keeps the records in place).
struct TLoadedResult {
    TDuplicateType Mode = dtMd5;
    std::vector<std::string> ProtectedFolders;
    TDuplicateResult Result;
    /// Per row, the groups' files one after another: ticked when saved and still unchanged.
    std::vector<bool> Checked;
    /// Per row: the file vanished or differs (size, times, device, inode) from what was
    /// saved. Such a row is never ticked.
    std::vector<bool> Changed;
    /// Per row: ticked in the file, changed or not.
    std::vector<bool> TickedWhenSaved;
    /// Per row: why its group cannot be a group of duplicates (resultjson::GroupFault, or a
    /// path listed twice), empty for a sound group. The files of a refused group are marked
    /// Changed as well, so that nobody ticks them and no run touches them.
    std::vector<std::string> Refused;
    struct TRefusedGroup {
        std::size_t Group; ///< index into Result
        std::string Reason;
        std::string FirstPath;
    };
    std::vector<TRefusedGroup> RefusedGroups;

    /// The rows for the selection rules, the list and the deletion run, with Checked and
    /// Protected filled in; the group numbers count from 0.
    std::vector<TItemRow> ItemRows() const;

    TLoadedResult() = default;
    TLoadedResult(TLoadedResult&&) = default;
    TLoadedResult& operator=(TLoadedResult&&) = default;
    TLoadedResult(const TLoadedResult&) = delete;
    TLoadedResult& operator=(const TLoadedResult&) = delete;

    // Storage behind Result; a deque never moves what it holds.
    std::deque<TDuplicateFile> Records;
    std::deque<std::string> Folders;
    std::deque<TFolderEntry> FolderEntries;
    std::deque<std::string> Names;
};

/// Reads a result file and looks at every file again without following links. False with a
/// reason in Error when the file cannot be read (a folder, a FIFO or a device is named as
/// such, and never waited on) or is not a result; Out is then left empty. A group that cannot
/// be a group of duplicates is kept, refused with its reason (Refused, RefusedGroups).
bool LoadResultFile(const std::string& Path, TLoadedResult& Out, std::string& Error);
