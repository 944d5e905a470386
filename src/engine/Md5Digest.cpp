// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Md5Digest.h"

#include <cstring>

std::string TMd5Digest::Text() const {
    if (!FValid)
        return {};
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (std::size_t i = 0; i < FBytes.size(); ++i) {
        text[2 * i] = digits[FBytes[i] >> 4];
        text[2 * i + 1] = digits[FBytes[i] & 0xF];
    }
    return text;
}

int Compare(const TMd5Digest& a, const TMd5Digest& b) {
    if (a.FValid != b.FValid)
        return a.FValid ? 1 : -1;
    if (!a.FValid)
        return 0; // the bytes of an empty digest may hold anything
    // Byte order equals the order of the hexadecimal texts.
    return std::memcmp(a.FBytes.data(), b.FBytes.data(), a.FBytes.size());
}
