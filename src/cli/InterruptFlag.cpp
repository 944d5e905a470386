// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/InterruptFlag.h"

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
}

} // namespace

TInterruptFlag::TInterruptFlag() {
    gInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    if (sigaction(SIGINT, &action, &FPrevious) != 0)
        return;
    FInstalled = true;
    if (FPrevious.sa_handler == SIG_IGN) {
        sigaction(SIGINT, &FPrevious, nullptr);
        FInstalled = false;
    }
}

TInterruptFlag::~TInterruptFlag() {
    if (FInstalled)
        sigaction(SIGINT, &FPrevious, nullptr);
}

bool TInterruptFlag::Raised() const {
    return gInterrupted != 0;
}
