// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Md5Digest.h"

#include <cstddef>
#include <span>

class TMd5State;

/// MD5 of many separate messages at once, one message per SIMD lane: sixteen lanes with
/// AVX-512, eight with AVX2, one after the other elsewhere. One digest cannot be spread over
/// lanes, but the digests of thousands of small files, or of the contents of many files
/// read side by side, can: a lane whose message ends takes the next one, so the lanes stay
/// full until the last few messages.
class TMd5Lanes final {
public:
    struct TMessage {
        const void* Data;
        std::size_t Size;
        TMd5Digest Digest; ///< filled in by Digest
    };
    struct TUpdate {
        TMd5State* State;
        const void* Data;
        std::size_t Size;
    };

    /// The most lanes this processor runs: 16, 8 or 1.
    static unsigned Width();
    /// Fills in every message's digest. width 0 means Width(); a width the processor cannot
    /// run falls back to the next narrower one.
    static void Digest(std::span<TMessage> messages, unsigned width = 0);
    /// Feeds each state its data, as TMd5State::Update would. The states must be distinct.
    static void Update(std::span<const TUpdate> updates, unsigned width = 0);
};
