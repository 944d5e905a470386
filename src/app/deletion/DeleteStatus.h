// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The stages a deletion run reports to the window, in the order they come:
/// [dsRunWaiting], dsRunStart, [dsCompareStart, dsCompareFile..., dsContentDiffers],
/// [dsBackupStart, dsBackupFile..., dsBackupFailed, dsBackupEnd],
/// [dsDeleteStart, then per file dsLinkAttributesDiffer (links), dsDeleteFailed (when asked)
/// and dsDeleteFile,
/// dsBackupFailed (when the record of deleted files failed), dsDeleteTotals, dsSpaceFreed
/// (a share)], dsRunEnd.
/// The numbers are those of the window's status message.
enum TDeleteStatusCode : int {
    dsRunStart = 0,
    dsRunEnd = 1,
    /// Before dsRunStart: another deletion run holds the user's lock and this one waits for
    /// it; Count = the holder's process id (0 when unknown).
    dsRunWaiting = 2,
    dsBackupStart = 11,  ///< Count = rows to archive + 2 (the progress range)
    dsBackupFile = 12,   ///< Index, Path: that file is in the archive (or was left out, gone)
    dsBackupEnd = 13,    ///< Count = rows to archive; after success or failure
    dsBackupFailed = 14, ///< Reason = the failure's text (backerrmsg)
    dsDeleteStart = 21,  ///< Count = rows to delete (checked rows the user did not withdraw)
    dsDeleteFile = 22,   ///< Index, Path, Deleted, Gone: after each attempt
    /// Succeeded, Failed, Gone: always sent once the deletion step began
    dsDeleteTotals = 24,
    dsDeleteFailed = 25, ///< Index, Path, Reason, SystemError; the answer is a TFailureAnswer
    /// A share run's end: Count = bytes of free space gained in all, Paths and Amounts = per
    /// file system, a folder on it and the bytes gained there.
    dsSpaceFreed = 26,
    /// The name mode with verification: the checked files are compared with their kept
    /// copies before anything is archived or deleted. Count = checked rows.
    dsCompareStart = 31,
    dsCompareFile = 32,    ///< Index, Path: that file has been compared
    dsContentDiffers = 33, ///< Count, Paths: they differ from every kept copy; a TDiffersAnswer
    /// A hard-link run: the file at Index, Path differs from its kept copy (Target) in owner,
    /// group, permissions, ACLs or extended attributes (Reason says which), which the link
    /// would give it; a TDiffersAnswer, daKeep refuses the file.
    dsLinkAttributesDiffer = 34,
};

/// The answer to dsDeleteFailed: go on, stop the run, or go on without asking again; for a
/// file whose mount has no trash (NoTrash) also: delete that file permanently instead.
enum TFailureAnswer : int {
    faContinue = 0,
    faStop = 1,
    faDoNotAskAgain = 2,
    faDeletePermanently = 3
};

/// The answer to dsContentDiffers: leave those files (the default), or delete them anyway.
enum TDiffersAnswer : int { daKeep = 0, daDeleteAnyway = 1 };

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
    /// dsDeleteFile: the file was no longer at its name, so the run removed nothing;
    /// dsDeleteTotals: how many were, counted neither as deleted nor as failed.
    bool Gone = false;
    std::int64_t GoneCount = 0;
    std::string Reason{}; ///< why a file was not deleted, or why the backup failed
    int SystemError = 0;
    bool NoTrash = false; ///< dsDeleteFailed: the trash failed for want of a trash on its mount
    std::vector<std::string> Paths{}; ///< the files of dsContentDiffers, in list order
    /// dsDeleteFile of a hard-link or share run: the kept copy the file was (or would be)
    /// linked to or shares storage with.
    std::string Target{};
    /// dsDeleteFile of a share run: the bytes shared (or, in a dry run, that would be).
    std::int64_t Bytes = 0;
    /// dsDeleteFile of a share run: the file already used its kept copy's storage, so
    /// nothing was done.
    bool Unchanged = false;
    std::vector<std::int64_t> Amounts{}; ///< dsSpaceFreed: the bytes gained per file system
};

/// Receives each report on the deletion worker and blocks it until the window has handled
/// the report; the answer counts for dsDeleteFailed only.
using TDeleteStatusHandler = std::function<int(const TDeleteStatus& Status)>;
