// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SearchHolper.h"

#include "engine/DuplicateFileThread.h"
#include "engine/FileStore.h"
#include "engine/PathList.h"
#include "platform/FileSystems.h"

#include <algorithm>

namespace {

// Walking and reading wait on the disk far more often than on the processors. With caches
// cold, eight threads kept enough requests in flight to read a virtual disk 2.4 times as
// fast as two; with everything cached they cost nothing measurable.
constexpr unsigned kMinThreads = 8;

unsigned HashThreads() {
    return std::max(kMinThreads, std::thread::hardware_concurrency());
}

} // namespace

TSearchHolper::TSearchHolper() = default;

TSearchHolper::~TSearchHolper() {
    Stop();
    WaitForSearch();
}

std::uint32_t TSearchHolper::FindDuplicateFiles(TSearchProgressReceiver* MsgWnd, TDuplicateType dt,
                                                const TStringList& inPaths,
                                                const TStringList& includeNames,
                                                const TStringList& excludePaths,
                                                const TStringList& excludeNames,
                                                std::int64_t beginSize, std::int64_t endSize) {
    TSearchRequest request;
    request.Mode = dt;
    request.Locations = inPaths;
    request.IncludeMasks = includeNames;
    request.ExcludeFolders = excludePaths;
    request.ExcludeMasks = excludeNames;
    request.BeginSize = beginSize;
    request.EndSize = endSize;
    return FindDuplicateFiles(MsgWnd, request);
}

std::uint32_t TSearchHolper::FindDuplicateFiles(TSearchProgressReceiver* MsgWnd,
                                                const TSearchRequest& request) {
    if (IsRunning())
        return 1;
    ReleaseFinishedWorker();

    // The previous records go before the new search starts; callers dropped their pointers.
    FDuplicateResult = std::make_unique<TDuplicateResult>();
    FFolderContents = std::make_unique<TFolderContents>();
    FStore = std::make_unique<TFileStore>();

    FWorker = std::make_unique<TDuplicateFileThread>(MsgWnd, *FStore, *FDuplicateResult);
    TDuplicateFileThread& worker = *FWorker;
    worker.FRequest = request;
    RemoveNestedPaths(worker.FRequest.Locations);
    // The one place where the folders no search enters join the user's.
    for (auto& folder : platform::NeverSearchedFolders())
        worker.FRequest.ExcludeFolders.push_back(std::move(folder));
    worker.FThreads = HashThreads();
    worker.FFolderContents = FFolderContents.get();

    {
        std::lock_guard lock(FLock);
        FRunning = &worker;
    }
    FThread = std::thread([this, &worker] {
        worker.Execute();
        WorkerEnded();
        // Last: a receiver handling spFinish finds the search ended and its statistics kept.
        worker.PostFinish();
    });
    return 0;
}

void TSearchHolper::WorkerEnded() {
    std::lock_guard lock(FLock);
    if (FRunning)
        FLastStats = FRunning->FStats;
    FRunning = nullptr;
    FEnded.notify_all();
}

void TSearchHolper::Stop() {
    // Under the lock, so that a stop never reaches a worker that has already ended.
    std::lock_guard lock(FLock);
    if (FRunning)
        FRunning->RequestStop();
}

bool TSearchHolper::IsRunning() const {
    std::lock_guard lock(FLock);
    return FRunning != nullptr;
}

void TSearchHolper::WaitForSearch() {
    {
        std::unique_lock lock(FLock);
        FEnded.wait(lock, [&] { return FRunning == nullptr; });
    }
    ReleaseFinishedWorker();
}

void TSearchHolper::ReleaseFinishedWorker() {
    if (FThread.joinable())
        FThread.join();
    FWorker.reset();
}

TSearchStats TSearchHolper::LastStats() const {
    std::lock_guard lock(FLock);
    return FLastStats;
}

TSearchHolper& SearchHolper() {
    static TSearchHolper holder;
    return holder;
}
