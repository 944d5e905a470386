// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace platform {

/// Days since 1899-12-30 00:00 in local time for a Unix time (seconds and nanoseconds).
/// Falls back to the current local time when the time cannot be converted. Thread-safe
/// and cheap: the UTC offset is cached per quarter hour, so a walk over a million files
/// does not take the C library's time-zone lock a million times.
double UnixToLocalDateTime(std::int64_t seconds, std::int64_t nanoseconds);

/// The current local time as days since 1899-12-30.
double NowLocalDateTime();

/// Seconds east of UTC in force at the given Unix time, or false when unknown.
bool UtcOffsetAt(std::int64_t seconds, long& offset);

} // namespace platform
