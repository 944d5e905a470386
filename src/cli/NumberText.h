// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

/// 1234567 as "1,234,567": counts on a progress line and in a summary are read at a glance.
std::string GroupDigits(std::int64_t value);

/// A byte count in the largest fitting 1024-based unit with two decimals: "1.50 GiB";
/// counts below 1 KiB as "512 bytes".
std::string ByteSizeText(std::int64_t bytes);
