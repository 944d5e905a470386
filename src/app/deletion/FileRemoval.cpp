// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/FileRemoval.h"

#include "platform/PinnedFile.h"
#include "platform/Trash.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The state right before the pinned step, compared with the one the checks confirmed.
int StateNow(const platform::TPinnedFile& File) {
    struct stat now {};
    if (::fstatat(File.Folder.Get(), File.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return S_ISREG(now.st_mode) && platform::SameState(now, File.Stat) ? 0 : ESTALE;
}

// Nothing at the name any more (also when its folder went): the run has nothing to remove.
bool NameGone(const platform::TPinnedFile& File) {
    struct stat st {};
    return File.Folder.Valid() &&
           ::fstatat(File.Folder.Get(), File.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == ENOENT;
}

TRemoveResult NotMoved(const platform::TPinnedFile& File, int error) {
    TRemoveResult result;
    result.Error = error;
    // ENOENT may also come from a trash folder: only the name itself tells.
    result.Gone = File.Ok() ? error == ENOENT && NameGone(File) : File.Failure == platform::peGone;
    if (error == ESTALE)
        result.Refusal = {rfChanged, 0};
    return result;
}

} // namespace

TRemoveResult DeleteFileDirect(const platform::TPinnedFile& File, const std::string& TempPrefix,
                               const TRemovalProof& Prove) {
    if (!File.Ok())
        return NotMoved(File, File.Failure == platform::peGone ? ENOENT : ESTALE);
    platform::TPinnedFile moved;
    // Should the program die before the last step, the name the file had is still there to
    // read, wherever it fits.
    const std::string suffix =
        TempPrefix.size() + 7 + File.Name.size() <= NAME_MAX ? "-" + File.Name : std::string();
    if (const int error = platform::MoveAsidePinned(File, TempPrefix, moved, suffix); error != 0)
        return NotMoved(File, error);
    TGuardResult proof = Prove ? Prove(moved) : TGuardResult{};
    // Unwritten since the proof read it: a write in between would go with it.
    if (proof.Refusal == rfNone && StateNow(moved) != 0)
        proof = {rfChanged, 0};
    if (proof.Refusal == rfNone) {
        if (::unlinkat(moved.Folder.Get(), moved.Name.c_str(), 0) == 0)
            return {true, 0, false, false, {}, {}};
        proof = {rfUnreadable, errno};
    }
    TRemoveResult result;
    result.Refusal = proof;
    result.Error = proof.Error;
    if (const int error = platform::PutBackPinned(moved, File.Name); error != 0) {
        result.Error = error;
        result.LeftAt = moved.Name;
    }
    return result;
}

TRemoveResult DeleteToRecycleBin(const platform::TPinnedFile& File, const std::string& Path,
                                 const TRemovalProof& Prove) {
    if (!File.Ok())
        return NotMoved(File, File.Failure == platform::peGone ? ENOENT : ESTALE);
    const platform::TTrashResult trashed = platform::MoveToTrash(File, Path);
    if (!trashed.Ok) {
        TRemoveResult result = NotMoved(File, trashed.Error);
        result.NoTrash = trashed.Failure == platform::tfNoTrashOnMount;
        if (trashed.Failure == platform::tfFileChanged)
            result.Refusal = {rfChanged, 0};
        result.LeftAt = trashed.TrashedFile;
        return result;
    }
    TGuardResult proof =
        trashed.Trashed.Ok() ? TGuardResult{} : TGuardResult{rfUnreadable, trashed.Trashed.Error};
    if (proof.Refusal == rfNone && Prove)
        proof = Prove(trashed.Trashed);
    if (proof.Refusal == rfNone)
        return {true, 0, false, false, {}, {}};
    TRemoveResult result;
    result.Refusal = proof;
    result.Error = proof.Error;
    if (const int error = platform::TakeBackFromTrash(trashed, File); error != 0) {
        result.Error = error;
        result.LeftAt = trashed.TrashedFile;
    }
    return result;
}
