// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// Text folded for comparisons without regard to case, as INI keys and registry names are
/// compared. UTF-8 in and out; ASCII takes a fast path, other text goes through Unicode
/// case folding. Bytes that are not UTF-8 fold to U+FFFD, so such names may collide.
std::string FoldCase(std::string_view text);

/// True when both texts fold to the same text.
bool SameTextFolded(std::string_view a, std::string_view b);

} // namespace platform
