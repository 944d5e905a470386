// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Md5Digest.h"

#include <cstddef>
#include <cstdint>

/// An incremental MD5 (RFC 1321) kept as plain data, so that TMd5Lanes can advance many of
/// them at once and a copy costs no allocation: two contents that agree up to some point
/// share the work up to there.
class TMd5State final {
public:
    TMd5State() { Reset(); }

    void Reset();
    /// One block after the other; for many states at once, see TMd5Lanes::Update.
    void Update(const void* data, std::size_t size);
    /// The digest of everything fed since the last Reset; the state itself is unchanged.
    TMd5Digest Final() const;

private:
    friend struct TMd5StateAccess; // the lanes' way in

    std::uint32_t FWords[4];
    std::uint64_t FLength;        // bytes fed, the pending ones included
    unsigned char FPending[64]{}; // the last FLength % 64 bytes, not yet a whole block
};
