// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// A file-name mask: '*' stands for any run of characters, '?' for one character, letters
/// match without regard to ASCII case. Names are UTF-8; '?' takes one whole character.
class TWildcardMask final {
public:
    explicit TWildcardMask(std::string_view mask);
    bool Matches(std::string_view name) const;

private:
    std::string FMask; // ASCII letters folded to upper case
};

/// True when name matches at least one of masks.
bool MatchesAnyMask(const std::vector<TWildcardMask>& masks, std::string_view name);
