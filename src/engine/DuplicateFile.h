#pragma once

#include "engine/Md5Digest.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Days since 1899-12-30 00:00, the fraction being the time of day (local time).
using TDateTime = double;

/// One collected file. Records live in the search's file store and are never copied:
/// the work list, the result groups and the results list all point at the same records.
/// The folder text is shared by every file of the folder, so a record costs 88 bytes
/// plus its name.
struct TDuplicateFile {
    std::string_view Folder; ///< the folder as walked, ending with '/'
    const char* Name;        ///< the name as listed, NUL-terminated
    TDateTime CreateTime;
    TDateTime LastTime;
    std::int64_t FileSize;
    TMd5Digest Md5;
    std::uint64_t Device; ///< st_dev when collected: with Inode, the file the scan saw
    std::uint64_t Inode;
    std::uint32_t Order; ///< position in the order of collection
    bool bDel;

    /// Full path: the folder as walked followed by the listed name.
    std::string FileName() const;
    std::string_view SameFileName() const { return Name; }
};

using TDuplicateGroup = std::vector<TDuplicateFile*>;
using TDuplicateResult = std::vector<TDuplicateGroup>;
