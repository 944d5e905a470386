// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/AnswerJson.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace answerjson {

// The callback sees every parse event with its depth. Once past kMaxAnswerDepth the flag stays set
// and every later element is discarded. With exceptions off, a syntax error yields a discarded
// value, so both cases give nothing.
std::optional<nlohmann::json> Parse(std::string_view Text, bool AllowComments) {
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t limit = [&](int Depth, nlohmann::json::parse_event_t,
                                                        nlohmann::json&) {
        // A negative depth counts as too deep as well, so the cast never wraps.
        if (Depth < 0 || static_cast<std::size_t>(Depth) > kMaxAnswerDepth)
            tooDeep = true;
        // Once too deep nothing more is kept, so the rest costs no memory.
        return !tooDeep;
    };
    nlohmann::json value = nlohmann::json::parse(Text, limit, false, AllowComments);
    if (tooDeep || value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<std::string> StringMember(const nlohmann::json& Object, const char* Key) {
    if (!Object.is_object())
        return std::nullopt;
    const auto found = Object.find(Key);
    if (found == Object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::optional<int> AsInt(const nlohmann::json& Value, bool FromText) {
    // Unsigned is asked first because nlohmann also reports unsigned numbers as integers; read as
    // int64, a value above INT64_MAX would wrap.
    if (Value.is_number_unsigned()) {
        const auto number = Value.get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(INT_MAX) ? std::optional<int>(int(number))
                                                             : std::nullopt;
    }
    if (Value.is_number_integer()) {
        const auto number = Value.get<std::int64_t>();
        return number >= INT_MIN && number <= INT_MAX ? std::optional<int>(int(number))
                                                      : std::nullopt;
    }
    if (Value.is_number_float()) {
        const double number = Value.get<double>();
        // Checked before the cast: converting an out-of-range double to int is undefined.
        if (!std::isfinite(number) || number <= double(INT_MIN) - 1.0 ||
            number >= double(INT_MAX) + 1.0)
            return std::nullopt;
        return static_cast<int>(number);
    }
    if (FromText && Value.is_string()) {
        const std::string& text = Value.get_ref<const std::string&>();
        int number = 0;
        // from_chars must consume the whole text: "12" and "-7" are read, but " 12", "+12",
        // "12abc" and "" are not.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (ec != std::errc() || end != text.data() + text.size() || text.empty())
            return std::nullopt;
        return number;
    }
    return std::nullopt;
}

// A member that is present but has the wrong type also gives nothing, through AsInt.
std::optional<int> IntMember(const nlohmann::json& Object, const char* Key, bool FromText) {
    if (!Object.is_object())
        return std::nullopt;
    const auto found = Object.find(Key);
    if (found == Object.end())
        return std::nullopt;
    return AsInt(*found, FromText);
}

} // namespace answerjson
