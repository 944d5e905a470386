// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ProgressPoster.h"

void TProgressPoster::Post(TSearchPhase phase, std::int64_t value, std::int64_t bytes) {
    // Without a receiver this returns before taking the lock.
    if (!FWnd)
        return;
    std::lock_guard lock(FLock);
    // The lock is held across the receiver's call, so a slow receiver holds up every posting
    // thread.
    FWnd->PostSearchProgress({phase, value, {}, bytes});
}

void TProgressPoster::PostText(TSearchPhase phase, std::string text, std::int64_t bytes) {
    if (!FWnd)
        return;
    std::lock_guard lock(FLock);
    FWnd->PostSearchProgress({phase, 0, std::move(text), bytes});
}

void TProgressPoster::PostCount(TSearchPhase phase, const std::atomic<std::int64_t>& counter) {
    if (!FWnd)
        return;
    std::lock_guard lock(FLock);
    FWnd->PostSearchProgress({phase, counter.load(std::memory_order_relaxed), {}});
}
