// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace platform {
struct TPinnedFile;
}

/// The outcome of removing one file; Error is the errno of a failure.
struct TRemoveResult {
    bool Ok = false;
    int Error = 0;
    /// The trash: the file's mount has none this user can write to, so only a permanent
    /// deletion can remove it. The file is where it was.
    bool NoTrash = false;
};

/// Deletes the pinned file for good, through its folder's descriptor, after checking that
/// its name still holds it. A name where nothing exists any more counts as deleted. Write
/// permission on the file itself is not needed on Linux, so a read-only file goes like any
/// other.
TRemoveResult DeleteFileDirect(const platform::TPinnedFile& File);

/// Moves the pinned file to the trash of its file system (see platform::MoveToTrash); Path
/// is its full path, as the trash records it. A name where nothing exists fails.
TRemoveResult DeleteToRecycleBin(const platform::TPinnedFile& File, const std::string& Path);
