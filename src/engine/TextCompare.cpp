// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TextCompare.h"

// Bytes compare as unsigned after ASCII upper-casing: "abc" against "ABD" gives -1, and "ab"
// against "abc" gives -1 as the shorter.
int CompareText(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(UpCaseAscii(a[i]));
        const auto cb = static_cast<unsigned char>(UpCaseAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
