// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

/// What the files of one folder share: the folder's place and its device. Records point at
/// an entry instead of holding both, which saves 16 bytes a file. A file whose device is
/// not its folder's (a file bind-mounted onto another) has an entry of its own with the
/// same text and parent.
///
/// Folders are kept as a tree of names: an entry holds its own part of the path (its name
/// and '/') and points at the entry of the folder above, so a path is stored once however
/// many folders lie below it. A top entry (Parent null) holds a whole path. The path is
/// built where it is needed; Length, the whole path's, lets that reserve once.
struct TFolderEntry {
    const char* Text;     ///< this entry's part of the path: its name and '/', or a whole path
    std::uint64_t Device; ///< st_dev of the files that point here
    std::uint32_t Length; ///< of the whole path, Parent's included
    const TFolderEntry* Parent = nullptr; ///< the folder above; lives at least as long

    /// Bytes of Text that are this entry's own.
    std::uint32_t TextLength() const { return Length - (Parent ? Parent->Length : 0); }
    /// Appends the folder as walked, ending with '/', to Out.
    void AppendPath(std::string& Out) const;
    std::string Path() const {
        std::string path;
        AppendPath(path);
        return path;
    }
};
