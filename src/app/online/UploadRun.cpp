// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/UploadRun.h"

#include <QMetaObject>
#include <chrono>

TUploadRun::TUploadRun(std::string Url, TUploadFile File, QObject* Parent)
    : QObject(Parent), FUrl(std::move(Url)), FFile(std::move(File)) {}

TUploadRun::~TUploadRun() {
    // Waiting here keeps the worker from writing FResult or reading FStop after they are
    // destroyed.
    FWorker.Join();
}

void TUploadRun::Start() {
    // A run that already holds a worker is not started again, so a second Start does nothing.
    if (FWorker.Holding())
        return;
    FWorker = TWorkerThread(
        this,
        [this] {
            // Began is queued, so it is delivered on the object's own thread and not on the
            // worker's.
            QMetaObject::invokeMethod(this, &TUploadRun::Began, Qt::QueuedConnection);
            // FStop goes to the transfer, so the stop callback given below can cut a send in
            // progress.
            FResult = PostFile(FUrl, "file", FFile, std::chrono::seconds(60), 1024 * 1024, &FStop);
        },
        [this] { FStop.store(true); }, [this] { emit Ended(); });
}
