// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"
#include "engine/DuplicateType.h"
#include "engine/FolderGroups.h"
#include "engine/SearchProgress.h"
#include "engine/SearchRequest.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TDuplicateFileThread;
class TFileStore;

using TStringList = std::vector<std::string>;

/// The engine's facade and the owner of the result list, its groups and their records.
/// One instance per program (see SearchHolper()); tests and tools may make their own.
///
/// Threading: FindDuplicateFiles, Stop, DuplicateResult and WaitForSearch are called from
/// one thread (the GUI thread in the program). The result may be read once the receiver
/// has handled spFinish, and stays valid until the next successful FindDuplicateFiles.
class TSearchHolper final {
public:
    TSearchHolper();
    ~TSearchHolper();
    TSearchHolper(const TSearchHolper&) = delete;
    TSearchHolper& operator=(const TSearchHolper&) = delete;

    /// Starts a search on a worker thread and returns at once: 0 when it started, 1 when a
    /// search is still running (nothing changes then). Frees the previous results first.
    /// MsgWnd may be null (no messages); it must outlive the search.
    std::uint32_t FindDuplicateFiles(TSearchProgressReceiver* MsgWnd,
                                     const TSearchRequest& request);

    /// The same with the request's fields in a row: locations, include masks, excluded
    /// folders, exclude masks, then the size range.
    std::uint32_t FindDuplicateFiles(TSearchProgressReceiver* MsgWnd, TDuplicateType dt,
                                     const TStringList& inPaths, const TStringList& includeNames,
                                     const TStringList& excludePaths,
                                     const TStringList& excludeNames, std::int64_t beginSize,
                                     std::int64_t endSize);

    /// Asks the running search to stop; it still delivers spFinish and a (partial) result.
    /// Does nothing when no search runs.
    void Stop();

    /// True from a successful FindDuplicateFiles until the worker has ended.
    bool IsRunning() const;

    /// Blocks until the running search (if any) has ended. For tools and tests; the
    /// window never waits.
    void WaitForSearch();

    /// What the last ended search read; already kept when its spFinish arrives.
    TSearchStats LastStats() const;

    /// The result of the last search, or null before the first one.
    const TDuplicateResult* DuplicateResult() const { return FDuplicateResult.get(); }
    /// In the folder mode, what each row's folder holds; empty in the other modes. Valid as
    /// long as DuplicateResult.
    const TFolderContents* FolderContents() const { return FFolderContents.get(); }

private:
    void ReleaseFinishedWorker();
    void WorkerEnded();

    std::unique_ptr<TDuplicateResult> FDuplicateResult;
    std::unique_ptr<TFolderContents> FFolderContents;
    std::unique_ptr<TFileStore> FStore;

    // Guards FRunning against a Stop that races with the worker's end.
    mutable std::mutex FLock;
    std::condition_variable FEnded;
    TDuplicateFileThread* FRunning = nullptr;
    TSearchStats FLastStats;
    std::unique_ptr<TDuplicateFileThread> FWorker;
    std::thread FThread;
};

/// The program's single holder, created on first use.
TSearchHolper& SearchHolper();
