#pragma once

#include "app/DeleteOptions.h"
#include "app/DeleteStatus.h"
#include "app/ItemRow.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

class TDeleteLog;
struct TGuardResult;

/// The body of a deletion run, without a thread of its own: the window runs Execute on a
/// worker thread and answers each report through Status, which blocks the worker until the
/// window has handled it (a blocking queued invocation); the answer to dsDeleteFailed steers
/// the run.
///
/// The run writes the backup archive first when it deletes for good with backups on, and
/// deletes nothing unless that archive was written completely. It then deletes the checked
/// rows one by one, in list order, each only after the checks of TDeleteGuard, logs every
/// attempt and reports the totals. Stop (from any thread) ends the run early without harm:
/// a backup in progress is abandoned, leaving no archive, and nothing is deleted after it.
class TBackupThread final {
public:
    /// Rows: the whole list in list order (the unchecked rows are the copies kept). Log may
    /// be null.
    TBackupThread(std::vector<TItemRow> Rows, TDeleteOptions Options, TDeleteStatusHandler Status,
                  TDeleteLog* Log);

    /// The run; call it once, on the worker thread.
    void Execute();
    /// Asks the run to end after the file at hand. Any thread.
    void Stop() { FStop.store(true); }

    /// The rows with their Deleted flags set by the run.
    const std::vector<TItemRow>& Rows() const { return FRows; }
    /// The backup step's result, which gated the deletion.
    bool scuess() const { return FScuess; }
    /// The text of the backup failure.
    const std::string& backerrmsg() const { return FBackErrMsg; }
    /// The archive written, or empty.
    const std::string& ArchiveFile() const { return FArchiveFile; }
    std::int64_t Succeeded() const { return FSucceeded; }
    std::int64_t Failed() const { return FFailed; }

private:
    struct TAttempt {
        bool Ok = false;
        std::string Reason;
        int Error = 0;
    };

    bool BackupCheckedFiles();
    bool WriteArchive();
    void DeleteCheckedFiles();
    TAttempt DeleteOne(std::size_t Index, const TGuardResult& Guard);
    bool AskAboutFailure(std::size_t Index, const TAttempt& Attempt, bool& Ask);
    int Send(const TDeleteStatus& Status);
    std::int64_t CheckedCount() const;

    std::vector<TItemRow> FRows;
    TDeleteOptions FOptions;
    TDeleteStatusHandler FStatus;
    TDeleteLog* FLog;
    std::atomic<bool> FStop{false};
    bool FScuess = false;
    std::string FBackErrMsg;
    std::string FArchiveFile;
    std::int64_t FSucceeded = 0;
    std::int64_t FFailed = 0;
};
