// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/backup/ArchiveRestorer.h"
#include "app/backup/RestoreReport.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// The body of a restore, without a thread of its own: the backup manager runs Execute on a
/// worker thread with the archives the user checked, in list order, and afterwards removes
/// only RestoredArchives(). The restore ends at the first archive that fails; the archives
/// after it are not tried and stay. Stop (any thread) ends it between two blocks.
class TRestoreThread final {
public:
    /// ArchiveDone, when given, hears of each archive as it finishes, on the worker thread.
    explicit TRestoreThread(std::vector<std::string> Archives,
                            std::function<void(const TRestoreReport&)> ArchiveDone = {});

    /// Asked, on the worker thread, the first time a different file stands at a path to
    /// restore; the answer holds for the rest of the run. Without it both files are kept.
    void SetConflictQuestion(TConflictQuestion Ask) { FAsk = std::move(Ask); }
    /// The configuration folder, where the run keeps the journal of its temporaries' folders.
    void SetJournalFolder(std::string Folder) { FJournalFolder = std::move(Folder); }

    /// RestoreCheckedArchives; call once, on the worker thread.
    void Execute();
    /// Ends the run before its first archive, which is reported as failed with Error; the
    /// archives all stay.
    void Refuse(std::string Error);
    void Stop() { FStop.store(true); }

    const std::vector<TRestoreReport>& Reports() const { return FReports; }
    /// The archives whose every file is back: these, and only these, may be removed.
    std::vector<std::string> RestoredArchives() const;
    /// The report of the archive that failed, or null.
    const TRestoreReport* Failure() const;
    /// The files that came back over the whole run.
    std::size_t RestoredFiles() const;

private:
    std::vector<std::string> FArchives;
    std::function<void(const TRestoreReport&)> FArchiveDone;
    TConflictQuestion FAsk;
    std::optional<TConflictAnswer> FAnswer;
    std::string FJournalFolder;
    std::atomic<bool> FStop{false};
    std::vector<TRestoreReport> FReports;
};
