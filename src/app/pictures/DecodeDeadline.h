// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

/// The moment a picture's decoding is given up. The readers cannot be interrupted from
/// outside, but they ask for their input bit by bit: the sources they read from check the
/// deadline on every request and answer "end of data" once it has passed, so a picture that
/// takes too long ends as a damaged one would, and Hit() tells the two apart.
class TDecodeDeadline final {
public:
    using TClock = std::chrono::steady_clock;

    explicit TDecodeDeadline(TClock::duration limit) : FAt(TClock::now() + limit) {}

    /// True once the deadline has passed; from then on it stays true.
    bool Passed() {
        if (!FHit && TClock::now() >= FAt)
            FHit = true;
        return FHit;
    }
    bool Hit() const { return FHit; }

private:
    TClock::time_point FAt;
    bool FHit = false;
};
