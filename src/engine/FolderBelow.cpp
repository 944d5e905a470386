// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderBelow.h"

#include "platform/PinnedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <unistd.h>

namespace {

// Opens a folder for listing; O_NOFOLLOW together with O_DIRECTORY makes a link as the last part
// fail instead of being followed.
constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
// A handle used only to reach the next part, never for reading.
constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens relative one part at a time, each under the previous handle, so no part can be a link. For
// "a/b", "a" is opened with the step flags and then "b" with the listing flags. Empty, "." or ".."
// parts, as in "a//b" or a trailing slash, fail with EINVAL.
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
        // folder keeps the current handle alive while the next part is opened under it.
        at = folder.Get();
        start = slash + 1;
    }
}

} // namespace

TUniqueFd OpenFolderBelow(int root, std::string_view relative, bool stepwise) {
    // An absolute path would make openat ignore root, so it fails with EINVAL whichever way of
    // opening is chosen.
    if (!relative.empty() && relative.front() == '/') {
        errno = EINVAL;
        return TUniqueFd();
    }
    if (!stepwise) {
        // Empty relative text opens root itself.
        const std::string path = relative.empty() ? std::string(".") : std::string(relative);
        TUniqueFd folder = platform::OpenNoLinks(root, path.c_str(), kListFlags, RESOLVE_BENEATH);
        // ENOSYS: no openat2 here. EPERM may be the folder's own answer, which the walk
        // step by step gives again.
        if (folder.Valid() || (errno != ENOSYS && errno != EPERM))
            return folder;
    }
    return OpenStepwise(root, relative);
}
