#include "platform/UniqueFd.h"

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
