// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

/// Spreads numbered work over threads: the calling thread and helpers, as many as Threads in
/// all, take batches of indices in turn until every index is done or a stop is asked for.
/// When a thread is done, its candidate reading is ended (TCandidateFile::ThreadDone) and the
/// bytes it read are summed.
class TFanOut final {
public:
    TFanOut(unsigned threads, const std::atomic<std::int32_t>& stop)
        : FThreads(std::max(1u, threads)), FStop(stop) {}

    unsigned Threads() const { return FThreads; }
    /// Uses at most threads from the next Run on.
    void LimitTo(unsigned threads) { FThreads = std::clamp(threads, 1u, FThreads); }
    bool Stopped() const { return FStop.load(std::memory_order_seq_cst) > 0; }
    /// File content bytes read by the threads of every Run so far.
    std::uint64_t BytesRead() const { return FBytesRead.load(); }

    /// Calls work(i) for every i below count, batch indices at a time per thread.
    template <typename Work> void Run(std::size_t count, std::size_t batch, Work work) {
        std::atomic<std::size_t> next{0};
        Spread(count, [&] {
            for (;;) {
                const std::size_t first = next.fetch_add(batch, std::memory_order_relaxed);
                if (first >= count || Stopped())
                    return;
                for (std::size_t i = first; i < std::min(count, first + batch); ++i) {
                    work(i);
                    if (Stopped())
                        return;
                }
            }
        });
    }

private:
    // Runs loop on this thread and on helpers, one thread per index at most.
    void Spread(std::size_t count, const std::function<void()>& loop);

    unsigned FThreads;
    const std::atomic<std::int32_t>& FStop;
    std::atomic<std::uint64_t> FBytesRead{0};
};
