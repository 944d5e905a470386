// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/FetchRun.h"

TFetchRun::TFetchRun(std::string Url, std::chrono::milliseconds Timeout, std::size_t MaxBytes,
                     QObject* Parent)
    : QObject(Parent), FUrl(std::move(Url)), FTimeout(Timeout), FMaxBytes(MaxBytes) {}

TFetchRun::~TFetchRun() {
    // Waits for the worker, whose lambdas use FResult, FStop and this, before any member goes.
    FWorker.Join();
}

void TFetchRun::Start() {
    // A second call while FWorker holds a worker does nothing.
    if (FWorker.Holding())
        return;
    FWorker = TWorkerThread(
        this, [this] { FResult = FetchUrlText(FUrl, FTimeout, FMaxBytes, &FStop); },
        [this] { Stop(); }, [this] { emit Finished(); });
}
