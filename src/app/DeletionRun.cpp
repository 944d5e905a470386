// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DeletionRun.h"

// Every report of the body comes back through StatusFromWorker. FBody is declared before FWorker,
// so it exists before any worker starts.
TDeletionRun::TDeletionRun(std::vector<TItemRow> Rows, TDeleteOptions Options, TDeleteLog* Log,
                           QObject* Parent)
    : QObject(Parent),
      FBody(
          std::move(Rows), std::move(Options),
          [this](const TDeleteStatus& Status) { return StatusFromWorker(Status); }, Log) {}

TDeletionRun::~TDeletionRun() {
    // Set before Join, so that reports still coming from the worker get the default answers
    // instead of reaching the handler; Join delivers those calls.
    FTearingDown = true;
    FWorker.Join();
}

void TDeletionRun::Start() {
    if (FWorker.Holding())
        return;
    FWorker = TWorkerThread(
        this, [this] { FBody.Execute(); }, [this] { FBody.Stop(); }, [this] { emit Finished(); });
}

int TDeletionRun::StatusFromWorker(const TDeleteStatus& Status) {
    // The worker waits until the report has been handled: a sent message.
    int answer = 0;
    // The lambda captures Status and answer by reference; this is sound only because
    // BlockingQueuedConnection keeps the worker waiting until the call has run.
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
