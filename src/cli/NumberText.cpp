// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/NumberText.h"

#include <array>
#include <cstdio>

// The sign is removed before grouping so it never counts as a digit. A comma goes before each
// digit whose count of remaining digits is a multiple of three. For example, 1234567 becomes
// 1,234,567 and -1000 becomes -1,000.
std::string GroupDigits(std::int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    if (negative)
        digits.erase(0, 1);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return negative ? "-" + text : text;
}

// The value is divided by 1024 until it drops below 1024 or reaches EiB. For example, 1610612736
// bytes becomes 1.50 GiB. Negative counts are below 1024, so they print as bytes.
std::string ByteSizeText(std::int64_t bytes) {
    static constexpr std::array<const char*, 6> units = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    for (; value >= 1024 && unit + 1 < units.size(); ++unit)
        value /= 1024;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %s", value, units[unit]);
    return text;
}
