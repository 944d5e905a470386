// SPDX-License-Identifier: GPL-3.0-or-later
// Built with -mavx2. Only intrinsics and the kernels' own code, whose functions have
// internal linkage, belong here: an inline function from any other header would be built for
// AVX2 too and might be the copy the linker keeps for every caller.
#include "engine/Md5LanesKernel.h"
#include "engine/Md5LanesTranspose.h"

#include <immintrin.h>

namespace md5lanes {

void Compress8(std::uint32_t (&state)[4][8], const unsigned char* const (&blocks)[8]) {
    __m256i m[16];
    // The 64-byte block is taken in two halves of 32 bytes, words 0 to 7 and then 8 to 15; each
    // load holds eight words of one lane, and Transpose turns those rows into columns, so that
    // m[w] holds word w of all eight lanes, read little-endian as MD5 needs on x86.
    for (int half = 0; half < 2; ++half) {
        __m256i rows[8];
        for (int lane = 0; lane < 8; ++lane)
            rows[lane] =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks[lane] + 32 * half));
        Transpose(rows);
        for (int w = 0; w < 8; ++w)
            m[8 * half + w] = rows[w];
    }
    const __m256i ones = _mm256_set1_epi32(-1);
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state[0]));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state[1]));
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state[2]));
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(state[3]));
    // The input state is kept so it can be added back after the 64 steps, as MD5 does after each
    // block.
    const __m256i a0 = a, b0 = b, c0 = c, d0 = d;

// These forms give the same results as (x & y) | (~x & z) and (x & z) | (y & ~z) with one
// operation fewer: where x is 1, ((y ^ z) & x) ^ z gives y, and where it is 0 it gives z.
#define F(x, y, z) _mm256_xor_si256(_mm256_and_si256(_mm256_xor_si256(y, z), x), z)
#define G(x, y, z) _mm256_xor_si256(_mm256_and_si256(_mm256_xor_si256(x, y), z), y)
#define H(x, y, z) _mm256_xor_si256(_mm256_xor_si256(x, y), z)
#define I(x, y, z) _mm256_xor_si256(y, _mm256_or_si256(x, _mm256_xor_si256(z, ones)))
// AVX2 has no 32-bit rotate, so each step shifts left by s and right by 32 - s and ORs the two;
// the constant is broadcast to all eight lanes.
#define R(f, a, b, c, d, w, s, k)                                                                  \
    {                                                                                              \
        const __m256i sum =                                                                        \
            _mm256_add_epi32(_mm256_add_epi32(a, f(b, c, d)),                                      \
                             _mm256_add_epi32(m[w], _mm256_set1_epi32(static_cast<int>(k))));      \
        a = _mm256_add_epi32(                                                                      \
            _mm256_or_si256(_mm256_slli_epi32(sum, s), _mm256_srli_epi32(sum, 32 - (s))), b);      \
    }
    // The 64 steps rotate the register names, so that each step's new value lands in a different
    // one of a, b, c and d in turn.
    TARNWICK_MD5_STEPS(R)
#undef R
#undef I
#undef H
#undef G
#undef F

    _mm256_storeu_si256(reinterpret_cast<__m256i*>(state[0]), _mm256_add_epi32(a, a0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(state[1]), _mm256_add_epi32(b, b0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(state[2]), _mm256_add_epi32(c, c0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(state[3]), _mm256_add_epi32(d, d0));
}

} // namespace md5lanes
