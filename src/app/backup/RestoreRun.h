// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WorkerThread.h"
#include "app/backup/RestoreThread.h"
#include "platform/RunLock.h"

#include <QObject>
#include <atomic>
#include <string>
#include <vector>

/// One restore of the backup manager: the body (TRestoreThread) on a worker of its own. The
/// conflict question, when set, is asked on the thread that owns the run while the worker
/// waits for the answer; once the run is being destroyed the answer is to skip the file, so
/// whatever stands at its path stays. Destroying the run stops it between two blocks and
/// waits for the worker. Lives on the GUI thread.
///
/// A restore holds the user's deletion lock (platform::TRunLock) while it writes: a deletion
/// run proving its kept copies must not see one replaced by a restore halfway.
class TRestoreRun final : public QObject {
    Q_OBJECT
public:
    /// Archives in the order they are restored; JournalFolder as for TRestoreThread; LockPath
    /// the deletion lock's file (empty: the user's).
    TRestoreRun(std::vector<std::string> Archives, std::string JournalFolder,
                std::string LockPath = {}, QObject* Parent = nullptr);
    ~TRestoreRun() override;

    /// Without a question both files are kept.
    void SetConflictQuestion(TConflictQuestion Ask) { FAsk = std::move(Ask); }
    /// Starts the worker; once.
    void Start();
    void Stop() {
        FStopping.store(true);
        FBody.Stop();
    }
    /// The body, for its reports once Finished has come.
    const TRestoreThread& Body() const { return FBody; }

signals:
    /// The worker has ended. A slot that destroys the run must be connected queued.
    void Finished();
    /// Another run holds the deletion lock; the restore waits for process Holder (0 when
    /// unknown) to end before it writes anything.
    void Waiting(qint64 Holder);

private:
    TConflictAnswer ConflictFromWorker(const std::string& Path);
    /// On the worker: false when the restore must not go on (stopped, or no lock).
    bool TakeLock();

    TRestoreThread FBody;
    TConflictQuestion FAsk;
    bool FTearingDown = false;
    std::atomic<bool> FStopping{false};
    platform::TRunLock FLock;
    TWorkerThread FWorker;
};
