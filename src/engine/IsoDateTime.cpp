// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/IsoDateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>

// The result is cut to the second, not rounded: the value is made whole milliseconds, then floored
// to seconds and days, so the time of day always lies from 0 to 86399 seconds, also before the
// epoch.
std::string IsoDateTime(TDateTime value) {
    // 1899-12-30 to 9999-12-31, the range of a TDateTime that names a date.
    constexpr double kFirst = -693593.0;
    constexpr double kLast = 2958466.0;
    if (!std::isfinite(value) || value < kFirst || value >= kLast)
        return {};
    using namespace std::chrono;
    // Whole milliseconds first, so that 12:00:00 stored as 11:59:59.9999999 stays 12:00:00.
    const auto ms = static_cast<std::int64_t>(std::llround(value * 86'400'000.0));
    // Floor division for negative values: ms = -1500 gives -((1500 + 999) / 1000) = -2 seconds,
    // not -1.
    const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    // With seconds = -2 this gives day -1 and second 86398, that is 1899-12-29 at 23:59:58.
    const std::int64_t day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const std::int64_t second = seconds - day * 86400;
    const year_month_day date{sys_days{1899y / December / 30} + days{day}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(second / 3600),
                  int(second / 60 % 60), int(second % 60));
    return text;
}

std::optional<TDateTime> ParseIsoDateTime(std::string_view text) {
    int year = 0;
    unsigned month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    const std::string copy(text);
    char tail = 0;
    // The length check allows exactly the 19 characters of the form; the extra %c would make the
    // count 7 if anything followed the seconds.
    if (copy.size() != 19 || std::sscanf(copy.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d%c", &year, &month,
                                         &day, &hour, &minute, &second, &tail) != 6)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                              std::chrono::day{day}};
    // ok() rejects dates such as 2023-02-30; the sign checks are needed because %2d also reads a
    // field such as "-1".
    if (!date.ok() || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 ||
        second < 0)
        return std::nullopt;
    const auto days = (sys_days{date} - sys_days{1899y / December / 30}).count();
    // For 1900-01-01T12:00:00 this is 2 days plus 43200 / 86400, giving 2.5.
    return static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
}
