// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UniqueFd.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform {

/// Which file a name stood for when it was looked at: device and inode. Two names with the
/// same identity are one file, whatever the link count says.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;

    bool Known() const { return Inode != 0; }
    bool operator==(const TFileIdentity&) const = default;
};

TFileIdentity IdentityOf(const struct stat& St);

/// Opens the folder at the absolute Path one component at a time from "/", never following
/// a symbolic link at any step (openat2 with RESOLVE_NO_SYMLINKS where the kernel has it,
/// else openat with O_NOFOLLOW per component). A path whose folders were swapped for links
/// fails with ELOOP or ENOTDIR. Invalid descriptor and errno on failure.
TUniqueFd OpenFolderNoFollow(std::string_view Path);

/// openat2 of Path at At (a folder's descriptor or AT_FDCWD) that follows no link on the way,
/// also not the last component's, and takes Resolve's limits too (RESOLVE_BENEATH). ENOSYS
/// where the system has no usable openat2 (a kernel before 5.6, or a system-call filter that
/// refuses it), which one probe finds out for the program; the caller then takes its own way.
TUniqueFd OpenNoLinks(int At, const char* Path, int Flags, std::uint64_t Resolve = 0);

/// The way OpenFolderNoFollow goes where the kernel has no openat2 (before 5.6, or blocked by
/// a sandbox): openat with O_NOFOLLOW, one component at a time.
TUniqueFd OpenFolderStepByStep(std::string_view Path);

/// Like OpenFolderNoFollow, but creates each missing folder (mode 0700 unless Mode says
/// otherwise) on the way, never through a link.
TUniqueFd CreateFolderNoFollow(std::string_view Path, mode_t Mode = 0700);

/// Why a name no longer stands for the file that was scanned.
enum TPinError {
    peNone,
    peGone,       ///< nothing at the path, or a folder on the way is gone
    peReplaced,   ///< a folder on the way became a link, or the name holds another file
    peNotRegular, ///< the name holds something that is not a regular file
    peSystem,     ///< any other failure; Error says which
};

/// A file reached through its own folder's descriptor, checked to be the one asked for.
/// Every later step (reading, unlinking, renaming into the trash) goes through Folder and
/// Name, so a path swapped after the check cannot redirect it to another file.
struct TPinnedFile {
    TUniqueFd Folder;
    std::string Name;
    struct stat Stat {};
    TPinError Failure = peNone;
    int Error = 0; ///< errno behind Failure

    bool Ok() const { return Failure == peNone; }
};

/// Pins the regular file at the absolute Path: opens its folder with OpenFolderNoFollow and
/// looks the name up without following a link. With Expected known, a file of another
/// identity fails with peReplaced.
TPinnedFile PinFile(const std::string& Path, const TFileIdentity& Expected = {});

/// Opens a pinned file for reading (O_NOFOLLOW) and checks that what was opened is still the
/// pinned file; invalid descriptor with errno ESTALE when it is not.
TUniqueFd OpenPinnedForRead(const TPinnedFile& File);

/// Re-checks the pinned name and unlinks it relative to its folder. Fails with ESTALE when
/// the name now holds another file. 0 or errno.
int UnlinkPinned(const TPinnedFile& File);

/// The first step of a removal that can still be undone: renames the pinned file, after
/// checking that its name still holds it in the pinned state (identity, size, modification
/// and change times), to a free name TempPrefix + six letters + TempSuffix in its own folder,
/// never
/// replacing an entry. Moved receives the file under that name (its folder descriptor
/// duplicated) with its state after the rename. 0 or errno: ESTALE when the name no longer
/// holds the pinned file as pinned; nothing was moved then.
int MoveAsidePinned(const TPinnedFile& File, std::string_view TempPrefix, TPinnedFile& Moved,
                    std::string_view TempSuffix = {});

/// Undoes MoveAsidePinned: renames Moved back to Name in its folder, never replacing an
/// entry (EEXIST when the name was taken meanwhile; the file then stays under its temporary
/// name). 0 or errno.
int PutBackPinned(const TPinnedFile& Moved, const std::string& Name);

/// Makes the name of the pinned Copy a hard link to the pinned Kept file, atomically: Kept,
/// opened without following a link and checked to be still as pinned (identity, size and
/// modification and change times), is linked under a free name TempPrefix + six letters in
/// Copy's folder, then exchanged with Copy's name, and the old file goes only when it is
/// still the pinned Copy unchanged; otherwise the exchange is undone. Where the file system
/// cannot exchange names, the link is renamed over Copy's name after a last identity check.
/// 0 or errno: EXDEV when the two lie on different file systems or mounts, ESTALE when
/// either is no longer as pinned; Copy's name then still holds Copy.
int ReplaceWithLink(const TPinnedFile& Kept, const TPinnedFile& Copy, std::string_view TempPrefix);

/// rename that never replaces an entry; file systems without RENAME_NOREPLACE get a check
/// just before a plain rename. 0 or errno.
int RenameNoReplace(int FromFolder, const char* From, int ToFolder, const char* To);

/// The whole state of a file as far as a write shows it: identity, size, modification and
/// change times.
bool SameState(const struct stat& A, const struct stat& B);

/// Splits an absolute path into its folder (ending with '/') and the last name.
std::pair<std::string_view, std::string_view> SplitFolderName(std::string_view Path);

/// Opens the file Name for reading without following a link: relative to the folder open at
/// Folder (openat with O_NOFOLLOW), or, with Folder AT_FDCWD and an absolute Name, the whole
/// path in one openat2 call that follows no link on the way either. Flags are added to
/// O_RDONLY | O_CLOEXEC | O_NOFOLLOW; an O_NOATIME among them is dropped for good once the
/// kernel refuses it (only a file's owner may ask). Invalid descriptor and errno on failure:
/// ENOSYS for a whole path where openat2 is missing or refused by a sandbox, which the first
/// such call finds out for the program; the caller then opens the folder with
/// OpenFolderNoFollow and the name in it.
TUniqueFd OpenFileNoFollow(int Folder, const char* Name, int Flags);

} // namespace platform
