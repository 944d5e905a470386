// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/WildcardMask.h"

#include "engine/TextCompare.h"

#include <algorithm>

namespace {

// Length of the UTF-8 sequence that starts with c; stray continuation bytes count alone.
std::size_t CharLength(unsigned char c) {
    if (c < 0xC0)
        return 1;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    return 4;
}

} // namespace

TWildcardMask::TWildcardMask(std::string_view mask) {
    FMask.reserve(mask.size());
    for (char c : mask)
        if (c != '*' || FMask.empty() || FMask.back() != '*') // "**" means "*"
            FMask += UpCaseAscii(c);
}

bool TWildcardMask::Matches(std::string_view name) const {
    if (FMask == "*.*")
        return true; // the shell's "every file", names without a dot included
    // Greedy matching with one backtrack point: linear for masks with a single '*' and
    // never exponential, whatever the mask.
    std::size_t m = 0, n = 0;
    std::size_t starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < FMask.size() && FMask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < FMask.size() && FMask[m] == '?') {
            ++m;
            n = std::min(name.size(), n + CharLength(static_cast<unsigned char>(name[n])));
        } else if (m < FMask.size() && FMask[m] == UpCaseAscii(name[n])) {
            ++m;
            ++n;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            starName = std::min(name.size(),
                                starName + CharLength(static_cast<unsigned char>(name[starName])));
            n = starName;
        } else {
            return false;
        }
    }
    while (m < FMask.size() && FMask[m] == '*')
        ++m;
    return m == FMask.size();
}

bool MatchesAnyMask(const std::vector<TWildcardMask>& masks, std::string_view name) {
    for (const auto& mask : masks)
        if (mask.Matches(name))
            return true;
    return false;
}
