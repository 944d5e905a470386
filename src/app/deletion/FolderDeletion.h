// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/results/ItemRow.h"
#include "engine/FolderGroups.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

class TProtectedFolders;

/// The folder mode's part of a deletion run. A ticked folder row becomes file rows in pairs,
/// each file of the folder against its counterpart in a folder its group keeps, which the
/// run then checks (pinned, identity, content against the counterpart), archives and removes
/// as it does any file; the folders left empty go afterwards, deepest first.
///
/// A folder is refused before any of its files is touched when it lies in a protected folder
/// or holds one, when its group keeps no folder, or when anything in it differs from the scan:
/// an entry that appeared, went, changed, or became something else (a link, a folder). The
/// folders themselves are removed only empty and as scanned (device and inode), so whatever
/// appears in a folder during the run stays, with the folder around it.
class TFolderDeletion final {
public:
    /// Rows: the folder rows of the whole list, in list order, as the run holds them.
    TFolderDeletion(std::span<const TItemRow> Rows, const TFolderContents& Contents,
                    TProtectedFolders& Protected);

    /// Checks every ticked row not in Skip; the accepted ones make FileRows.
    void Prepare(const std::vector<bool>& Skip);

    /// The pairs: a kept file unticked, then the file to remove ticked, one group each.
    const std::vector<TItemRow>& FileRows() const { return FFileRows; }
    /// The folder row a file row stands for (its ticked folder).
    std::size_t FolderOfFile(std::size_t FileRow) const { return FFolderOfFile[FileRow]; }
    /// Why a ticked row was refused by Prepare; empty when it was accepted or not ticked.
    const std::string& Refusal(std::size_t Row) const { return FRefusals[Row]; }
    bool Accepted(std::size_t Row) const { return FAccepted[Row]; }

    /// True when every file row of folder row Row went (Removed: per file row).
    bool AllFilesRemoved(std::size_t Row, const std::vector<bool>& Removed) const;
    /// After every file of row Row went: removes its folder and every folder below it,
    /// deepest first. Empty, or why it stays.
    std::string RemoveFolders(std::size_t Row) const;
    /// The folders of the accepted rows that hold no file at any depth (each ending with '/'):
    /// their files cannot bring them back, so the backup archive names them itself.
    std::vector<std::string> FoldersWithoutFiles() const;

    /// Empty when the folder and everything below it is still exactly as scanned, else why
    /// not. Protected folders inside it count as a reason.
    std::string Unchanged(const TFolderContent& Content) const;

private:
    std::span<const TItemRow> FRows;
    const TFolderContents& FContents;
    TProtectedFolders& FProtected;
    std::vector<TItemRow> FFileRows;
    std::vector<std::size_t> FFolderOfFile;
    std::vector<std::string> FRefusals;
    std::vector<bool> FAccepted;
};
