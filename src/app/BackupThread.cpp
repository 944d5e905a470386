// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BackupThread.h"

#include "app/BackupArchive.h"
#include "app/DeleteLog.h"
#include "app/FileRemoval.h"
#include "app/ProtectedFolders.h"
#include "app/TemporaryNames.h"
#include "config/LangText.h"
#include "platform/LocalTime.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

TBackupThread::TBackupThread(std::vector<TItemRow> Rows, TDeleteOptions Options,
                             TDeleteStatusHandler Status, TDeleteLog* Log)
    : FRows(std::move(Rows)), FOptions(std::move(Options)), FStatus(std::move(Status)), FLog(Log),
      FGuard(FOptions.Mode, FOptions.VerifyBeforeDelete), FWithdrawn(FRows.size(), false),
      FRefused(FRows.size(), false), FLeftOut(FRows.size()) {
    // Decided on the folders as opened, not on their spelling: a link or a bind mount to a
    // protected folder is protected too.
    TProtectedFolders protectedFolders(FOptions.ProtectedFolders);
    // Unchecked, they count as the copies they are: kept.
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        TItemRow& row = FRows[i];
        if (!row.Checked || row.Hidden) {
            row.Checked = false;
            continue;
        }
        if (row.Protected || protectedFolders.Contains(row.DupFile->FileName())) {
            FRefused[i] = true;
            row.Checked = false;
        }
    }
}

int TBackupThread::Send(const TDeleteStatus& Status) {
    return FStatus ? FStatus(Status) : faContinue;
}

std::int64_t TBackupThread::PendingCount() const {
    std::int64_t count = 0;
    for (std::size_t i = 0; i < FRows.size(); ++i)
        count += Pending(i) ? 1 : 0;
    return count;
}

void TBackupThread::Execute() {
    FScuess = true;
    Send({.Code = dsRunStart});
    // A link needs the same content in any case: there is nothing to ask.
    if (FGuard.ComparesFirst() && !FOptions.HardLink)
        CompareWithKeptCopies();
    if (!FStop.load() && !FOptions.RecycleDelete && FOptions.AutoBackup && !FOptions.HardLink &&
        !FOptions.DryRun)
        FScuess = BackupCheckedFiles();
    if (FScuess && !FStop.load())
        DeleteCheckedFiles();
    Send({.Code = dsRunEnd});
}

// Same name and size says nothing of the content: before anything is archived or deleted,
// the files that match none of their kept copies are named to the user in one question.
void TBackupThread::CompareWithKeptCopies() {
    Send({.Code = dsCompareStart, .Count = PendingCount()});
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < FRows.size() && !FStop.load(); ++i) {
        if (!Pending(i))
            continue;
        platform::TPinnedFile pinned;
        if (FGuard.Check(FRows, i, pinned).Refusal == rfContentDiffers)
            differing.push_back(i);
        Send({.Code = dsCompareFile,
              .Index = static_cast<std::int64_t>(i),
              .Path = FRows[i].DupFile->FileName()});
    }
    if (differing.empty() || FStop.load())
        return;
    TDeleteStatus question{.Code = dsContentDiffers,
                           .Count = static_cast<std::int64_t>(differing.size())};
    for (const std::size_t i : differing)
        question.Paths.push_back(FRows[i].DupFile->FileName());
    const bool deleteAnyway = Send(question) == daDeleteAnyway;
    for (const std::size_t i : differing) {
        if (deleteAnyway)
            FGuard.AcceptDifference(i);
        else
            FWithdrawn[i] = true;
    }
}

bool TBackupThread::BackupCheckedFiles() {
    const std::int64_t pending = PendingCount();
    Send({.Code = dsBackupStart, .Count = pending + 2});
    const bool written = WriteArchive() && CreateDeletedList();
    if (!written)
        Send({.Code = dsBackupFailed, .Reason = FBackErrMsg});
    Send({.Code = dsBackupEnd, .Count = pending});
    return written;
}

bool TBackupThread::WriteArchive() {
    const double now = FOptions.Now ? FOptions.Now() : platform::NowLocalDateTime();
    TBackupArchive archive(
        TBackupArchive::BackupFileName(FOptions.BackupFolder, now, FOptions.DecimalSeparator),
        &FStop);
    if (!archive.Open()) {
        FBackErrMsg = archive.ErrorText();
        return false;
    }
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        if (!Pending(i))
            continue;
        const std::string path = FRows[i].DupFile->FileName();
        auto added = [this, i, path] {
            Send({.Code = dsBackupFile, .Index = static_cast<std::int64_t>(i), .Path = path});
        };
        // A file the deletion would refuse stays out of the archive, or restoring the
        // archive would later bring back the older content over it.
        platform::TPinnedFile pinned;
        const TGuardResult guard = FGuard.Check(FRows, i, pinned);
        if (guard.Refusal != rfNone) {
            FLeftOut[i] = guard;
            added();
            continue;
        }
        const TDuplicateFile& record = *FRows[i].DupFile;
        const TBackupArchive::TAddResult result =
            archive.AddFile(path, {record.Device(), record.Inode}, added);
        if (result == TBackupArchive::arFailed) {
            FBackErrMsg = archive.ErrorText();
            return false;
        }
        if (result == TBackupArchive::arLeftOut) {
            FLeftOut[i] = TGuardResult{rfGone, ENOENT};
            added();
        }
    }
    if (!archive.Save()) {
        FBackErrMsg = archive.ErrorText();
        return false;
    }
    FArchiveFile = archive.Written() ? archive.FileName() : std::string();
    return true;
}

// No record, no deletion: restoring the archive must be able to tell what went.
bool TBackupThread::CreateDeletedList() {
    if (FArchiveFile.empty())
        return true; // nothing was archived, so nothing will be deleted
    FDeletedList.emplace();
    if (FDeletedList->Create(FArchiveFile))
        return true;
    FBackErrMsg = TDeletedList::PathFor(FArchiveFile) + ": " + std::strerror(FDeletedList->Error());
    FDeletedList.reset();
    // Nothing will be deleted, so the archive would only restore files that are still there.
    ::unlink(FArchiveFile.c_str());
    FArchiveFile.clear();
    return false;
}

void TBackupThread::DeleteCheckedFiles() {
    std::int64_t refused = 0;
    for (const bool r : FRefused)
        refused += r ? 1 : 0;
    Send({.Code = dsDeleteStart, .Count = PendingCount() + refused});
    bool ask = true;
    for (std::size_t i = 0; i < FRows.size() && !FStop.load(); ++i) {
        const std::string path = FRows[i].DupFile->FileName();
        if (FRefused[i]) {
            ++FFailed;
            Send({.Code = dsDeleteFile,
                  .Index = static_cast<std::int64_t>(i),
                  .Path = path,
                  .Deleted = false,
                  .Reason = RefusalText({rfProtected, 0})});
            continue;
        }
        if (!Pending(i))
            continue;
        platform::TPinnedFile pinned;
        const TGuardResult guard = FLeftOut[i] ? *FLeftOut[i] : FGuard.Check(FRows, i, pinned);
        TAttempt attempt = DeleteOne(i, guard, pinned);
        const bool goOn = attempt.Ok || AskAboutFailure(i, attempt, pinned, ask);
        if (!FOptions.DryRun)
            FRows[i].Deleted = attempt.Ok;
        if (FLog && !FOptions.DryRun)
            FLog->WriteDeleteLog(path, attempt.Ok, attempt.Target);
        const bool recorded = !attempt.Removed || !FDeletedList || FDeletedList->Append(path);
        if (attempt.Ok)
            ++FSucceeded;
        else
            ++FFailed;
        if (!goOn)
            break;
        Send({.Code = dsDeleteFile,
              .Index = static_cast<std::int64_t>(i),
              .Path = path,
              .Deleted = attempt.Ok,
              .Reason = attempt.Reason,
              .SystemError = attempt.Error,
              .Target = attempt.Target});
        if (!recorded) {
            DeletedListFailed();
            break;
        }
    }
    if (FDeletedList && !FDeletedList->Close() && FBackErrMsg.empty())
        DeletedListFailed();
    FDeletedList.reset();
    // Each run's lines reach the disk at its end, not only at exit: a crash later on must
    // not take the record of what was deleted with it.
    if (FLog)
        FLog->Flush();
    Send({.Code = dsDeleteTotals, .Succeeded = FSucceeded, .Failed = FFailed});
}

// A deletion the record misses would not come back with the archive: stop deleting.
void TBackupThread::DeletedListFailed() {
    FBackErrMsg = TDeletedList::PathFor(FArchiveFile) + ": " + std::strerror(FDeletedList->Error());
    Send({.Code = dsBackupFailed, .Reason = FBackErrMsg});
}

TBackupThread::TAttempt TBackupThread::DeleteOne(std::size_t Index, const TGuardResult& Guard,
                                                 const platform::TPinnedFile& File) {
    if (FOptions.HardLink && Guard.Refusal == rfNone)
        return LinkOne(Index, File);
    const bool recycle = FOptions.RecycleDelete && !FOptions.HardLink;
    if (Guard.Refusal == rfGone && !recycle && !FOptions.HardLink)
        return TAttempt::Done(false); // already gone: as good as deleted
    if (Guard.Refusal != rfNone)
        return TAttempt::Failed(RefusalText(Guard), Guard.Refusal == rfGone ? ENOENT : Guard.Error);
    if (FOptions.DryRun)
        return TAttempt::Done(false);
    const TRemoveResult result = recycle
                                     ? DeleteToRecycleBin(File, FRows[Index].DupFile->FileName())
                                     : DeleteFileDirect(File);
    if (result.Ok)
        return TAttempt::Done(true);
    if (result.NoTrash)
        return TAttempt::Failed(GetLangText("Message", "NoTrashOnMount",
                                            "The drive that holds the file has no trash you "
                                            "can use"),
                                0, true);
    // The name was given to another file between the check and the removal.
    if (result.Error == ESTALE)
        return TAttempt::Failed(RefusalText({rfChanged, 0}), 0);
    return TAttempt::Failed(std::strerror(result.Error), result.Error);
}

TBackupThread::TAttempt TBackupThread::LinkOne(std::size_t Index,
                                               const platform::TPinnedFile& File) {
    platform::TPinnedFile kept;
    std::size_t keptRow = 0;
    const TGuardResult target = FGuard.LinkTarget(FRows, Index, File, kept, keptRow);
    if (target.Refusal != rfNone)
        return TAttempt::Failed(RefusalText(target), target.Error);
    TAttempt attempt = TAttempt::Done(false);
    attempt.Target = FRows[keptRow].DupFile->FileName();
    if (FOptions.DryRun)
        return attempt;
    const int error = platform::ReplaceWithLink(kept, File, LinkTempPrefix(::getpid()));
    if (error == 0)
        return attempt;
    TAttempt failed;
    if (error == EXDEV)
        failed = TAttempt::Failed(RefusalText({rfOtherFileSystem, 0}), 0);
    else if (error == ESTALE)
        failed = TAttempt::Failed(RefusalText({rfChanged, 0}), 0);
    else
        failed = TAttempt::Failed(std::strerror(error), error);
    failed.Target = attempt.Target;
    return failed;
}

bool TBackupThread::AskAboutFailure(std::size_t Index, TAttempt& Attempt,
                                    const platform::TPinnedFile& File, bool& Ask) {
    if (!Ask)
        return true;
    const int answer = Send({.Code = dsDeleteFailed,
                             .Index = static_cast<std::int64_t>(Index),
                             .Path = FRows[Index].DupFile->FileName(),
                             .Reason = Attempt.Reason,
                             .SystemError = Attempt.Error,
                             .NoTrash = Attempt.NoTrash});
    if (answer == faDoNotAskAgain)
        Ask = false;
    // Only on the user's word, and through the file the checks pinned: never a copy.
    if (answer == faDeletePermanently && Attempt.NoTrash) {
        const TRemoveResult result = DeleteFileDirect(File);
        Attempt = result.Ok ? TAttempt::Done(true)
                            : TAttempt::Failed(std::strerror(result.Error), result.Error);
    }
    return answer != faStop;
}
