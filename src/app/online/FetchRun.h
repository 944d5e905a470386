// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WorkerThread.h"
#include "app/online/FetchUrlText.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <string>

/// One fetch on a worker of its own, the shape every online service takes: start it, hear
/// Finished on the owner's thread, read Result. Destroying it ends the transfer and waits
/// for the worker. Lives on the GUI thread.
class TFetchRun final : public QObject {
    Q_OBJECT
public:
    TFetchRun(std::string Url, std::chrono::milliseconds Timeout,
              std::size_t MaxBytes = 1024 * 1024, QObject* Parent = nullptr);
    ~TFetchRun() override;

    /// Starts the worker; once.
    void Start();
    void Stop() { FStop.store(true); }
    /// Complete once Finished has come.
    const TFetchResult& Result() const { return FResult; }

signals:
    /// The worker has ended. A slot that destroys the run must be connected queued.
    void Finished();

private:
    std::string FUrl;
    std::chrono::milliseconds FTimeout;
    std::size_t FMaxBytes;
    std::atomic<bool> FStop{false};
    TFetchResult FResult;
    TWorkerThread FWorker;
};
