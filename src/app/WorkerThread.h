// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>

/// Owns one worker thread the way a unique_ptr owns an object, with a deleter that asks the
/// body to stop and joins the thread: no owner outlives its worker, and no worker outlives
/// what it works on.
///
/// While joining it delivers the blocking queued invocations the body aims at its receiver:
/// the worker waits for the receiver's thread, which waits for the worker, and without the
/// delivery both would wait for ever. Create, move, join and destroy it on the receiver's
/// thread (the GUI thread of a window's run).
class TWorkerThread final {
public:
    TWorkerThread() = default;
    /// Starts Body on a new thread. Stop asks Body to return soon; it is called on this
    /// thread. Finished runs on this thread after Body has returned, unless this owner has
    /// joined the thread first; it must not destroy this owner (queue that instead).
    TWorkerThread(QObject* Receiver, std::function<void()> Body, std::function<void()> Stop,
                  std::function<void()> Finished = {});
    ~TWorkerThread();
    TWorkerThread(TWorkerThread&& Other) noexcept = default;
    /// Joins the worker held so far before it takes over Other's.
    TWorkerThread& operator=(TWorkerThread&& Other) noexcept;
    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    /// True while a worker is held (started and not joined yet), even after its body returned.
    bool Holding() const { return FThread != nullptr; }
    /// True while the body has not returned.
    bool Running() const;
    /// Asks the body to stop; it goes on until it notices.
    void Stop() const;
    /// Stop, then wait for the body to return; afterwards nothing is held.
    void Join();

private:
    std::unique_ptr<QThread> FThread;
    std::function<void()> FStop;
    QPointer<QObject> FReceiver;
};
