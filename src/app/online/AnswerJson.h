// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

/// Reading the JSON answers of the online services, which come from outside and are trusted
/// in nothing: nesting is limited (an answer of a few hundred thousand nested lists would
/// otherwise exhaust the stack of whatever walks it), a field of the wrong type reads as
/// missing, and numbers are range-checked before they become an int.
namespace answerjson {

/// More levels than any answer of the services has.
inline constexpr std::size_t kMaxAnswerDepth = 32;

/// The parsed answer, or nothing when the text is not JSON (comments only when allowed) or
/// nests deeper than kMaxAnswerDepth.
std::optional<nlohmann::json> Parse(std::string_view Text, bool AllowComments = true);

/// The string member Key of Object; nothing when Object is no object, Key is missing or its
/// value is not a string.
std::optional<std::string> StringMember(const nlohmann::json& Object, const char* Key);

/// A number as an int: a whole number in range, a finite floating-point number in range
/// (its fraction dropped) or, with FromText, text holding a whole number in range; nothing
/// for anything else (NaN, 1e308, -1e308, other types).
std::optional<int> AsInt(const nlohmann::json& Value, bool FromText = false);

/// The member Key of Object read with AsInt; nothing when missing.
std::optional<int> IntMember(const nlohmann::json& Object, const char* Key, bool FromText = false);

} // namespace answerjson
