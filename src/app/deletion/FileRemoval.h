// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/deletion/DeleteGuard.h"

#include <functional>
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
    /// Nothing was at the file's name any more when the removal began: this run removed
    /// nothing.
    bool Gone = false;
    /// Why the proof after the move failed (the file was put back), or rfChanged when the name
    /// no longer held the file in the state the checks confirmed.
    TGuardResult Refusal{};
    /// The file was moved aside but could not be put back under its name (which another file
    /// took meanwhile): where it is now.
    std::string LeftAt{};
};

/// Proves, once the file lies under Moved (its temporary name or its place in the trash),
/// that the removal may become final: rfNone, or the reason to put it back.
using TRemovalProof = std::function<TGuardResult(const platform::TPinnedFile& Moved)>;

/// Deletes the pinned file for good in two steps that can be undone until the last: renames
/// it to a free temporary name TempPrefix + six letters + "-" + its name (where that fits
/// 255 bytes) in its own folder through the pinned
/// folder (only while its name still holds it in the pinned state: identity, size,
/// modification and change times), asks Prove, and only then unlinks the temporary name,
/// after a last look that it is unwritten since the proof. When the proof fails the file is
/// renamed back to its name. A removal through another view of the same file (a bind, overlay
/// or FUSE mount of the kept copy's folder) thus shows itself before anything is lost: the
/// kept copy went away with the rename. Write permission on the file itself is not needed on
/// Linux, so a read-only file goes like any other.
TRemoveResult DeleteFileDirect(const platform::TPinnedFile& File, const std::string& TempPrefix,
                               const TRemovalProof& Prove);

/// Moves the pinned file to the trash of its file system (see platform::MoveToTrash); Path
/// is its full path, as the trash records it. Then asks Prove about the file as it lies in
/// the trash, and takes it back out to its name when the proof fails. A name where nothing
/// exists fails with Gone.
TRemoveResult DeleteToRecycleBin(const platform::TPinnedFile& File, const std::string& Path,
                                 const TRemovalProof& Prove);
