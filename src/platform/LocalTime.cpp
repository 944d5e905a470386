// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocalTime.h"

#include <array>
#include <ctime>

namespace platform {
namespace {

// Dividing local seconds by 86400 and adding this constant gives the day count.
constexpr double kUnixEpochDays = 25569.0; // 1970-01-01 counted from 1899-12-30
constexpr std::int64_t kBucketSeconds = 900;

// A direct-mapped cache of UTC offsets. Bucket b lives in slot b & 0xFF, and a slot counts only
// while its stored bucket equals b. INT64_MIN marks a slot never filled, since no time maps to
// that bucket.
struct TOffsetCache {
    struct Slot {
        std::int64_t bucket = INT64_MIN;
        long offset = 0;
    };
    std::array<Slot, 256> slots;
};

} // namespace

bool UtcOffsetAt(std::int64_t seconds, long& offset) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return false;
    offset = local.tm_gmtoff;
    return true;
}

double UnixToLocalDateTime(std::int64_t seconds, std::int64_t nanoseconds) {
    // Offsets change only at transitions, which fall on quarter hours.
    thread_local TOffsetCache cache;
    // Floor division, so times before 1970 fall into the bucket below: -1 gives -((1 + 899) / 900)
    // = -1, and 1800 gives 2.
    const std::int64_t bucket = seconds >= 0 ? seconds / kBucketSeconds
                                             : -((-seconds + kBucketSeconds - 1) / kBucketSeconds);
    auto& slot = cache.slots[static_cast<std::uint64_t>(bucket) & 0xFF];
    if (slot.bucket != bucket) {
        long offset = 0;
        // A failed conversion leaves the slot as it was, so the next call for this bucket tries
        // again.
        if (!UtcOffsetAt(seconds, offset))
            return NowLocalDateTime();
        slot = {bucket, offset};
    }
    // Example: seconds 0 at offset 3600 gives 3600 / 86400 ≈ 0.0417, plus 25569, which is
    // 25569.0417.
    const double local =
        static_cast<double>(seconds + slot.offset) + static_cast<double>(nanoseconds) / 1e9;
    return local / 86400.0 + kUnixEpochDays;
}

double NowLocalDateTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    long offset = 0;
    UtcOffsetAt(now.tv_sec, offset);
    return (static_cast<double>(now.tv_sec + offset) + now.tv_nsec / 1e9) / 86400.0 +
           kUnixEpochDays;
}

} // namespace platform
