// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/backup/RestoreJournal.h"
#include "app/deletion/DeleteGuard.h"
#include "app/deletion/DeleteOptions.h"
#include "app/deletion/DeleteStatus.h"
#include "app/deletion/DeletedList.h"
#include "app/deletion/HardLinkStep.h"
#include "app/deletion/ProtectedFolders.h"
#include "app/deletion/RemovalAttempt.h"
#include "app/deletion/StorageSharing.h"
#include "app/results/ItemRow.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class TDeleteLog;
class TFolderDeletion;

/// The body of a deletion run, without a thread of its own: the window runs Execute on a
/// worker thread and answers each report through Status, which blocks the worker until the
/// window has handled it (a blocking queued invocation); the answer to dsDeleteFailed steers
/// the run.
///
/// In the name mode with verification on, the run first compares every checked file with the
/// copies its group keeps and asks once about those that differ from all of them; unless the
/// answer is to delete them anyway, they are left alone (not archived, tried or counted).
/// It then writes the backup archive when it deletes for good with backups on, holding only
/// the files that pass the checks of TDeleteGuard, and deletes nothing unless that archive
/// and the record of deleted files beside it (TDeletedList) were written; a file left out of
/// the archive is not deleted either. It then deletes the rows one by one, in list order,
/// each only after the checks of TDeleteGuard and through the file they pinned, records
/// each file it removed, logs every attempt and reports the totals. Stop (from any thread)
/// ends the run early without harm: a backup in progress is abandoned, leaving no archive,
/// and nothing is deleted after it.
///
/// Hidden rows are never touched, and neither is a checked row in a protected folder (by its
/// flag or by the options' folders): that one is reported as refused. Both count as copies
/// kept. With HardLink each checked file becomes a hard link to a kept copy of its group
/// instead (TDeleteGuard::LinkTarget, platform::ReplaceWithLink), without an archive, since
/// no content goes. A dry run makes every check and reports, but changes nothing.
///
/// A removal is tentative until it is proved safe: the file is first renamed aside in its
/// own folder (or moved into the trash), then TDeleteGuard::Confirm must still reach a kept
/// copy (with the same content where the mode compares content); only then is the temporary
/// name unlinked, else the file gets its name back. A kept copy that is the same file seen
/// through another mount goes away with the rename, so it cannot vouch for itself.
///
/// In the folder mode the rows are folders: each ticked folder is checked whole against the
/// scan first (TFolderDeletion), then every file in it goes through the steps above against
/// its counterpart in a folder its group keeps (archive, checks, tentative removal, proof),
/// and only once all of them went are its folders removed, deepest first and only empty.
/// The reports name the folder rows; a file's failure is reported on its folder's row.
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
    /// Folders with no file below them that the run's folder removal will take: the archive
    /// and its record name them too, so that a restore brings the whole folders back.
    void SetArchiveFolders(std::vector<std::string> Folders) {
        FArchiveFolders = std::move(Folders);
    }
    std::int64_t Succeeded() const { return FSucceeded; }
    std::int64_t Failed() const { return FFailed; }
    /// Checked files no longer at their names (a folder renamed since the scan): not removed.
    std::int64_t Gone() const { return FGone; }

private:
    using TAttempt = TRemovalAttempt;

    void ExecuteFolders();
    void RemoveEmptiedFolders(const TFolderDeletion& folders,
                              const std::vector<std::string>& refusals,
                              const std::vector<bool>& removed);
    void CompareWithKeptCopies();
    bool BackupCheckedFiles();
    bool WriteArchive();
    bool CreateDeletedList();
    void DeleteCheckedFiles();
    TAttempt DeleteOne(std::size_t Index, const TGuardResult& Guard,
                       const platform::TPinnedFile& File);
    /// False when the user stopped the run; Attempt becomes the permanent deletion when the
    /// user chose one for a file that had no trash.
    /// The removal itself, tentative until the kept copy is proved to be still there.
    TAttempt Remove(std::size_t Index, const platform::TPinnedFile& File, bool Recycle);
    /// What a dry run can tell of the removal without making it: the folder's write
    /// permission and the immutable and append-only flags.
    TAttempt DryRunCheck(const platform::TPinnedFile& File) const;
    bool AskAboutFailure(std::size_t Index, TAttempt& Attempt, const platform::TPinnedFile& File,
                         bool& Ask);
    void DeletedListFailed();
    int Send(const TDeleteStatus& Status);
    /// Checked rows the user did not withdraw after the comparison.
    std::int64_t PendingCount() const;
    bool Pending(std::size_t Index) const { return FRows[Index].Checked && !FWithdrawn[Index]; }

    std::vector<TItemRow> FRows;
    TDeleteOptions FOptions;
    TDeleteStatusHandler FStatus;
    TDeleteLog* FLog;
    std::atomic<bool> FStop{false};
    TDeleteGuard FGuard;
    THardLinkStep FLinks;
    TStorageSharing FSharing;
    std::vector<bool> FWithdrawn;
    /// Checked rows in a protected folder: refused, never tried.
    std::vector<bool> FRefused;
    /// Why the backup left a row out; such a row is not deleted.
    std::vector<std::optional<TGuardResult>> FLeftOut;
    std::optional<TDeletedList> FDeletedList;
    TProtectedFolders FProtected;
    /// The folders in which files were moved aside, for a start after a crash.
    std::optional<TRestoreJournal> FJournal;
    bool FScuess = false;
    std::string FBackErrMsg;
    std::string FArchiveFile;
    std::vector<std::string> FArchiveFolders;
    std::int64_t FSucceeded = 0;
    std::int64_t FFailed = 0;
    std::int64_t FGone = 0;
};
