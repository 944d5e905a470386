// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileRemoval.h"

#include "platform/PinnedFile.h"
#include "platform/Trash.h"

#include <cerrno>

TRemoveResult DeleteFileDirect(const platform::TPinnedFile& File) {
    const int error = platform::UnlinkPinned(File);
    // ENOENT counts as success, because the name no longer holds a file.
    if (error == 0 || error == ENOENT)
        return {true, 0, false};
    return {false, error, false};
}

TRemoveResult DeleteToRecycleBin(const platform::TPinnedFile& File, const std::string& Path) {
    const platform::TTrashResult result = platform::MoveToTrash(File, Path);
    // NoTrash is set only when the failure is tfNoTrashOnMount.
    return {result.Ok, result.Error, result.Failure == platform::tfNoTrashOnMount};
}
