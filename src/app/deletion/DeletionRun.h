// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WorkerThread.h"
#include "app/deletion/BackupThread.h"
#include "app/deletion/DeleteStatus.h"
#include "platform/RunLock.h"

#include <QObject>
#include <atomic>

/// One deletion run of the main window: the body (TBackupThread) on a worker of its own and
/// the hand-over of its reports. Each report reaches the status handler on the thread that
/// owns the run while the worker waits, so the handler may update the window and ask the
/// user; its answer steers the run.
///
/// A run that changes files holds the user's deletion lock (platform::TRunLock) from start
/// to end; while another run (another window or tarnwick-cli) holds it, the run reports
/// dsRunWaiting with the holder's process id and waits, or ends on Stop having done nothing.
/// When no lock can be taken at all it deletes nothing and reports dsRunStart,
/// dsBackupFailed with the reason, dsRunEnd.
///
/// Without a handler, or once the run is being destroyed, nobody is asked: a failure stops
/// the run and files that differ from the kept copies are kept. Destroying the run stops it
/// after the file at hand and waits for the worker. Lives on the GUI thread.
class TDeletionRun final : public QObject {
    Q_OBJECT
public:
    /// As TBackupThread: Rows is the whole list in list order; Log may be null and must
    /// outlive the run.
    TDeletionRun(std::vector<TItemRow> Rows, TDeleteOptions Options, TDeleteLog* Log,
                 QObject* Parent = nullptr);
    /// The same with the lock file given (tests); empty means the user's.
    TDeletionRun(std::vector<TItemRow> Rows, TDeleteOptions Options, TDeleteLog* Log,
                 std::string LockPath, QObject* Parent = nullptr);
    ~TDeletionRun() override;

    void SetStatusHandler(TDeleteStatusHandler Handler) { FHandler = std::move(Handler); }
    /// Starts the worker; once.
    void Start();
    /// Asks the run to end after the file at hand.
    void Stop() {
        FStopping.store(true);
        FBody.Stop();
    }
    /// The body, for its results once Finished has come.
    const TBackupThread& Body() const { return FBody; }

signals:
    /// The worker has ended. A slot that destroys the run must be connected queued.
    void Finished();

private:
    int StatusFromWorker(const TDeleteStatus& Status);
    int Answer(const TDeleteStatus& Status) const;
    /// On the worker: the lock, or the refusal reported; true when the body may run.
    bool TakeLock();

    bool FDryRun = false;
    std::atomic<bool> FStopping{false};
    platform::TRunLock FLock;
    TBackupThread FBody;
    TDeleteStatusHandler FHandler;
    bool FTearingDown = false;
    TWorkerThread FWorker;
};
