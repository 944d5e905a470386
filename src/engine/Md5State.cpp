// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Md5State.h"

#include "engine/Md5LanesKernel.h"

#include <array>
#include <cstring>

namespace md5lanes {

// Words are put together byte by byte, little-endian, so the result does not depend on the host's
// byte order or on the block's alignment.
void Compress1(std::uint32_t (&state)[4], const unsigned char* block) {
    std::uint32_t m[16];
    for (int w = 0; w < 16; ++w)
        m[w] = static_cast<std::uint32_t>(block[4 * w]) |
               static_cast<std::uint32_t>(block[4 * w + 1]) << 8 |
               static_cast<std::uint32_t>(block[4 * w + 2]) << 16 |
               static_cast<std::uint32_t>(block[4 * w + 3]) << 24;
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
#define F(x, y, z) ((((y) ^ (z)) & (x)) ^ (z))
#define G(x, y, z) ((((x) ^ (y)) & (z)) ^ (y))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))
// Every shift s lies between 4 and 23, so 32 - s is never 32; unsigned arithmetic wraps modulo
// 2^32 as each addition in MD5 needs.
#define R(f, a, b, c, d, w, s, k)                                                                  \
    {                                                                                              \
        const std::uint32_t sum = a + f(b, c, d) + m[w] + (k);                                     \
        a = b + ((sum << (s)) | (sum >> (32 - (s))));                                              \
    }
    TARNWICK_MD5_STEPS(R)
#undef R
#undef I
#undef H
#undef G
#undef F
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace md5lanes

// These are the initial words of MD5; a state right after Reset digests the empty message.
void TMd5State::Reset() {
    FWords[0] = 0x67452301u;
    FWords[1] = 0xefcdab89u;
    FWords[2] = 0x98badcfeu;
    FWords[3] = 0x10325476u;
    FLength = 0;
}

void TMd5State::Update(const void* data, std::size_t size) {
    const auto* in = static_cast<const unsigned char*>(data);
    // FLength grows before any block is compressed, so it always counts the buffered bytes as
    // well.
    std::size_t pending = FLength % 64;
    FLength += size;
    // Buffered bytes are topped up first: with 50 pending and 10 given, all 10 are copied, 60 <
    // 64, and nothing is compressed yet.
    if (pending) {
        const std::size_t take = std::min(size, 64 - pending);
        std::memcpy(FPending + pending, in, take);
        in += take;
        size -= take;
        if (pending + take < 64)
            return;
        md5lanes::Compress1(FWords, FPending);
    }
    // Whole blocks are compressed straight from the input, with no copy.
    for (; size >= 64; in += 64, size -= 64)
        md5lanes::Compress1(FWords, in);
    // At this point FLength % 64 equals size, so the tail goes to the start of FPending.
    if (size)
        std::memcpy(FPending, in, size);
}

// Final works on a copy, so more Update calls may follow and Final may be called again.
TMd5Digest TMd5State::Final() const {
    TMd5State last = *this;
    // The bit count comes from the length before padding, modulo 2^64.
    const std::uint64_t bits = FLength << 3;
    static constexpr unsigned char kPad[64] = {0x80};
    // 0x80 and then zeros bring the length to 56 modulo 64, which leaves room for the 8 length
    // bytes: at 0 that is 56 bytes, at 55 only 1, and at 56 a full 64.
    last.Update(kPad, 1 + (119 - FLength % 64) % 64);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<unsigned char>(bits >> (8 * i));
    last.Update(length, sizeof length);
    // Each word gives four digest bytes, low byte first.
    std::array<std::uint8_t, 16> bytes;
    for (int word = 0; word < 4; ++word)
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(4 * word + i)] =
                static_cast<std::uint8_t>(last.FWords[word] >> (8 * i));
    return TMd5Digest(bytes);
}
