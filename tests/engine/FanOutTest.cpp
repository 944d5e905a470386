// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FanOut.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

// The loops try 27 combinations, including count 0, a batch larger than count 1, and batches that
// do not divide 100. Each counter must end at exactly 1, so no index is skipped or done twice on
// any thread.
TEST(FanOutTest, EveryIndexIsDoneOnceWhateverTheThreadsAndBatches) {
    // stop stays 0 throughout, so every Run here must finish all its indices.
    const std::atomic<std::int32_t> stop{0};
    for (const unsigned threads : {1u, 2u, 5u})
        for (const std::size_t batch : {std::size_t{1}, std::size_t{3}, std::size_t{64}})
            for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{100}}) {
                TFanOut fanOut(threads, stop);
                std::vector<std::atomic<int>> done(count);
                fanOut.Run(count, batch, [&](std::size_t i) { done[i].fetch_add(1); });
                for (std::size_t i = 0; i < count; ++i)
                    EXPECT_EQ(done[i].load(), 1) << threads << " threads, batch " << batch
                                                 << ", index " << i << " of " << count;
            }
}

TEST(FanOutTest, AStopEndsTheWorkAndLimitNeverRaisesTheThreads) {
    std::atomic<std::int32_t> stop{0};
    TFanOut fanOut(4, stop);
    std::atomic<std::size_t> done{0};
    // With batch 1, index 10 raises stop while other threads are still taking work; done must stay
    // under 1000, so the stop has to end the run early.
    fanOut.Run(1000, 1, [&](std::size_t i) {
        done.fetch_add(1);
        if (i == 10)
            stop.store(1);
    });
    EXPECT_LT(done.load(), 1000u);
    EXPECT_TRUE(fanOut.Stopped());

    // LimitTo only lowers the count: 8 leaves 4, 2 lowers it to 2, and 0 still leaves 1 thread.
    fanOut.LimitTo(8);
    EXPECT_EQ(fanOut.Threads(), 4u);
    fanOut.LimitTo(2);
    EXPECT_EQ(fanOut.Threads(), 2u);
    fanOut.LimitTo(0);
    EXPECT_EQ(fanOut.Threads(), 1u);
}
