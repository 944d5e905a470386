// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/DeletionRun.h"

#include <cstring>

TDeletionRun::TDeletionRun(std::vector<TItemRow> Rows, TDeleteOptions Options, TDeleteLog* Log,
                           QObject* Parent)
    : TDeletionRun(std::move(Rows), std::move(Options), Log, std::string(), Parent) {}

// Members are set in declaration order, so FDryRun reads Options before FBody's construction moves
// them away. The body's reports all pass through StatusFromWorker, so they reach the handler on
// this object's thread.
TDeletionRun::TDeletionRun(std::vector<TItemRow> Rows, TDeleteOptions Options, TDeleteLog* Log,
                           std::string LockPath, QObject* Parent)
    : QObject(Parent), FDryRun(Options.DryRun), FLock(std::move(LockPath)),
      FBody(
          std::move(Rows), std::move(Options),
          [this](const TDeleteStatus& Status) { return StatusFromWorker(Status); }, Log) {}

TDeletionRun::~TDeletionRun() {
    // Set before the join, so any report the worker sends while being waited for gets Answer's
    // defaults rather than reaching a handler that may already be gone.
    FTearingDown = true;
    FWorker.Join();
}

void TDeletionRun::Start() {
    // A second call while the worker is held does nothing.
    if (FWorker.Holding())
        return;
    FWorker = TWorkerThread(
        this,
        [this] {
            // The body runs only once the lock is held, and the lock is released only after the
            // body has ended.
            if (!TakeLock())
                return;
            FBody.Execute();
            FLock.Release();
        },
        [this] { Stop(); }, [this] { emit Finished(); });
}

bool TDeletionRun::TakeLock() {
    // A dry run changes nothing, so it need not wait for anyone.
    if (FDryRun)
        return true;
    // Take reports each holder it waits for as dsRunWaiting and polls FStopping, so Stop ends the
    // wait with rlBusy.
    const platform::TRunLock::TResult result = FLock.Take(
        [this](pid_t Holder) { StatusFromWorker({.Code = dsRunWaiting, .Count = Holder}); },
        [this] { return FStopping.load(); });
    if (result == platform::TRunLock::rlTaken)
        return true;
    if (result == platform::TRunLock::rlBusy)
        return false; // stopped while waiting: nothing was done
    // Any other result means the lock could not be taken at all. The reason carries the lock's
    // errno text.
    const std::string reason = FLock.Path() + ": the deletion lock cannot be taken (" +
                               std::strerror(FLock.Error()) + "); nothing was deleted";
    // The refusal is framed as start, failure and end, so the window closes it like any other run.
    StatusFromWorker({.Code = dsRunStart});
    StatusFromWorker({.Code = dsBackupFailed, .Reason = reason});
    StatusFromWorker({.Code = dsRunEnd});
    return false;
}

int TDeletionRun::StatusFromWorker(const TDeleteStatus& Status) {
    // The worker waits until the report has been handled: a sent message.
    int answer = 0;
    // The lambda runs on this object's thread while the worker blocks. Capturing Status and answer
    // by reference only works because the worker is still waiting.
    QMetaObject::invokeMethod(
        this, [this, &Status, &answer] { answer = Answer(Status); }, Qt::BlockingQueuedConnection);
    return answer;
}

int TDeletionRun::Answer(const TDeleteStatus& Status) const {
    if (FHandler && !FTearingDown)
        return FHandler(Status);
    // The answers that delete nothing more.
    switch (Status.Code) {
    case dsDeleteFailed:
        return faStop;
    case dsContentDiffers:
        return daKeep;
    default:
        return 0;
    }
}
