// SPDX-License-Identifier: GPL-3.0-or-later
// Digests of many small messages, as the candidates below the sample size and the samples
// give them: one at a time through OpenSSL, then on 8 and 16 lanes where the processor has
// them. The messages are few enough to stay in the processor's cache, as a batch just read
// does. Prints MB/s and the ratio to one at a time. Usage: md5_lanes_bench [messages]
#include "engine/Md5Lanes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    std::mt19937 random(1);
    std::vector<std::vector<unsigned char>> messages;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Half small files of up to 8 KiB, half 2 KiB samples.
        const std::size_t size = i % 2 ? 2048 : 1 + random() % 8191;
        messages.emplace_back(size, static_cast<unsigned char>(i));
        bytes += size;
    }
    std::vector<TMd5Lanes::TMessage> jobs;
    for (const auto& message : messages)
        jobs.push_back({message.data(), message.size(), {}});
    double single = 0;
    for (const unsigned width : {1u, 8u, 16u}) {
        if (width > TMd5Lanes::Width()) {
            std::printf("%2u lanes: not on this processor\n", width);
            continue;
        }
        double best = 1e9;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            for (int again = 0; again < 100; ++again)
                TMd5Lanes::Digest(jobs, width);
            best = std::min(
                best,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        if (width == 1)
            single = best;
        std::printf("%2u lanes: %7.0f MB/s  %5.2f x one at a time\n", width,
                    100.0 * bytes / best / 1e6, single / best);
    }
}
