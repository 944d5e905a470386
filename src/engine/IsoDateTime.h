// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"

#include <optional>
#include <string>
#include <string_view>

/// "YYYY-MM-DDTHH:MM:SS" for a local TDateTime (days since 1899-12-30); the time is cut to
/// the second. Empty text for a value that is no date (NaN, infinite, years past 9999).
std::string IsoDateTime(TDateTime value);

/// The TDateTime of "YYYY-MM-DDTHH:MM:SS"; nothing for other text.
std::optional<TDateTime> ParseIsoDateTime(std::string_view text);
