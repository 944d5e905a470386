// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliOptions.h"

#include <cstdint>

class TSearchHolper;

struct TSearchOutcome {
    bool Started = false;
    bool Stopped = false; ///< Ctrl+C came during the search
    std::int64_t FilesCollected = 0;
    double ElapsedSeconds = 0;
};

/// Runs one search to its end on the calling thread's behalf: starts it, draws the
/// progress line when asked, turns Ctrl+C into Stop, and returns once the engine has
/// finished and its result may be read.
class TSearchRun final {
public:
    TSearchRun(TSearchHolper& holder, bool showProgress);

    TSearchOutcome Run(const TCliOptions& options);
    TSearchOutcome Run(const TSearchRequest& request);

private:
    TSearchHolper& FHolder;
    bool FShowProgress;
};
