// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderBelow.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::atomic<bool> gOpenat2{true};

TUniqueFd OpenStepwise(int root, std::string_view relative) {
    if (relative.empty())
        return TUniqueFd(::openat(root, ".", kListFlags));
    TUniqueFd folder;
    int at = root;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string part(
            relative.substr(start, last ? std::string_view::npos : slash - start));
        if (part.empty() || part == "." || part == "..") {
            errno = EINVAL;
            return TUniqueFd();
        }
        // O_DIRECTORY with O_NOFOLLOW refuses a link even with O_PATH: ENOTDIR or ELOOP.
        TUniqueFd next(::openat(at, part.c_str(), last ? kListFlags : kStepFlags));
        if (!next.Valid() || last)
            return next;
        folder = std::move(next);
        at = folder.Get();
        start = slash + 1;
    }
}

} // namespace

TUniqueFd OpenFolderBelow(int root, std::string_view relative, bool stepwise) {
    if (!relative.empty() && relative.front() == '/') {
        errno = EINVAL;
        return TUniqueFd();
    }
    if (!stepwise && gOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(kListFlags);
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
        const std::string path = relative.empty() ? std::string(".") : std::string(relative);
        const long fd = ::syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return TUniqueFd(static_cast<int>(fd));
        // Missing, or refused by a system-call filter: remember ENOSYS only, since EPERM
        // may also be the folder's own answer.
        if (errno == ENOSYS)
            gOpenat2.store(false, std::memory_order_relaxed);
    }
    return OpenStepwise(root, relative);
}
