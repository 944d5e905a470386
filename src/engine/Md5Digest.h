// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

/// A 16-byte MD5 digest, or none (a file that could not be read, or a mode without digests).
/// Kept binary in the record; the 32-digit upper-case text is made on demand.
class TMd5Digest {
public:
    TMd5Digest() = default;
    explicit TMd5Digest(const std::array<std::uint8_t, 16>& bytes) : FBytes(bytes), FValid(true) {}
    /// No digest, its 16 bytes lent to other data until a digest is computed. Such a value
    /// equals and orders as any other empty digest.
    static TMd5Digest EmptyHolding(const std::array<std::uint8_t, 16>& bytes) {
        TMd5Digest none;
        none.FBytes = bytes;
        return none;
    }

    bool Empty() const { return !FValid; }
    const std::array<std::uint8_t, 16>& Bytes() const { return FBytes; }
    /// 32 upper-case hexadecimal digits in digest order; empty text when there is no digest.
    std::string Text() const;

    /// Orders as the digest texts would: no digest first, then by the hexadecimal text.
    friend int Compare(const TMd5Digest& a, const TMd5Digest& b);
    friend bool operator==(const TMd5Digest& a, const TMd5Digest& b) {
        return a.FValid == b.FValid && (!a.FValid || a.FBytes == b.FBytes);
    }

private:
    std::array<std::uint8_t, 16> FBytes{};
    bool FValid = false;
};
