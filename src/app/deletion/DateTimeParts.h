// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

/// A date-time (days since 1899-12-30, the fraction being the time of day) taken apart, the
/// time rounded to the millisecond first as Windows calendar routines do, so 0.5 is 12:00:00
/// and not 11:59:59.
struct TDateTimeParts {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    std::int64_t DayNumber = 0; ///< whole days since 1899-12-30
};

TDateTimeParts DecodeDateTime(double DateTime);
