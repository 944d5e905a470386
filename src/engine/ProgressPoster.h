// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SearchProgress.h"

#include <atomic>
#include <mutex>
#include <string>

/// Hands the search's messages to its receiver one at a time, whichever of the search's
/// threads posts them, so that a receiver never sees two calls at once. Null receiver:
/// nothing is posted.
class TProgressPoster final {
public:
    explicit TProgressPoster(TSearchProgressReceiver* receiver) : FWnd(receiver) {}

    void Post(TSearchPhase phase, std::int64_t value = 0, std::int64_t bytes = 0);
    void PostText(TSearchPhase phase, std::string text, std::int64_t bytes = 0);
    /// Posts counter's value read under the lock, so that counts from several threads
    /// still reach the receiver in rising order.
    void PostCount(TSearchPhase phase, const std::atomic<std::int64_t>& counter);
    bool Active() const { return FWnd != nullptr; }

private:
    TSearchProgressReceiver* FWnd;
    std::mutex FLock;
};
