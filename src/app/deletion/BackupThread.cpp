// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/BackupThread.h"

#include "app/backup/BackupArchive.h"
#include "app/backup/RestoreJournal.h"
#include "app/deletion/DeleteLog.h"
#include "app/deletion/FileRemoval.h"
#include "app/deletion/FolderDeletion.h"
#include "app/deletion/ProtectedFolders.h"
#include "app/deletion/TemporaryNames.h"
#include "config/LangText.h"
#include "platform/LocalTime.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

TBackupThread::TBackupThread(std::vector<TItemRow> Rows, TDeleteOptions Options,
                             TDeleteStatusHandler Status, TDeleteLog* Log)
    : FRows(std::move(Rows)), FOptions(std::move(Options)), FStatus(std::move(Status)), FLog(Log),
      // A share needs no content check of the program's own: the kernel compares the bytes.
      FGuard(FOptions.Mode, FOptions.VerifyBeforeDelete && !FOptions.ShareStorage),
      FLinks(FGuard, FOptions, [this](const TDeleteStatus& Report) { return Send(Report); }),
      FSharing(FGuard, FOptions, FStop), FWithdrawn(FRows.size(), false),
      FRefused(FRows.size(), false), FLeftOut(FRows.size()), FProtected(FOptions.ProtectedFolders) {
    // Decided on the folders as opened, not on their spelling: a link or a bind mount to a
    // protected folder is protected too.
    TProtectedFolders& protectedFolders = FProtected;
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
    if (FOptions.Mode == dtFolders) {
        ExecuteFolders();
        return;
    }
    FScuess = true;
    Send({.Code = dsRunStart});
    // A link needs the same content in any case: there is nothing to ask.
    if (FGuard.ComparesFirst() && !FOptions.HardLink)
        CompareWithKeptCopies();
    if (!FStop.load() && !FOptions.RecycleDelete && FOptions.AutoBackup && !FOptions.HardLink &&
        !FOptions.ShareStorage && !FOptions.DryRun)
        FScuess = BackupCheckedFiles();
    if (FScuess && !FStop.load())
        DeleteCheckedFiles();
    Send({.Code = dsRunEnd});
}

void TBackupThread::ExecuteFolders() {
    FScuess = true;
    Send({.Code = dsRunStart});
    static const TFolderContents kNone;
    TFolderDeletion folders(FRows, FOptions.Folders ? *FOptions.Folders : kNone, FProtected);
    std::vector<std::string> refusals(FRows.size());
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        if (FRefused[i])
            refusals[i] = RefusalText({rfProtected, 0});
        else if (FRows[i].Checked && FOptions.HardLink)
            refusals[i] =
                GetLangText("Message", "FolderNoLink", "A folder cannot be replaced by a link");
    }
    std::vector<bool> skip(FRows.size());
    for (std::size_t i = 0; i < FRows.size(); ++i)
        skip[i] = !refusals[i].empty();
    folders.Prepare(skip);

    // The files of the accepted folders, each against its counterpart, always compared by
    // content: a folder's digest is no evidence for any one file.
    TDeleteOptions fileOptions = FOptions;
    fileOptions.Mode = dtMd5;
    fileOptions.Folders = nullptr;
    fileOptions.VerifyBeforeDelete = true;
    std::vector<bool> removed(folders.FileRows().size(), false);
    TBackupThread* files = nullptr;
    const TDeleteStatusHandler forward = [&](const TDeleteStatus& Status) -> int {
        if (FStop.load() && files)
            files->Stop();
        TDeleteStatus status = Status;
        const auto folderRow = [&] {
            return Status.Index >= 0 ? static_cast<std::int64_t>(folders.FolderOfFile(
                                           static_cast<std::size_t>(Status.Index)))
                                     : std::int64_t{-1};
        };
        switch (Status.Code) {
        case dsDeleteFile:
            // Progress only: the folder's row is told once its folders went.
            if (Status.Index >= 0)
                removed[static_cast<std::size_t>(Status.Index)] = Status.Deleted;
            status.Index = -1;
            return Send(status);
        case dsRunStart:
        case dsRunEnd:
        case dsDeleteTotals:
            return faContinue;
        case dsDeleteFailed:
        case dsBackupFile:
        case dsLinkAttributesDiffer:
            status.Index = folderRow();
            return Send(status);
        default:
            return Send(status);
        }
    };
    TBackupThread fileRun(folders.FileRows(), fileOptions, forward, FLog);
    fileRun.SetArchiveFolders(folders.FoldersWithoutFiles());
    files = &fileRun;
    if (!FStop.load())
        fileRun.Execute();
    FScuess = fileRun.scuess();
    FBackErrMsg = fileRun.backerrmsg();
    FArchiveFile = fileRun.ArchiveFile();
    if (!FScuess) {
        Send({.Code = dsRunEnd});
        return;
    }

    RemoveEmptiedFolders(folders, refusals, removed);
}

// Each ticked folder whose every file went loses its folders now, deepest first; the others
// are reported with the reason they stay.
void TBackupThread::RemoveEmptiedFolders(const TFolderDeletion& folders,
                                         const std::vector<std::string>& refusals,
                                         const std::vector<bool>& removed) {
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        if (!FRows[i].Checked && refusals[i].empty())
            continue;
        const std::string path = FRows[i].DupFile->FileName();
        std::string reason = !refusals[i].empty() ? refusals[i] : folders.Refusal(i);
        bool done = false;
        if (reason.empty() && folders.Accepted(i)) {
            if (!folders.AllFilesRemoved(i, removed))
                reason = GetLangText("Message", "FolderFilesKept",
                                     "Not every file of the folder could go; the folder stays");
            else if (FOptions.DryRun)
                done = true;
            else
                reason = folders.RemoveFolders(i);
            done = done || reason.empty();
        }
        if (!FOptions.DryRun) {
            FRows[i].Deleted = done;
            if (FLog)
                FLog->WriteDeleteLog(path + "/", done, {});
        }
        ++(done ? FSucceeded : FFailed);
        Send({.Code = dsDeleteFile,
              .Index = static_cast<std::int64_t>(i),
              .Path = path,
              .Deleted = done,
              .Reason = reason});
    }
    if (FLog)
        FLog->Flush();
    Send({.Code = dsDeleteTotals, .Succeeded = FSucceeded, .Failed = FFailed});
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
    for (const std::string& folder : FArchiveFolders)
        if (!archive.AddFolder(folder)) {
            FBackErrMsg = archive.ErrorText();
            return false;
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
    // The folders without files are named up front: making one again that the run then kept
    // costs nothing, while a folder removed and not named would not come back.
    bool recorded = FDeletedList->Create(FArchiveFile);
    for (std::size_t i = 0; recorded && i < FArchiveFolders.size(); ++i)
        recorded = FDeletedList->Append(FArchiveFolders[i]);
    if (recorded)
        return true;
    FBackErrMsg = TDeletedList::PathFor(FArchiveFile) + ": " + std::strerror(FDeletedList->Error());
    FDeletedList.reset();
    // Nothing will be deleted, so the archive would only restore files that are still there.
    ::unlink(FArchiveFile.c_str());
    FArchiveFile.clear();
    return false;
}

void TBackupThread::DeleteCheckedFiles() {
    // Files go aside under a temporary name before they go for good; should the program be
    // killed in that moment, the next start finds them through this note and names them back.
    if (!FOptions.DryRun && !FOptions.RecycleDelete && !FOptions.HardLink && !FOptions.ShareStorage)
        FJournal.emplace(FOptions.JournalFolder, DeleteJournalName(::getpid()));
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
        TGuardResult guard = FLeftOut[i] ? *FLeftOut[i] : FGuard.Check(FRows, i, pinned);
        // Asked again of the folder actually pinned: a protected folder mounted over the
        // file's folder since the run began must still win.
        if (guard.Refusal == rfNone && pinned.Folder.Valid() && !FProtected.Empty() &&
            FProtected.IsProtected(pinned.Folder.Get()))
            guard = {rfProtected, 0};
        TAttempt attempt = DeleteOne(i, guard, pinned);
        // A file gone from its name was not removed by this run, and there is nothing to ask.
        const bool goOn = attempt.Ok || attempt.Gone || AskAboutFailure(i, attempt, pinned, ask);
        if (!FOptions.DryRun)
            FRows[i].Deleted = attempt.Ok;
        // A file that already used the kept copy's storage was not acted on.
        if (FLog && !FOptions.DryRun && !attempt.Unchanged)
            FLog->WriteDeleteLog(path, attempt.Ok, attempt.Target, FOptions.ShareStorage);
        const bool recorded = !attempt.Removed || !FDeletedList || FDeletedList->Append(path);
        if (attempt.Ok)
            ++FSucceeded;
        else if (attempt.Gone)
            ++FGone;
        else
            ++FFailed;
        if (!goOn)
            break;
        Send({.Code = dsDeleteFile,
              .Index = static_cast<std::int64_t>(i),
              .Path = path,
              .Deleted = attempt.Ok,
              .Gone = attempt.Gone,
              .Reason = attempt.Reason,
              .SystemError = attempt.Error,
              .Target = attempt.Target,
              .Bytes = attempt.Bytes,
              .Unchanged = attempt.Unchanged});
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
    FJournal.reset(); // every file moved aside is gone or back under its name by now
    Send({.Code = dsDeleteTotals, .Succeeded = FSucceeded, .Failed = FFailed, .GoneCount = FGone});
    if (FOptions.ShareStorage && !FOptions.DryRun) {
        TDeleteStatus freed{.Code = dsSpaceFreed};
        for (const TStorageSharing::TFreed& fs : FSharing.SpaceFreed()) {
            freed.Count += fs.Bytes;
            freed.Paths.push_back(fs.Folder);
            freed.Amounts.push_back(fs.Bytes);
        }
        Send(freed);
    }
}

// A deletion the record misses would not come back with the archive: stop deleting.
void TBackupThread::DeletedListFailed() {
    FBackErrMsg = TDeletedList::PathFor(FArchiveFile) + ": " + std::strerror(FDeletedList->Error());
    Send({.Code = dsBackupFailed, .Reason = FBackErrMsg});
}

TRemovalAttempt TRemovalAttempt::AlreadyGone() {
    TRemovalAttempt attempt = Failed(
        GetLangText("Message", "FileAlreadyGone", "The file is no longer where the scan found it"),
        ENOENT);
    attempt.Gone = true;
    return attempt;
}

TBackupThread::TAttempt TBackupThread::DeleteOne(std::size_t Index, const TGuardResult& Guard,
                                                 const platform::TPinnedFile& File) {
    if (Guard.Refusal == rfGone)
        return TAttempt::AlreadyGone();
    if (FOptions.HardLink && Guard.Refusal == rfNone)
        return FLinks.Link(FRows, Index, File);
    if (FOptions.ShareStorage && Guard.Refusal == rfNone)
        return FSharing.Share(FRows, Index, File);
    if (Guard.Refusal != rfNone)
        return TAttempt::Failed(RefusalText(Guard), Guard.Error);
    if (FOptions.DryRun)
        return DryRunCheck(File);
    if (FOptions.AfterChecks)
        FOptions.AfterChecks(Index);
    return Remove(Index, File, FOptions.RecycleDelete);
}

TBackupThread::TAttempt TBackupThread::Remove(std::size_t Index, const platform::TPinnedFile& File,
                                              bool Recycle) {
    const TRemovalProof prove = [this, Index](const platform::TPinnedFile& Moved) {
        return FGuard.Confirm(FRows, Index, Moved);
    };
    if (!Recycle && FJournal)
        FJournal->Add(FRows[Index].DupFile->FolderPath());
    const TRemoveResult result =
        Recycle ? DeleteToRecycleBin(File, FRows[Index].DupFile->FileName(), prove)
                : DeleteFileDirect(File, DeleteTempPrefix(::getpid()), prove);
    if (result.Ok)
        return TAttempt::Done(true);
    if (result.Gone)
        return TAttempt::AlreadyGone();
    if (result.NoTrash)
        return TAttempt::Failed(GetLangText("Message", "NoTrashOnMount",
                                            "The drive that holds the file has no trash you "
                                            "can use"),
                                0, true);
    std::string reason = result.Refusal.Refusal != rfNone ? RefusalText(result.Refusal)
                                                          : std::strerror(result.Error);
    // The name was taken while the file was aside: say where it is, so nothing is lost.
    if (!result.LeftAt.empty())
        reason += " (" + GetLangText("Message", "FileLeftAt", "the file is now at") + " " +
                  result.LeftAt + ")";
    return TAttempt::Failed(reason,
                            result.Refusal.Refusal != rfNone ? result.Refusal.Error : result.Error);
}

TBackupThread::TAttempt TBackupThread::DryRunCheck(const platform::TPinnedFile& File) const {
    const int folder = File.Folder.Get();
    // Renaming and unlinking need write and search permission on the folder (a read-only
    // mount answers EROFS).
    if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return TAttempt::Failed(std::strerror(errno), errno);
    // The pinned folder descriptor is an O_PATH one: the flags need the folder opened for real.
    const TUniqueFd dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    auto flagsOf = [](int fd) {
        int flags = 0;
        return fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
    };
    const TUniqueFd file = platform::OpenPinnedForRead(File);
    const int fileFlags = flagsOf(file.Get());
    if ((flagsOf(dir.Get()) | fileFlags) & (FS_IMMUTABLE_FL | FS_APPEND_FL))
        return TAttempt::Failed(
            GetLangText("Message", "ImmutableFile",
                        "The file or its folder is marked immutable or append-only"),
            EPERM);
    return TAttempt::Done(false);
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
    if (answer == faDeletePermanently && Attempt.NoTrash)
        Attempt = Remove(Index, File, false);
    return answer != faStop;
}
