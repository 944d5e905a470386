// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>

/// Catches the first Ctrl+C (SIGINT) while it exists and records it; the main thread polls
/// Raised() or sleeps on WakeFd() and stops the work itself, since a signal handler may not
/// call into the engine. A second Ctrl+C ends the program at once. A SIGINT that the parent
/// process set to be ignored stays ignored.
class TInterruptFlag final {
public:
    TInterruptFlag();
    ~TInterruptFlag();
    TInterruptFlag(const TInterruptFlag&) = delete;
    TInterruptFlag& operator=(const TInterruptFlag&) = delete;

    bool Raised() const;
    /// Becomes readable when Ctrl+C comes, whichever thread the signal reaches; -1 when no
    /// pipe could be made (Raised still answers).
    int WakeFd() const { return FWakeRead; }

private:
    struct sigaction FPrevious {};
    bool FInstalled = false;
    int FWakeRead = -1;
};
