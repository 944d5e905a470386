// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UniqueFd.h"

#include <cerrno>
#include <unistd.h>

// The self-check matters: without it Reset would close the descriptor and Release would then
// return -1, leaving this object empty.
TUniqueFd& TUniqueFd::operator=(TUniqueFd&& Other) noexcept {
    if (this != &Other) {
        Reset();
        FFd = Other.Release();
    }
    return *this;
}

int TUniqueFd::Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
}

// An empty holder counts as closed successfully. The descriptor is released before close, so it
// reads -1 even when close fails and is never closed a second time.
bool TUniqueFd::Reset() {
    if (FFd < 0)
        return true;
    const int fd = Release();
    return ::close(fd) == 0;
}

namespace platform {

// A write that returns 0 is treated as failure, so the loop cannot spin forever.
bool WriteAll(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
        const ssize_t n = ::write(Fd, Bytes.data(), Bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        Bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadAll(int Fd, std::string& Bytes, std::size_t Limit) {
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(Fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // A file may grow while it is read; the limit holds all the same.
        if (static_cast<std::size_t>(n) > Limit ||
            Bytes.size() > Limit - static_cast<std::size_t>(n)) {
            // Limit - n is compared instead of adding n to the size, so the sum cannot overflow
            // when Limit is SIZE_MAX; nothing of the oversized block is appended.
            errno = EFBIG;
            return false;
        }
        Bytes.append(block, static_cast<std::size_t>(n));
    }
}

bool ReadFullyAt(int Fd, void* Buffer, std::size_t Size, std::int64_t Offset) {
    auto* out = static_cast<char*>(Buffer);
    while (Size > 0) {
        const ssize_t n = ::pread(Fd, out, Size, static_cast<off_t>(Offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte pread means the file ended before Size bytes arrived; errno 0 lets callers
        // tell that apart from a read error.
        if (n == 0)
            errno = 0;
        if (n <= 0)
            return false;
        out += n;
        Size -= static_cast<std::size_t>(n);
        Offset += n;
    }
    return true;
}

} // namespace platform
