// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

/// Compares texts character by character by code, the letters a to z taken as A to Z;
/// a text that begins another comes first. Used for names, digests and full paths.
int CompareText(std::string_view a, std::string_view b);
inline bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

inline char UpCaseAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
