#pragma once

#include "platform/PinnedFile.h"

#include <string>
#include <string_view>

namespace platform {

/// Where a file went in the trash, or why it could not go there.
struct TTrashResult {
    bool Ok = false;
    int Error = 0;           ///< errno of the step that failed
    std::string TrashedFile; ///< the file inside "files/"
    std::string InfoFile;    ///< its ".trashinfo" inside "info/"
};

/// Moves a file (or a link, never what it points at) to the trash of its file system, as the
/// freedesktop.org trash standard lays out, so that any desktop file manager can put it
/// back: the home trash $XDG_DATA_HOME/Trash when the file lives on the same file system,
/// else $topdir/.Trash/$uid (only when .Trash is a sticky folder and no link) or
/// $topdir/.Trash-$uid. The ".trashinfo" is created first, exclusively and under a free name,
/// then the file is renamed into place; it is never copied, so a file whose file system has
/// no usable trash is left where it is and the call fails. Any thread.
TTrashResult MoveToTrash(const std::string& Path);

/// The same for a file pinned by PinFile: the trash is chosen by the mount that holds the
/// file (its mount ID, so a bind mount gets its own top folder), and the rename goes from the
/// pinned folder descriptor, after checking that the name still holds the pinned file. Path
/// is the file's full path as the ".trashinfo" records it.
TTrashResult MoveToTrash(const TPinnedFile& File, const std::string& Path);

/// A path as a ".trashinfo" holds it: every byte percent-encoded except letters, digits,
/// "-", ".", "_", "~" and "/".
std::string TrashPathEncode(std::string_view Path);

/// The home trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::string HomeTrashFolder();

} // namespace platform
