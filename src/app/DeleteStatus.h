#pragma once

#include <cstdint>
#include <functional>
#include <string>

/// The stages a deletion run reports to the window, in the order they come:
/// dsRunStart, [dsBackupStart, dsBackupFile..., dsBackupFailed, dsBackupEnd],
/// [dsDeleteStart, then per file dsDeleteFailed (when asked) and dsDeleteFile,
/// dsDeleteTotals], dsRunEnd. The numbers are those of the window's status message.
enum TDeleteStatusCode : int {
    dsRunStart = 0,
    dsRunEnd = 1,
    dsBackupStart = 11,  ///< Count = checked rows + 2 (the progress range)
    dsBackupFile = 12,   ///< Index, Path: that file is in the archive (or was left out, gone)
    dsBackupEnd = 13,    ///< Count = checked rows; after success or failure
    dsBackupFailed = 14, ///< Reason = the failure's text (backerrmsg)
    dsDeleteStart = 21,  ///< Count = checked rows
    dsDeleteFile = 22,   ///< Index, Path, Deleted: after each attempt
    dsDeleteTotals = 24, ///< Succeeded, Failed: always sent once the deletion step began
    dsDeleteFailed = 25, ///< Index, Path, Reason, SystemError; the answer is a TFailureAnswer
};

/// The answer to dsDeleteFailed: go on, stop the run, or go on without asking again.
enum TFailureAnswer : int { faContinue = 0, faStop = 1, faDoNotAskAgain = 2 };

/// One report of a deletion run. The totals travel as 64-bit counts, so no total is cut at
/// 65,535 as a 16-bit half of a message parameter would be.
struct TDeleteStatus {
    TDeleteStatusCode Code = dsRunStart;
    std::int64_t Count = 0;
    std::int64_t Index = -1; ///< the row, in the order the rows were handed to the run
    std::string Path{};
    bool Deleted = false;
    std::int64_t Succeeded = 0;
    std::int64_t Failed = 0;
    std::string Reason{}; ///< why a file was not deleted, or why the backup failed
    int SystemError = 0;
};

/// Receives each report on the deletion worker and blocks it until the window has handled
/// the report; the answer counts for dsDeleteFailed only.
using TDeleteStatusHandler = std::function<int(const TDeleteStatus& Status)>;
