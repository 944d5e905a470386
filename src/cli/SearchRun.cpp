// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/SearchRun.h"

#include "cli/InterruptFlag.h"
#include "cli/ProgressLine.h"
#include "cli/ProgressState.h"
#include "engine/SearchHolper.h"

#include <chrono>
#include <optional>
#include <unistd.h>

TSearchRun::TSearchRun(TSearchHolper& holder, bool showProgress)
    : FHolder(holder), FShowProgress(showProgress) {}

TSearchOutcome TSearchRun::Run(const TCliOptions& options) {
    return Run(options.Request());
}

// Progress, the interrupt flag and the line live on this stack, so the engine must be waited for
// before returning.
TSearchOutcome TSearchRun::Run(const TSearchRequest& request) {
    using namespace std::chrono_literals;
    TSearchOutcome outcome;
    TProgressState progress;
    TInterruptFlag interrupt;
    std::optional<TProgressLine> line;
    if (FShowProgress)
        line.emplace(STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    // A nonzero result means the search did not start; the outcome then has Started false and
    // nothing else set.
    if (FHolder.FindDuplicateFiles(&progress, request) != 0)
        return outcome;
    outcome.Started = true;
    // IsRunning guards against a worker that ended without its finish message.
    while (!progress.WaitForFinish(100ms) && FHolder.IsRunning()) {
        // Stop is called only once; further Ctrl+C presses during the search change nothing.
        if (interrupt.Raised() && !outcome.Stopped) {
            FHolder.Stop();
            outcome.Stopped = true;
        }
        if (line)
            line->Draw(progress.Snapshot(), outcome.Stopped);
    }
    // The receiver must outlive the worker, which may still be returning from spFinish.
    FHolder.WaitForSearch();
    if (line)
        line->Clear();
    // A Ctrl+C that came after the loop ended still marks the result as stopped.
    outcome.Stopped = outcome.Stopped || interrupt.Raised();
    outcome.FilesCollected = progress.FilesCollected();
    // The elapsed time runs from just before the start until the worker has been waited for and
    // the line cleared.
    outcome.ElapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}
