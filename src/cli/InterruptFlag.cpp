// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/InterruptFlag.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Only the handler sets this, and only the constructor clears it. Because it is a volatile
// sig_atomic_t, a write made in the handler is seen by Raised() on any later read.
volatile std::sig_atomic_t gInterrupted = 0;
// The pipe's write end; the handler may only make async-signal-safe calls, and write is one.
volatile std::sig_atomic_t gWakeWrite = -1;

// Stores the interrupt first, then writes one byte so that a thread waiting on the read end wakes
// up. The handler saves and restores errno so the interrupted code still sees its own value. If
// the write fails, for example because the non-blocking pipe is full, the failure is ignored and
// the flag still holds.
extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
    if (gWakeWrite >= 0) {
        const int saved = errno;
        [[maybe_unused]] const ssize_t written = ::write(gWakeWrite, "!", 1);
        errno = saved;
    }
}

} // namespace

TInterruptFlag::TInterruptFlag() {
    gInterrupted = 0;
    int ends[2];
    // O_NONBLOCK means the handler can never block on a full pipe. If pipe2 fails, FWakeRead stays
    // -1 and gWakeWrite stays -1, so the handler writes nothing.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        FWakeRead = ends[0];
        gWakeWrite = ends[1];
    }
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND returns SIGINT to its default action after the first delivery, so a second
    // Ctrl+C ends the process.
    action.sa_flags = SA_RESETHAND;
    if (sigaction(SIGINT, &action, &FPrevious) != 0)
        return;
    FInstalled = true;
    // If the parent had SIGINT ignored, the earlier action is put back and FInstalled is cleared,
    // so the destructor leaves the signal as it found it.
    if (FPrevious.sa_handler == SIG_IGN) {
        sigaction(SIGINT, &FPrevious, nullptr);
        FInstalled = false;
    }
}

TInterruptFlag::~TInterruptFlag() {
    if (FInstalled)
        sigaction(SIGINT, &FPrevious, nullptr);
    // The global is cleared before the descriptor is closed, so a late handler never writes to a
    // closed or reused descriptor.
    const int write = gWakeWrite;
    gWakeWrite = -1;
    if (write >= 0)
        ::close(write);
    if (FWakeRead >= 0)
        ::close(FWakeRead);
}

bool TInterruptFlag::Raised() const {
    return gInterrupted != 0;
}
