// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/DateTimeParts.h"

#include <QDate>
#include <cmath>

TDateTimeParts DecodeDateTime(double DateTime) {
    constexpr std::int64_t kMsPerDay = 86400000;
    TDateTimeParts parts;
    // A value that is not finite or lies beyond 3e6 days either way returns the default parts,
    // 1899-12-30 00:00:00.
    if (!std::isfinite(DateTime) || std::fabs(DateTime) > 3e6)
        return parts;
    const auto total = static_cast<std::int64_t>(std::llround(DateTime * kMsPerDay));
    std::int64_t days = total / kMsPerDay;
    std::int64_t ms = total % kMsPerDay;
    // Turns truncation into floor division for times before the epoch: -0.25 gives total
    // -21600000, so days 0 and ms -21600000, which become days -1 and ms 64800000, 18:00 on
    // 1899-12-29.
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    parts.Year = date.year();
    parts.Month = date.month();
    parts.Day = date.day();
    parts.Hour = static_cast<int>(ms / 3600000);
    parts.Minute = static_cast<int>(ms / 60000 % 60);
    parts.Second = static_cast<int>(ms / 1000 % 60);
    parts.DayNumber = days;
    return parts;
}
