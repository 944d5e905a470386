// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UniqueFd.h"

#include <functional>
#include <string>
#include <sys/types.h>

namespace platform {

/// One deletion run at a time per user: two runs acting on one tree with different keep
/// choices could each remove the copy the other one keeps. The lock is an open-file-description
/// lock (fcntl F_OFD_SETLK) on a file in $XDG_RUNTIME_DIR, or, without one, in a 0700 folder
/// /tmp/tarnwick-<uid> that must belong to the user; the kernel drops it when the holder
/// exits, however it ends. The holder writes its process id into the file so that a waiting
/// run can say who it waits for.
class TRunLock final {
public:
    /// The lock file of this user's deletion runs; empty when no safe place exists.
    static std::string DefaultPath();

    /// The lock at Path (DefaultPath() when empty); nothing is opened yet.
    explicit TRunLock(std::string Path = {});
    ~TRunLock() { Release(); }
    TRunLock(TRunLock&&) = default;
    TRunLock& operator=(TRunLock&&) = default;

    enum TResult {
        rlTaken,  ///< this object holds the lock
        rlBusy,   ///< another run holds it; Holder() says which process when it can
        rlFailed, ///< no lock file could be opened; Error() says why
    };

    /// Takes the lock without waiting.
    TResult TryTake();
    /// Takes the lock, waiting while another run holds it: Waiting is called once with the
    /// holder's process id (0 when unknown) when the wait begins, and Cancelled is asked
    /// between tries; rlBusy when it said stop.
    TResult Take(const std::function<void(pid_t)>& Waiting, const std::function<bool()>& Cancelled);
    /// Gives the lock back (also done by the destructor).
    void Release();

    bool Held() const { return FHeld; }
    /// The process id the holder wrote, after rlBusy; 0 when unknown.
    pid_t Holder() const { return FHolder; }
    /// errno behind rlFailed.
    int Error() const { return FError; }
    const std::string& Path() const { return FPath; }

private:
    bool Open();

    std::string FPath;
    TUniqueFd FFile;
    bool FHeld = false;
    pid_t FHolder = 0;
    int FError = 0;
};

} // namespace platform
