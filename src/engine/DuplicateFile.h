// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FolderEntry.h"
#include "engine/Md5Digest.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Days since 1899-12-30 00:00, the fraction being the time of day (local time).
using TDateTime = double;

/// One collected file. Records live in the search's file store and are never copied:
/// the work list, the result groups and the results list all point at the same records.
/// The folder's place and device are shared by every file of the folder, so a record costs
/// 72 bytes plus its name (the digest, 17 bytes without alignment, sits among the small
/// fields).
struct TDuplicateFile {
    const TFolderEntry* FolderEntry; ///< lives in the same store as the record, or longer
    const char* Name;                ///< the name as listed, NUL-terminated
    TDateTime CreateTime;
    TDateTime LastTime;
    std::int64_t FileSize;
    /// st_ino when collected; with Device() the file the scan saw. Every later step that
    /// opens, deletes or moves the name first checks that it still holds this file.
    std::uint64_t Inode;
    std::uint32_t Order; ///< position in the order of collection
    TMd5Digest Md5;
    bool bDel;

    /// The folder as walked, ending with '/', free of links; empty for a record without one.
    /// Built from the tree of folder names on each call.
    std::string FolderPath() const {
        std::string path;
        AppendFolder(path);
        return path;
    }
    /// Appends FolderPath() to Out.
    void AppendFolder(std::string& Out) const {
        if (FolderEntry)
            FolderEntry->AppendPath(Out);
    }
    std::size_t FolderLength() const { return FolderEntry ? FolderEntry->Length : 0; }
    /// The same for the files of one folder, whatever their devices, and different for
    /// files of different folders: for taking files folder by folder without building paths.
    const void* FolderKey() const { return FolderEntry ? FolderEntry->Text : nullptr; }
    /// st_dev when collected; 0 for a record without a folder entry.
    std::uint64_t Device() const { return FolderEntry ? FolderEntry->Device : 0; }

    /// Full path: the folder as walked followed by the listed name.
    std::string FileName() const;

    /// The modification and change times in nanoseconds as the walk saw them, for the hash
    /// cache's key. A record has no room of its own for them: they are kept in Md5's bytes
    /// while Md5 is still empty, so whoever computes the digest takes them first.
    void KeepStamp(std::int64_t mtimeNs, std::int64_t ctimeNs);
    /// The kept times; false when none were kept.
    bool StampOf(std::int64_t& mtimeNs, std::int64_t& ctimeNs) const;
    /// The kept times, which are then cleared; false when none were kept.
    bool TakeStamp(std::int64_t& mtimeNs, std::int64_t& ctimeNs);
};

static_assert(sizeof(void*) != 8 || sizeof(TDuplicateFile) == 72,
              "a record's size is counted in memory budgets; keep it compact");

using TDuplicateGroup = std::vector<TDuplicateFile*>;
using TDuplicateResult = std::vector<TDuplicateGroup>;
