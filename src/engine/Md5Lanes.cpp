// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Md5Lanes.h"

#include "engine/Md5Context.h"
#include "engine/Md5LanesKernel.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint32_t kInitial[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// What one lane reads: the message's whole blocks where they lie, then its last bytes with
// the padding and the length in a block or two of its own.
class TFeed {
public:
    TMd5Lanes::TJob* Job = nullptr;

    void Start(TMd5Lanes::TJob& job) {
        Job = &job;
        FBody = static_cast<const unsigned char*>(job.Data);
        FBodyLeft = job.Size / 64;
        const std::size_t rest = job.Size % 64;
        if (rest)
            std::memcpy(FTail, FBody + FBodyLeft * 64, rest);
        FTailLeft = rest < 56 ? 1 : 2;
        FTailAt = 0;
        const std::size_t end = 64 * FTailLeft;
        FTail[rest] = 0x80;
        std::memset(FTail + rest + 1, 0, end - 8 - rest - 1);
        std::uint64_t bits = static_cast<std::uint64_t>(job.Size) << 3;
        for (std::size_t i = 0; i < 8; ++i, bits >>= 8)
            FTail[end - 8 + i] = static_cast<unsigned char>(bits);
    }
    const unsigned char* Block() const { return FBodyLeft ? FBody : FTail + 64 * FTailAt; }
    // True once the last block has been taken.
    bool Advance() {
        if (FBodyLeft) {
            FBody += 64;
            --FBodyLeft;
            return false;
        }
        ++FTailAt;
        return --FTailLeft == 0;
    }

private:
    const unsigned char* FBody = nullptr;
    std::size_t FBodyLeft = 0;
    unsigned FTailLeft = 0;
    unsigned FTailAt = 0;
    unsigned char FTail[128];
};

template <unsigned W, typename Compress>
void RunLanes(std::span<TMd5Lanes::TJob> jobs, Compress compress) {
    alignas(64) std::uint32_t state[4][W];
    const unsigned char* blocks[W];
    alignas(64) static const unsigned char kIdle[64] = {};
    std::array<TFeed, W> feeds;
    std::size_t next = 0;
    unsigned active = 0;
    auto start = [&](unsigned lane) {
        if (next == jobs.size()) {
            feeds[lane].Job = nullptr;
            return false;
        }
        feeds[lane].Start(jobs[next++]);
        for (unsigned word = 0; word < 4; ++word)
            state[word][lane] = kInitial[word];
        return true;
    };
    for (unsigned lane = 0; lane < W; ++lane)
        active += start(lane) ? 1u : 0u;
    while (active) {
        for (unsigned lane = 0; lane < W; ++lane)
            blocks[lane] = feeds[lane].Job ? feeds[lane].Block() : kIdle;
        compress(state, blocks);
        for (unsigned lane = 0; lane < W; ++lane) {
            if (!feeds[lane].Job || !feeds[lane].Advance())
                continue;
            std::array<std::uint8_t, 16> bytes;
            for (unsigned word = 0; word < 4; ++word)
                for (unsigned i = 0; i < 4; ++i)
                    bytes[4 * word + i] = static_cast<std::uint8_t>(state[word][lane] >> (8 * i));
            feeds[lane].Job->Digest = TMd5Digest(bytes);
            if (!start(lane))
                --active;
        }
    }
}

unsigned Detect() {
#if defined(TARNWICK_MD5_LANES)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2"))
        return 16;
    if (__builtin_cpu_supports("avx2"))
        return 8;
#endif
    return 1;
}

} // namespace

unsigned TMd5Lanes::Width() {
    static const unsigned width = Detect();
    return width;
}

void TMd5Lanes::Run(std::span<TJob> jobs, unsigned width) {
    if (width == 0 || width > Width())
        width = Width();
#if defined(TARNWICK_MD5_LANES)
    // A lone message gains nothing from lanes.
    if (jobs.size() > 1 && width >= 16)
        return RunLanes<16>(jobs, md5lanes::Compress16);
    if (jobs.size() > 1 && width >= 8)
        return RunLanes<8>(jobs, md5lanes::Compress8);
#endif
    TMd5Context md5;
    for (TJob& job : jobs) {
        md5.Reset();
        md5.Update(job.Data, job.Size);
        job.Digest = md5.Final();
    }
}
