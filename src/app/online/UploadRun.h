// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/WorkerThread.h"
#include "app/online/HttpPost.h"

#include <QObject>
#include <atomic>
#include <string>

/// One upload of a picked file on a worker of its own, as the support centre sends them:
/// the part "file", the answer read as UTF-8 text. Destroying it ends the transfer and waits
/// for the worker. GUI thread.
class TUploadRun final : public QObject {
    Q_OBJECT
public:
    TUploadRun(std::string Url, TUploadFile File, QObject* Parent = nullptr);
    ~TUploadRun() override;

    /// Starts the worker; once.
    void Start();
    const TUploadFile& File() const { return FFile; }
    /// The answer body; empty when the send failed. Complete once Ended has come.
    const std::string& GetResult() const { return FResult.Text; }
    const TFetchResult& Result() const { return FResult; }

signals:
    /// The worker is about to send.
    void Began();
    /// The send is over, with or without success. A slot that destroys the run must be
    /// connected queued.
    void Ended();

private:
    std::string FUrl;
    TUploadFile FFile;
    std::atomic<bool> FStop{false};
    TFetchResult FResult;
    TWorkerThread FWorker;
};
