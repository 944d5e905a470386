// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WorkerThread.h"

#include <QCoreApplication>
#include <QThread>

// QThread::create wraps Body, and the thread starts as soon as the object is built.
TWorkerThread::TWorkerThread(QObject* Receiver, std::function<void()> Body,
                             std::function<void()> Stop, std::function<void()> Finished)
    : FThread(QThread::create(std::move(Body))), FStop(std::move(Stop)), FReceiver(Receiver) {
    // The thread object is the context: its queued end notice dies with it, so nothing
    // reaches an owner that has already joined.
    if (Finished)
        QObject::connect(FThread.get(), &QThread::finished, FThread.get(), std::move(Finished));
    FThread->start();
}

TWorkerThread::~TWorkerThread() {
    Join();
}

TWorkerThread& TWorkerThread::operator=(TWorkerThread&& Other) noexcept {
    if (this != &Other) {
        // Joins this object's own worker before taking over Other's, so no running thread is ever
        // dropped.
        Join();
        FThread = std::move(Other.FThread);
        FStop = std::move(Other.FStop);
        FReceiver = std::move(Other.FReceiver);
    }
    return *this;
}

bool TWorkerThread::Running() const {
    return FThread && !FThread->isFinished();
}

void TWorkerThread::Stop() const {
    if (FThread && FStop)
        FStop();
}

// Asks the body to stop, then waits in 10 ms slices while delivering the queued calls posted to
// the receiver. A worker blocked on BlockingQueuedConnection to this thread could otherwise never
// return, and the wait would not end.
void TWorkerThread::Join() {
    if (!FThread)
        return;
    Stop();
    while (!FThread->wait(10))
        if (FReceiver)
            QCoreApplication::sendPostedEvents(FReceiver, QEvent::MetaCall);
    // Destroying the thread object also removes the Finished connection, so no end notice arrives
    // after the join.
    FThread.reset();
}
