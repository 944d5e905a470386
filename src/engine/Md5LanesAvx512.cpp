// SPDX-License-Identifier: GPL-3.0-or-later
// Built with -mavx512f -mavx2. Only intrinsics and the kernels' own code, whose functions have
// internal linkage, belong here: an inline function from any other header would be built for
// AVX-512 too and might be the copy the linker keeps for every caller.
#include "engine/Md5LanesKernel.h"
#include "engine/Md5LanesTranspose.h"

#include <immintrin.h>

// GCC 12's own intrinsics header trips these on the "undefined" source operand of its
// masked forms.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace md5lanes {

namespace {

// The truth table of a three-input function, as vpternlogd takes it.
constexpr int Table(int (*f)(int, int, int)) {
    return f(0xF0, 0xCC, 0xAA) & 0xFF;
}
constexpr int kF = Table([](int x, int y, int z) { return (x & y) | (~x & z); });
constexpr int kG = Table([](int x, int y, int z) { return (x & z) | (y & ~z); });
constexpr int kH = Table([](int x, int y, int z) { return x ^ y ^ z; });
constexpr int kI = Table([](int x, int y, int z) { return y ^ (x | ~z); });

} // namespace

void Compress16(std::uint32_t (&state)[4][16], const unsigned char* const (&blocks)[16]) {
    __m512i m[16];
    for (int words = 0; words < 16; words += 8) {
        __m256i low[8], high[8];
        for (int lane = 0; lane < 8; ++lane) {
            low[lane] =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks[lane] + 4 * words));
            high[lane] =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks[8 + lane] + 4 * words));
        }
        Transpose(low);
        Transpose(high);
        for (int w = 0; w < 8; ++w)
            m[words + w] = _mm512_inserti64x4(_mm512_zextsi256_si512(low[w]), high[w], 1);
    }
    __m512i a = _mm512_loadu_si512(state[0]);
    __m512i b = _mm512_loadu_si512(state[1]);
    __m512i c = _mm512_loadu_si512(state[2]);
    __m512i d = _mm512_loadu_si512(state[3]);
    const __m512i a0 = a, b0 = b, c0 = c, d0 = d;

#define F(x, y, z) _mm512_ternarylogic_epi32(x, y, z, kF)
#define G(x, y, z) _mm512_ternarylogic_epi32(x, y, z, kG)
#define H(x, y, z) _mm512_ternarylogic_epi32(x, y, z, kH)
#define I(x, y, z) _mm512_ternarylogic_epi32(x, y, z, kI)
#define R(f, a, b, c, d, w, s, k)                                                                  \
    a = _mm512_add_epi32(                                                                          \
        _mm512_rol_epi32(                                                                          \
            _mm512_add_epi32(_mm512_add_epi32(a, f(b, c, d)),                                      \
                             _mm512_add_epi32(m[w], _mm512_set1_epi32(static_cast<int>(k)))),      \
            s),                                                                                    \
        b);
    TARNWICK_MD5_STEPS(R)
#undef R
#undef I
#undef H
#undef G
#undef F

    _mm512_storeu_si512(state[0], _mm512_add_epi32(a, a0));
    _mm512_storeu_si512(state[1], _mm512_add_epi32(b, b0));
    _mm512_storeu_si512(state[2], _mm512_add_epi32(c, c0));
    _mm512_storeu_si512(state[3], _mm512_add_epi32(d, d0));
}

} // namespace md5lanes
