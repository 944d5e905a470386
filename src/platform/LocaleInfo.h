// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace platform {

/// A locale's separators for numbers, as UTF-8 (a separator may be more than one byte, for
/// example the narrow no-break space of French).
struct TNumberSeparators {
    std::string Thousands;
    std::string Decimal;
};

/// Locale names are POSIX or BCP 47 names such as "de_DE" or "pt-BR". An empty name means
/// the user's locale, taken from LC_ALL, LC_NUMERIC or LC_TIME, and LANG as Linux programs
/// do; an unknown name means the C locale.
TNumberSeparators NumberSeparators(const std::string& localeName = {});

/// A calendar date in the locale's short date format, the year always with four digits.
std::string ShortDateText(int year, int month, int day, const std::string& localeName = {});

/// A time of day in the locale's long time format (with seconds), without a time-zone name.
std::string LongTimeText(int hour, int minute, int second, const std::string& localeName = {});

/// The Qt date and time patterns behind the two texts above, for tests and for display.
std::string ShortDatePattern(const std::string& localeName = {});
std::string LongTimePattern(const std::string& localeName = {});

} // namespace platform
