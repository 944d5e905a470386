// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Md5Digest.h"

#include <cstddef>
#include <span>

/// MD5 digests of many separate messages at once, one message per SIMD lane: sixteen lanes
/// with AVX-512, eight with AVX2, one after the other elsewhere. One digest cannot be spread
/// over lanes, but the digests of thousands of small files can: a lane whose message ends
/// takes the next one, so the lanes stay full until the last few messages.
class TMd5Lanes final {
public:
    struct TJob {
        const void* Data;
        std::size_t Size;
        TMd5Digest Digest; ///< filled in by Run
    };

    /// The most lanes this processor runs: 16, 8 or 1.
    static unsigned Width();
    /// Fills in every job's digest. width 0 means Width(); a width the processor cannot run
    /// falls back to the next narrower one.
    static void Run(std::span<TJob> jobs, unsigned width = 0);
};
