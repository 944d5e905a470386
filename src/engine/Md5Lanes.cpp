// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Md5Lanes.h"

#include "engine/Md5Context.h"
#include "engine/Md5LanesKernel.h"
#include "engine/Md5State.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

// One piece of work for a lane: a state fed data, and with Digest set, finished.
struct TMd5LanesWork {
    TMd5State* State;
    const unsigned char* Data;
    std::size_t Size;
    TMd5Digest* Digest;
};

// The lanes read and write the states' words, length and pending bytes directly.
struct TMd5StateAccess {
    static std::uint32_t* Words(TMd5State& state) { return state.FWords; }
    static const std::uint32_t* Words(const TMd5State& state) { return state.FWords; }
    static std::uint64_t& Length(TMd5State& state) { return state.FLength; }
    static std::uint64_t Length(const TMd5State& state) { return state.FLength; }
    static unsigned char* Pending(TMd5State& state) { return state.FPending; }
    static const unsigned char* Pending(const TMd5State& state) { return state.FPending; }
};

namespace {

using Access = TMd5StateAccess;

// What one lane reads: the state's pending bytes completed to a block, the data's whole
// blocks where they lie, then for a finished digest its last bytes with the padding and the
// length in a block or two of their own.
class TFeed {
public:
    const TMd5LanesWork* Work = nullptr;

    // False when the work needs no block: the data only adds to the pending bytes.
    bool Start(const TMd5LanesWork& work, std::uint32_t* words, std::size_t stride) {
        const TMd5State& state = *work.State;
        const std::size_t pending = Access::Length(state) % 64;
        FBody = work.Data;
        std::size_t left = work.Size;
        FHead = false;
        if (pending) {
            const std::size_t take = std::min(left, 64 - pending);
            std::memcpy(FBlocks, Access::Pending(state), pending);
            if (take)
                std::memcpy(FBlocks + pending, FBody, take);
            FBody += take;
            left -= take;
            FHead = pending + take == 64;
        }
        FBodyLeft = left / 64;
        // The bytes after the last whole block, where the padding follows them.
        unsigned char* rest = FHead ? FBlocks + 64 : FBlocks;
        FRest = FHead || !pending ? left % 64 : pending + work.Size;
        if (FRest && (FHead || !pending))
            std::memcpy(rest, FBody + FBodyLeft * 64, FRest);
        FTailLeft = 0;
        if (work.Digest) {
            FTailLeft = FRest < 56 ? 1 : 2;
            const std::size_t end = 64 * FTailLeft;
            rest[FRest] = 0x80;
            std::memset(rest + FRest + 1, 0, end - 8 - FRest - 1);
            std::uint64_t bits = (Access::Length(state) + work.Size) << 3;
            for (std::size_t i = 0; i < 8; ++i, bits >>= 8)
                rest[end - 8 + i] = static_cast<unsigned char>(bits);
        }
        FTail = rest;
        if (!FHead && !FBodyLeft && !FTailLeft)
            return false;
        Work = &work;
        for (unsigned word = 0; word < 4; ++word)
            words[word * stride] = Access::Words(state)[word];
        return true;
    }
    const unsigned char* Block() const {
        if (FHead)
            return FBlocks;
        return FBodyLeft ? FBody : FTail;
    }
    // True once the last block has been taken.
    bool Advance() {
        if (FHead)
            FHead = false;
        else if (FBodyLeft) {
            FBody += 64;
            --FBodyLeft;
        } else {
            FTail += 64;
            --FTailLeft;
        }
        return !FHead && !FBodyLeft && !FTailLeft;
    }
    // The rest that did not fill a block, for the state to keep.
    const unsigned char* Rest() const { return FTail; }
    std::size_t RestSize() const { return FRest; }

private:
    const unsigned char* FBody = nullptr;
    std::size_t FBodyLeft = 0;
    const unsigned char* FTail = nullptr;
    unsigned FTailLeft = 0;
    std::size_t FRest = 0;
    bool FHead = false;
    alignas(64) unsigned char FBlocks[192];
};

// The work's state after its blocks, with words[word * stride] its new words.
void Finish(const TMd5LanesWork& work, const TFeed& feed, const std::uint32_t* words,
            std::size_t stride) {
    TMd5State& state = *work.State;
    for (unsigned word = 0; word < 4; ++word)
        Access::Words(state)[word] = words[word * stride];
    if (work.Digest) {
        std::array<std::uint8_t, 16> bytes;
        for (unsigned word = 0; word < 4; ++word)
            for (unsigned i = 0; i < 4; ++i)
                bytes[4 * word + i] =
                    static_cast<std::uint8_t>(Access::Words(state)[word] >> (8 * i));
        *work.Digest = TMd5Digest(bytes);
        return;
    }
    Access::Length(state) += work.Size;
    if (feed.RestSize())
        std::memcpy(Access::Pending(state), feed.Rest(), feed.RestSize());
}

// Work that needs no block: its data joins the pending bytes.
void Append(const TMd5LanesWork& work) {
    TMd5State& state = *work.State;
    if (work.Size)
        std::memcpy(Access::Pending(state) + Access::Length(state) % 64, work.Data, work.Size);
    Access::Length(state) += work.Size;
}

template <unsigned W, typename Compress>
void RunLanes(std::span<const TMd5LanesWork> works, Compress compress) {
    alignas(64) std::uint32_t state[4][W];
    const unsigned char* blocks[W];
    alignas(64) static const unsigned char kIdle[64] = {};
    std::array<TFeed, W> feeds;
    std::size_t next = 0;
    unsigned active = 0;
    auto start = [&](unsigned lane) {
        while (next < works.size()) {
            const TMd5LanesWork& work = works[next++];
            if (feeds[lane].Start(work, &state[0][lane], W))
                return true;
            Append(work);
        }
        feeds[lane].Work = nullptr;
        return false;
    };
    for (unsigned lane = 0; lane < W; ++lane)
        active += start(lane) ? 1u : 0u;
    while (active) {
        for (unsigned lane = 0; lane < W; ++lane)
            blocks[lane] = feeds[lane].Work ? feeds[lane].Block() : kIdle;
        compress(state, blocks);
        for (unsigned lane = 0; lane < W; ++lane) {
            if (!feeds[lane].Work || !feeds[lane].Advance())
                continue;
            Finish(*feeds[lane].Work, feeds[lane], &state[0][lane], W);
            if (!start(lane))
                --active;
        }
    }
}

void RunOne(std::span<const TMd5LanesWork> works) {
    TFeed feed;
    for (const TMd5LanesWork& work : works) {
        std::uint32_t words[4];
        if (!feed.Start(work, words, 1)) {
            Append(work);
            continue;
        }
        do
            md5lanes::Compress1(words, feed.Block());
        while (!feed.Advance());
        Finish(work, feed, words, 1);
    }
}

void Run(std::span<TMd5LanesWork> works, unsigned width) {
    // Longest first: the lanes then run out of work at nearly the same time.
    if (width > 1 && works.size() > width)
        std::stable_sort(
            works.begin(), works.end(),
            [](const TMd5LanesWork& a, const TMd5LanesWork& b) { return a.Size > b.Size; });
#if defined(TARNWICK_MD5_LANES)
    // A lone piece of work gains nothing from lanes.
    if (works.size() > 1 && width >= 16)
        return RunLanes<16>(works, md5lanes::Compress16);
    if (works.size() > 1 && width >= 8)
        return RunLanes<8>(works, md5lanes::Compress8);
#endif
    RunOne(works);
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

unsigned Narrowed(unsigned width) {
    return width == 0 || width > TMd5Lanes::Width() ? TMd5Lanes::Width() : width;
}

} // namespace

unsigned TMd5Lanes::Width() {
    static const unsigned width = Detect();
    return width;
}

void TMd5Lanes::Digest(std::span<TMessage> messages, unsigned width) {
    width = Narrowed(width);
    if (width == 1 || messages.size() == 1) {
        // OpenSSL's one-at-a-time code is faster than the plain C++ one.
        TMd5Context md5;
        for (TMessage& message : messages) {
            md5.Reset();
            md5.Update(message.Data, message.Size);
            message.Digest = md5.Final();
        }
        return;
    }
    std::vector<TMd5State> states(messages.size());
    std::vector<TMd5LanesWork> works;
    works.reserve(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i)
        works.push_back({&states[i], static_cast<const unsigned char*>(messages[i].Data),
                         messages[i].Size, &messages[i].Digest});
    Run(works, width);
}

void TMd5Lanes::Update(std::span<const TUpdate> updates, unsigned width) {
    std::vector<TMd5LanesWork> works;
    works.reserve(updates.size());
    for (const TUpdate& update : updates)
        works.push_back(
            {update.State, static_cast<const unsigned char*>(update.Data), update.Size, nullptr});
    Run(works, Narrowed(width));
}
