// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The compression functions behind TMd5Lanes, each in a file of its own built for its
// instruction set, and called only where the processor has it.

#include <cstdint>

namespace md5lanes {

/// One 64-byte block for each of 8 lanes (AVX2) or 16 lanes (AVX-512F): state[word][lane].
void Compress8(std::uint32_t (&state)[4][8], const unsigned char* const (&blocks)[8]);
void Compress16(std::uint32_t (&state)[4][16], const unsigned char* const (&blocks)[16]);
/// One block of one state, in plain C++.
void Compress1(std::uint32_t (&state)[4], const unsigned char* block);

} // namespace md5lanes

// The 64 steps of RFC 1321: R(function, registers rotated, message word, shift, constant).
// clang-format off
#define TARNWICK_MD5_STEPS(R) \
    R(F, a, b, c, d, 0, 7, 0xd76aa478u) \
    R(F, d, a, b, c, 1, 12, 0xe8c7b756u) \
    R(F, c, d, a, b, 2, 17, 0x242070dbu) \
    R(F, b, c, d, a, 3, 22, 0xc1bdceeeu) \
    R(F, a, b, c, d, 4, 7, 0xf57c0fafu) \
    R(F, d, a, b, c, 5, 12, 0x4787c62au) \
    R(F, c, d, a, b, 6, 17, 0xa8304613u) \
    R(F, b, c, d, a, 7, 22, 0xfd469501u) \
    R(F, a, b, c, d, 8, 7, 0x698098d8u) \
    R(F, d, a, b, c, 9, 12, 0x8b44f7afu) \
    R(F, c, d, a, b, 10, 17, 0xffff5bb1u) \
    R(F, b, c, d, a, 11, 22, 0x895cd7beu) \
    R(F, a, b, c, d, 12, 7, 0x6b901122u) \
    R(F, d, a, b, c, 13, 12, 0xfd987193u) \
    R(F, c, d, a, b, 14, 17, 0xa679438eu) \
    R(F, b, c, d, a, 15, 22, 0x49b40821u) \
    R(G, a, b, c, d, 1, 5, 0xf61e2562u) \
    R(G, d, a, b, c, 6, 9, 0xc040b340u) \
    R(G, c, d, a, b, 11, 14, 0x265e5a51u) \
    R(G, b, c, d, a, 0, 20, 0xe9b6c7aau) \
    R(G, a, b, c, d, 5, 5, 0xd62f105du) \
    R(G, d, a, b, c, 10, 9, 0x02441453u) \
    R(G, c, d, a, b, 15, 14, 0xd8a1e681u) \
    R(G, b, c, d, a, 4, 20, 0xe7d3fbc8u) \
    R(G, a, b, c, d, 9, 5, 0x21e1cde6u) \
    R(G, d, a, b, c, 14, 9, 0xc33707d6u) \
    R(G, c, d, a, b, 3, 14, 0xf4d50d87u) \
    R(G, b, c, d, a, 8, 20, 0x455a14edu) \
    R(G, a, b, c, d, 13, 5, 0xa9e3e905u) \
    R(G, d, a, b, c, 2, 9, 0xfcefa3f8u) \
    R(G, c, d, a, b, 7, 14, 0x676f02d9u) \
    R(G, b, c, d, a, 12, 20, 0x8d2a4c8au) \
    R(H, a, b, c, d, 5, 4, 0xfffa3942u) \
    R(H, d, a, b, c, 8, 11, 0x8771f681u) \
    R(H, c, d, a, b, 11, 16, 0x6d9d6122u) \
    R(H, b, c, d, a, 14, 23, 0xfde5380cu) \
    R(H, a, b, c, d, 1, 4, 0xa4beea44u) \
    R(H, d, a, b, c, 4, 11, 0x4bdecfa9u) \
    R(H, c, d, a, b, 7, 16, 0xf6bb4b60u) \
    R(H, b, c, d, a, 10, 23, 0xbebfbc70u) \
    R(H, a, b, c, d, 13, 4, 0x289b7ec6u) \
    R(H, d, a, b, c, 0, 11, 0xeaa127fau) \
    R(H, c, d, a, b, 3, 16, 0xd4ef3085u) \
    R(H, b, c, d, a, 6, 23, 0x04881d05u) \
    R(H, a, b, c, d, 9, 4, 0xd9d4d039u) \
    R(H, d, a, b, c, 12, 11, 0xe6db99e5u) \
    R(H, c, d, a, b, 15, 16, 0x1fa27cf8u) \
    R(H, b, c, d, a, 2, 23, 0xc4ac5665u) \
    R(I, a, b, c, d, 0, 6, 0xf4292244u) \
    R(I, d, a, b, c, 7, 10, 0x432aff97u) \
    R(I, c, d, a, b, 14, 15, 0xab9423a7u) \
    R(I, b, c, d, a, 5, 21, 0xfc93a039u) \
    R(I, a, b, c, d, 12, 6, 0x655b59c3u) \
    R(I, d, a, b, c, 3, 10, 0x8f0ccc92u) \
    R(I, c, d, a, b, 10, 15, 0xffeff47du) \
    R(I, b, c, d, a, 1, 21, 0x85845dd1u) \
    R(I, a, b, c, d, 8, 6, 0x6fa87e4fu) \
    R(I, d, a, b, c, 15, 10, 0xfe2ce6e0u) \
    R(I, c, d, a, b, 6, 15, 0xa3014314u) \
    R(I, b, c, d, a, 13, 21, 0x4e0811a1u) \
    R(I, a, b, c, d, 4, 6, 0xf7537e82u) \
    R(I, d, a, b, c, 11, 10, 0xbd3af235u) \
    R(I, c, d, a, b, 2, 15, 0x2ad7d2bbu) \
    R(I, b, c, d, a, 9, 21, 0xeb86d391u)
// clang-format on
