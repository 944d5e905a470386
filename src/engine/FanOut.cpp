// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FanOut.h"

#include "engine/CandidateFile.h"

#include <thread>
#include <vector>

void TFanOut::Spread(std::size_t count, const std::function<void()>& loop) {
    auto finish = [&] {
        FBytesRead.fetch_add(TCandidateFile::ThreadDone(), std::memory_order_relaxed);
    };
    std::vector<std::thread> helpers;
    // Starts min(FThreads, count) - 1 helpers, so 4 threads over 2 indices give one helper. The
    // caller runs loop as well, and each thread adds its bytes read once it is done.
    for (unsigned i = 1; i < FThreads && i < count; ++i)
        helpers.emplace_back([&] {
            loop();
            finish();
        });
    loop();
    finish();
    for (auto& t : helpers)
        t.join();
}
