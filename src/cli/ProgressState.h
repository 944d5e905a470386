// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SearchProgress.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

/// The latest state of a search as its messages left it.
struct TProgressSnapshot {
    int Phase = 0; ///< the last TSearchPhase code received; 0 before the first
    std::int64_t FilesCollected = 0;
    std::int64_t Candidates = -1; ///< -1 until the size pre-filter has reported
    std::int64_t HashTotal = 0;
    std::int64_t Hashed = 0; ///< files whose hashing has begun
    std::string CurrentFile;
};

/// The receiver of the engine's progress messages. It only records the latest values:
/// the search's threads never wait for the terminal, and the main thread draws from a
/// snapshot at its own pace.
class TProgressState final : public TSearchProgressReceiver {
public:
    void PostSearchProgress(TSearchMessage message) override;

    /// Waits until spFinish has arrived or the timeout has passed; true once it has arrived.
    bool WaitForFinish(std::chrono::milliseconds timeout);
    TProgressSnapshot Snapshot() const;
    std::int64_t FilesCollected() const { return FFilesCollected.load(); }

private:
    std::atomic<int> FPhase{0};
    std::atomic<std::int64_t> FFilesCollected{0};
    std::atomic<std::int64_t> FCandidates{-1};
    std::atomic<std::int64_t> FHashTotal{0};
    std::atomic<std::int64_t> FHashed{0};

    // Held only to swap a string or set a flag.
    mutable std::mutex FLock;
    std::string FCurrentFile;
    bool FFinished = false;
    std::condition_variable FFinishedSignal;
};
