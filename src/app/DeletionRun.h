// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/BackupThread.h"
#include "app/DeleteStatus.h"
#include "app/WorkerThread.h"

#include <QObject>

/// One deletion run of the main window: the body (TBackupThread) on a worker of its own and
/// the hand-over of its reports. Each report reaches the status handler on the thread that
/// owns the run while the worker waits, so the handler may update the window and ask the
/// user; its answer steers the run.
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
    ~TDeletionRun() override;

    void SetStatusHandler(TDeleteStatusHandler Handler) { FHandler = std::move(Handler); }
    /// Starts the worker; once.
    void Start();
    /// Asks the run to end after the file at hand.
    void Stop() { FBody.Stop(); }
    /// The body, for its results once Finished has come.
    const TBackupThread& Body() const { return FBody; }

signals:
    /// The worker has ended. A slot that destroys the run must be connected queued.
    void Finished();

private:
    int StatusFromWorker(const TDeleteStatus& Status);
    int Answer(const TDeleteStatus& Status) const;

    TBackupThread FBody;
    TDeleteStatusHandler FHandler;
    bool FTearingDown = false;
    TWorkerThread FWorker;
};
