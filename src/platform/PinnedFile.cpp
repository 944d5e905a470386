// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PinnedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// "." and ".." would let a path leave the folders it names; scanned paths never hold them.
bool HasDotComponent(std::string_view path) {
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// O_PATH with O_NOFOLLOW may hand back the link itself instead of failing.
TUniqueFd CheckedFolder(int fd) {
    TUniqueFd folder(fd);
    struct stat st {};
    if (folder.Valid() && (::fstat(folder.Get(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        folder.Reset();
        errno = ENOTDIR;
    }
    return folder;
}

TUniqueFd OpenStepByStep(std::string_view path, bool create, mode_t mode) {
    TUniqueFd folder(CheckedFolder(::open("/", kFolderFlags)));
    std::size_t start = 1;
    while (folder.Valid() && start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            const std::string part(path.substr(start, end - start));
            if (create && ::mkdirat(folder.Get(), part.c_str(), mode) != 0 && errno != EEXIST)
                return TUniqueFd();
            folder = CheckedFolder(::openat(folder.Get(), part.c_str(), kFolderFlags));
        }
        start = end + 1;
    }
    return folder;
}

TUniqueFd OpenWithOpenat2(std::string_view path, bool& unsupported) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const std::string text(path);
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, text.c_str(), &how, sizeof how);
    unsupported = fd < 0 && (errno == ENOSYS || errno == EPERM);
    return TUniqueFd(static_cast<int>(fd));
}

} // namespace

TFileIdentity IdentityOf(const struct stat& St) {
    return {static_cast<std::uint64_t>(St.st_dev), static_cast<std::uint64_t>(St.st_ino)};
}

std::pair<std::string_view, std::string_view> SplitFolderName(std::string_view Path) {
    const std::size_t slash = Path.rfind('/');
    if (slash == std::string_view::npos)
        return {{}, Path};
    return {Path.substr(0, slash + 1), Path.substr(slash + 1)};
}

TUniqueFd OpenFolderNoFollow(std::string_view Path) {
    if (Path.empty() || Path.front() != '/' || HasDotComponent(Path)) {
        errno = EINVAL;
        return TUniqueFd();
    }
    bool unsupported = false;
    TUniqueFd folder = OpenWithOpenat2(Path, unsupported);
    if (!unsupported)
        return folder;
    return OpenStepByStep(Path, false, 0);
}

TUniqueFd OpenFolderStepByStep(std::string_view Path) {
    if (Path.empty() || Path.front() != '/' || HasDotComponent(Path)) {
        errno = EINVAL;
        return TUniqueFd();
    }
    return OpenStepByStep(Path, false, 0);
}

TUniqueFd CreateFolderNoFollow(std::string_view Path, mode_t Mode) {
    if (Path.empty() || Path.front() != '/' || HasDotComponent(Path)) {
        errno = EINVAL;
        return TUniqueFd();
    }
    return OpenStepByStep(Path, true, Mode);
}

TPinnedFile PinFile(const std::string& Path, const TFileIdentity& Expected) {
    TPinnedFile pinned;
    const auto [folder, name] = SplitFolderName(Path);
    if (folder.empty() || name.empty()) {
        pinned.Failure = peSystem;
        pinned.Error = EINVAL;
        return pinned;
    }
    pinned.Folder = OpenFolderNoFollow(folder);
    if (!pinned.Folder.Valid()) {
        pinned.Error = errno;
        pinned.Failure = pinned.Error == ENOENT                               ? peGone
                         : (pinned.Error == ELOOP || pinned.Error == ENOTDIR) ? peReplaced
                                                                              : peSystem;
        return pinned;
    }
    pinned.Name = std::string(name);
    if (::fstatat(pinned.Folder.Get(), pinned.Name.c_str(), &pinned.Stat, AT_SYMLINK_NOFOLLOW) !=
        0) {
        pinned.Error = errno;
        pinned.Failure = pinned.Error == ENOENT ? peGone : peSystem;
        return pinned;
    }
    if (S_ISLNK(pinned.Stat.st_mode)) {
        pinned.Failure = peReplaced;
        pinned.Error = ELOOP;
    } else if (!S_ISREG(pinned.Stat.st_mode)) {
        pinned.Failure = peNotRegular;
        pinned.Error = EINVAL;
    } else if (Expected.Known() && IdentityOf(pinned.Stat) != Expected) {
        pinned.Failure = peReplaced;
        pinned.Error = ESTALE;
    }
    return pinned;
}

TUniqueFd OpenPinnedForRead(const TPinnedFile& File) {
    if (!File.Ok()) {
        errno = File.Error ? File.Error : EINVAL;
        return TUniqueFd();
    }
    TUniqueFd fd(::openat(File.Folder.Get(), File.Name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.Valid() && (::fstat(fd.Get(), &st) != 0 || IdentityOf(st) != IdentityOf(File.Stat))) {
        fd.Reset();
        errno = ESTALE;
    }
    return fd;
}

int UnlinkPinned(const TPinnedFile& File) {
    if (!File.Ok())
        return File.Error ? File.Error : EINVAL;
    struct stat st {};
    if (::fstatat(File.Folder.Get(), File.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (IdentityOf(st) != IdentityOf(File.Stat))
        return ESTALE;
    return ::unlinkat(File.Folder.Get(), File.Name.c_str(), 0) == 0 ? 0 : errno;
}

} // namespace platform
