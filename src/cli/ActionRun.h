// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliOptions.h"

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
    const TCliOptions& FOptions;
};
