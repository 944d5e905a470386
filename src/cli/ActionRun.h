// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/RequestBuilder.h"
#include "app/results/ResultFile.h"
#include "cli/CliOptions.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class TBackupThread;
class TInterruptFlag;
class TOutputTarget;
struct TDeleteStatus;
namespace platform {
class TRunLock;
}

/// Exit status of a run in which a file was refused or could not be removed.
inline constexpr int kExitRefused = 3;

/// What tarnwick-cli does when asked for more than a listing: it finds the result (a search,
/// or a saved result looked at again), ticks by --select, keeps --protect and the desktop
/// program's protected folders out, never leaves a group without a copy, then either writes
/// the listing with the ticks or hands the ticked files to the desktop program's deletion run
/// (the same checks, archive and log) and prints each action. Needs the desktop program's
/// libraries: a build without Qt refuses.
class TActionRun final {
public:
    explicit TActionRun(const TCliOptions& Options) : FOptions(Options) {}

    /// The program's exit status.
    int Run();

private:
    /// Each step answers kGoOn, or the exit status the run ends with.
    static constexpr int kGoOn = -1;

    int LoadSettings();
    int FindResult();
    int LoadSaved();
    int Search();
    void Tick();
    int WriteListing(TOutputTarget& Output);
    int Act(TOutputTarget& Output);
    TDeletionChoice Choice() const;
    void Announce(const TDeleteOptions& Options, std::ostream& Out) const;
    int TakeLock(platform::TRunLock& Lock, const TInterruptFlag& Interrupt) const;
    int OnStatus(const TDeleteStatus& Status, std::ostream& Out);
    int Finish(const TBackupThread& Body, TOutputTarget& Output, bool Stopped) const;

    const TCliOptions& FOptions;
    std::vector<std::string> FFolders; ///< protected: --protect, the settings', the result's
    TLoadedResult FLoaded;
    const TDuplicateResult* FGroups = nullptr;
    TDuplicateType FMode = dtMd5;
    std::int64_t FCollected = 0;
    double FElapsed = 0;
    std::vector<TItemRow> FRows;
    /// Ticked files of a saved result that changed since: never acted on, counted as refused.
    std::int64_t FChangedTicks = 0;
    std::int64_t FWithdrawn = 0; ///< ticked files whose content differs from every kept copy
    std::string FBackupError;
    std::int64_t FFreed = 0; ///< what sharing storage gave back, over every file system
};
