#pragma once

#include "config/AppConfig.h"
#include "engine/DuplicateType.h"

#include <cstdint>
#include <optional>

/// What a scan asks of the engine besides the configured lists: the comparison mode and the
/// size range.
struct TSearchRequest {
    TDuplicateType Mode = dtFileName;
    std::int64_t BeginSize = -1;
    std::int64_t EndSize = -1; ///< negative: no upper limit
};

/// The request for the configured CompareMode (the mode box's index, which is not the
/// engine's numbering), or nothing for a mode outside 0 to 3. The digest modes never take
/// empty files; "empty files" looks at size 0 only.
std::optional<TSearchRequest> BuildSearchRequest(const TAppConfig& Config);
