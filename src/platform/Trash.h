// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PinnedFile.h"

#include <string>
#include <string_view>

namespace platform {

/// Why a file did not go to the trash.
enum TTrashFailure {
    tfNone,
    tfNoTrashOnMount, ///< the mount holding the file has no trash this user can write to (a
                      ///< read-only or foreign top folder, a trash that is a link, ...); the
                      ///< file is where it was and only a permanent deletion can remove it
    tfFileChanged,    ///< the name no longer holds the pinned file; nothing was moved,
                      ///< unless a file slipped in just before the rename and could not be
                      ///< put back: TrashedFile then names it, restorable with its info
    tfFailed,         ///< any other failure, Error says which
};

/// Where a file went in the trash, or why it could not go there.
struct TTrashResult {
    bool Ok = false;
    TTrashFailure Failure = tfNone;
    int Error = 0;           ///< errno of the step that failed
    std::string TrashedFile; ///< the file inside "files/"
    std::string InfoFile;    ///< its ".trashinfo" inside "info/"
    /// On success, the file as it lies in the trash ("files/" and its entry name, with its
    /// state after the move), and the folder and name of its ".trashinfo": what
    /// TakeBackFromTrash needs.
    TPinnedFile Trashed;
    TUniqueFd InfoFolder;
    std::string InfoName;
};

/// Moves a file (or a link, never what it points at) to the trash of the mount that holds
/// it, as the freedesktop.org trash standard lays out, so that any desktop file manager can
/// put it back: the home trash $XDG_DATA_HOME/Trash when it is on the same mount as the file,
/// else, at the top folder of the file's mount, $topdir/.Trash/$uid (only when .Trash is a
/// sticky folder and no link) or $topdir/.Trash-$uid. The ".trashinfo" is created first,
/// exclusively and under a free name, then the file is renamed into place; it is never
/// copied, so a file whose mount has no usable trash is left where it is and the call fails
/// with tfNoTrashOnMount. The folders above the file may be links; the file is then pinned
/// in the folder they lead to. Any thread.
TTrashResult MoveToTrash(const std::string& Path);

/// The same for a file pinned by PinFile: the rename goes from the pinned folder descriptor,
/// after checking that the name still holds the pinned file in the pinned state (identity,
/// size, modification and change times; tfFileChanged, ESTALE when not).
/// Trash folders are opened without following links. Path is the file's full path as the
/// ".trashinfo" records it.
TTrashResult MoveToTrash(const TPinnedFile& File, const std::string& Path);

/// Undoes a successful MoveToTrash of Original: renames the trashed file back to Original's
/// name in Original's folder, never replacing an entry, then removes its ".trashinfo". 0 or
/// errno (EEXIST when the name was taken meanwhile; the file then stays in the trash with
/// its info, where it can be restored).
int TakeBackFromTrash(const TTrashResult& Result, const TPinnedFile& Original);

/// A path as a ".trashinfo" holds it: every byte percent-encoded except letters, digits,
/// "-", ".", "_", "~" and "/".
std::string TrashPathEncode(std::string_view Path);

/// The home trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::string HomeTrashFolder();

} // namespace platform
