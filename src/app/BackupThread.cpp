#include "app/BackupThread.h"

#include "app/BackupArchive.h"
#include "app/DeleteGuard.h"
#include "app/DeleteLog.h"
#include "app/FileRemoval.h"
#include "app/SelectionRules.h"
#include "platform/LocalTime.h"

#include <cerrno>
#include <cstring>

TBackupThread::TBackupThread(std::vector<TItemRow> Rows, TDeleteOptions Options,
                             TDeleteStatusHandler Status, TDeleteLog* Log)
    : FRows(std::move(Rows)), FOptions(std::move(Options)), FStatus(std::move(Status)), FLog(Log) {}

int TBackupThread::Send(const TDeleteStatus& Status) {
    return FStatus ? FStatus(Status) : faContinue;
}

std::int64_t TBackupThread::CheckedCount() const {
    return static_cast<std::int64_t>(GetCheckedCount(FRows));
}

void TBackupThread::Execute() {
    FScuess = true;
    Send({.Code = dsRunStart});
    if (!FOptions.RecycleDelete && FOptions.AutoBackup)
        FScuess = BackupCheckedFiles();
    if (FScuess && !FStop.load())
        DeleteCheckedFiles();
    Send({.Code = dsRunEnd});
}

bool TBackupThread::BackupCheckedFiles() {
    const std::int64_t checked = CheckedCount();
    Send({.Code = dsBackupStart, .Count = checked + 2});
    const bool written = WriteArchive();
    if (!written)
        Send({.Code = dsBackupFailed, .Reason = FBackErrMsg});
    Send({.Code = dsBackupEnd, .Count = checked});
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
        if (!FRows[i].Checked)
            continue;
        const std::string path = FRows[i].DupFile->FileName();
        auto added = [this, i, path] {
            Send({.Code = dsBackupFile, .Index = static_cast<std::int64_t>(i), .Path = path});
        };
        const TBackupArchive::TAddResult result = archive.AddFile(path, added);
        if (result == TBackupArchive::arFailed) {
            FBackErrMsg = archive.ErrorText();
            return false;
        }
        if (result == TBackupArchive::arLeftOut)
            added();
    }
    if (!archive.Save()) {
        FBackErrMsg = archive.ErrorText();
        return false;
    }
    FArchiveFile = archive.Written() ? archive.FileName() : std::string();
    return true;
}

void TBackupThread::DeleteCheckedFiles() {
    Send({.Code = dsDeleteStart, .Count = CheckedCount()});
    const TDeleteGuard guard(FOptions.Mode, FOptions.VerifyBeforeDelete);
    bool ask = true;
    for (std::size_t i = 0; i < FRows.size() && !FStop.load(); ++i) {
        if (!FRows[i].Checked)
            continue;
        const TAttempt attempt = DeleteOne(i, guard.Check(FRows, i));
        FRows[i].Deleted = attempt.Ok;
        const std::string path = FRows[i].DupFile->FileName();
        if (FLog)
            FLog->WriteDeleteLog(path, attempt.Ok);
        if (attempt.Ok) {
            ++FSucceeded;
        } else {
            ++FFailed;
            if (!AskAboutFailure(i, attempt, ask))
                break;
        }
        Send({.Code = dsDeleteFile,
              .Index = static_cast<std::int64_t>(i),
              .Path = path,
              .Deleted = attempt.Ok});
    }
    // Each run's lines reach the disk at its end, not only at exit: a crash later on must
    // not take the record of what was deleted with it.
    if (FLog)
        FLog->Flush();
    Send({.Code = dsDeleteTotals, .Succeeded = FSucceeded, .Failed = FFailed});
}

TBackupThread::TAttempt TBackupThread::DeleteOne(std::size_t Index, const TGuardResult& Guard) {
    const bool recycle = FOptions.RecycleDelete;
    if (Guard.Refusal == rfGone && !recycle)
        return {true, {}, 0}; // already gone: as good as deleted
    if (Guard.Refusal != rfNone)
        return {false, RefusalText(Guard), Guard.Refusal == rfGone ? ENOENT : Guard.Error};
    const std::string path = FRows[Index].DupFile->FileName();
    const TRemoveResult result = recycle ? DeleteToRecycleBin(path) : DeleteFileDirect(path);
    if (result.Ok)
        return {true, {}, 0};
    return {false, std::strerror(result.Error), result.Error};
}

// False when the user stopped the run.
bool TBackupThread::AskAboutFailure(std::size_t Index, const TAttempt& Attempt, bool& Ask) {
    if (!Ask)
        return true;
    const int answer = Send({.Code = dsDeleteFailed,
                             .Index = static_cast<std::int64_t>(Index),
                             .Path = FRows[Index].DupFile->FileName(),
                             .Reason = Attempt.Reason,
                             .SystemError = Attempt.Error});
    if (answer == faDoNotAskAgain)
        Ask = false;
    return answer != faStop;
}
