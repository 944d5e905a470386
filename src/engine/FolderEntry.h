// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

/// What the files of one folder share: the folder's text and its device. Records point at
/// an entry instead of holding both, which saves 16 bytes a file. A file whose device is
/// not its folder's (a file bind-mounted onto another) has an entry of its own with the
/// same text.
struct TFolderEntry {
    const char* Text;     ///< the folder as walked, ending with '/', free of links
    std::uint64_t Device; ///< st_dev of the files that point here
    std::uint32_t Length;

    std::string_view Folder() const { return {Text, Length}; }
};
