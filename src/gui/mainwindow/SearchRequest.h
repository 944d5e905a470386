// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/AppConfig.h"
#include "engine/SearchRequest.h"

#include <optional>

/// The engine's request for the configuration: the comparison mode from CompareMode (the mode
/// box's index, which is not the engine's numbering), the size range that mode takes from
/// the size limits, and the four configured lists (the backup check's backup is left to the
/// caller). Nothing for a mode outside 0 to 4.
std::optional<TSearchRequest> BuildSearchRequest(const TAppConfig& Config);

/// The engine's mode for an index of the mode box; nothing outside it.
std::optional<TDuplicateType> ModeOfBoxIndex(int CompareMode);
