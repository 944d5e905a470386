// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UniqueFd.h"

#include <cerrno>
#include <unistd.h>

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

bool TUniqueFd::Reset() {
    if (FFd < 0)
        return true;
    const int fd = Release();
    return ::close(fd) == 0;
}

namespace platform {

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

} // namespace platform
