// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RunLock.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kLockName = "tarnwick-deletion.lock";

// The fallback folder in /tmp is shared with every user: it counts only when it is a real
// folder (not a link) of ours that nobody else may write to.
bool OwnPrivateFolder(const std::string& Folder) {
    if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    TUniqueFd fd(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0)
        return false;
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        errno = EPERM;
        return false;
    }
    return true;
}

pid_t ReadHolder(int Fd) {
    char text[32] = {};
    const ssize_t got = ::pread(Fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return 0;
    long pid = 0;
    const auto [end, ec] = std::from_chars(text, text + got, pid);
    return ec == std::errc() && pid > 0 && pid <= 0x3FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

} // namespace

std::string TRunLock::DefaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
            return std::string(runtime) + "/" + kLockName;
    }
    const std::string folder = "/tmp/tarnwick-" + std::to_string(::getuid());
    if (!OwnPrivateFolder(folder))
        return {};
    return folder + "/" + kLockName;
}

TRunLock::TRunLock(std::string Path) : FPath(std::move(Path)) {}

bool TRunLock::Open() {
    if (FFile.Valid())
        return true;
    if (FPath.empty())
        FPath = DefaultPath();
    if (FPath.empty()) {
        FError = errno ? errno : EPERM;
        return false;
    }
    // Never through a link: someone else's link there would make us write into their file.
    FFile = TUniqueFd(::open(FPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!FFile.Valid()) {
        FError = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(FFile.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        FError = errno ? errno : EPERM;
        FFile = TUniqueFd();
        return false;
    }
    return true;
}

TRunLock::TResult TRunLock::TryTake() {
    if (FHeld)
        return rlTaken;
    FHolder = 0;
    if (!Open())
        return rlFailed;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(FFile.Get(), F_OFD_SETLK, &lock) != 0) {
        if (errno != EAGAIN && errno != EACCES) {
            FError = errno;
            return rlFailed;
        }
        FHolder = ReadHolder(FFile.Get());
        return rlBusy;
    }
    FHeld = true;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(FFile.Get(), 0) == 0)
        (void)::pwrite(FFile.Get(), pid.data(), pid.size(), 0);
    return rlTaken;
}

TRunLock::TResult TRunLock::Take(const std::function<void(pid_t)>& Waiting,
                                 const std::function<bool()>& Cancelled) {
    bool told = false;
    for (;;) {
        const TResult result = TryTake();
        if (result != rlBusy)
            return result;
        if (!told && Waiting)
            Waiting(FHolder);
        told = true;
        if (Cancelled && Cancelled())
            return rlBusy;
        // Polled rather than F_OFD_SETLKW so that Ctrl+C or a stop ends the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void TRunLock::Release() {
    if (!FHeld)
        return;
    // The file stays: removing it would let a third run lock a new file while a second one
    // waits on the old one.
    (void)::ftruncate(FFile.Get(), 0);
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    (void)::fcntl(FFile.Get(), F_OFD_SETLK, &lock);
    FHeld = false;
}

} // namespace platform
