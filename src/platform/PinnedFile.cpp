// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PinnedFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Descriptors opened with O_PATH only mark a place in the tree and serve as the base of later *at
// calls. O_NOFOLLOW keeps a link at the last component from being followed.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// "." and ".." would let a path leave the folders it names; scanned paths never hold them.
bool HasDotComponent(std::string_view path) {
    // Splits on '/' and tests every part, and the empty parts that "//" leaves pass. For example,
    // "/a/../b" yields "", then "a", then "..", and returns true there.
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
    // Takes the descriptor even when it is -1, so a failed open passes through with its own errno.
    TUniqueFd folder(fd);
    struct stat st {};
    // When the object is a link or anything else that is not a folder, or fstat fails, the
    // descriptor is closed and ENOTDIR is set. A link standing where a folder was expected then
    // reports the same error as a file standing there.
    if (folder.Valid() && (::fstat(folder.Get(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        folder.Reset();
        errno = ENOTDIR;
    }
    return folder;
}

// Walks from "/" with one openat per component, and each step's descriptor replaces the one before
// it, which closes the parent. Scanning starts at index 1 to skip the leading slash, and `end >
// start` skips the empty parts that doubled or trailing slashes leave. For example, "/var/lib/"
// opens "var" and then "lib", then stops at index 9. The walk ends with an invalid descriptor at
// the first failure, and errno comes from openat or from CheckedFolder.
TUniqueFd OpenStepByStep(std::string_view path, bool create, mode_t mode) {
    TUniqueFd folder(CheckedFolder(::open("/", kFolderFlags)));
    std::size_t start = 1;
    while (folder.Valid() && start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            const std::string part(path.substr(start, end - start));
            // An EEXIST from mkdirat is accepted because the openat that follows, with O_NOFOLLOW,
            // and CheckedFolder still refuse a link or a file standing under that name.
            if (create && ::mkdirat(folder.Get(), part.c_str(), mode) != 0 && errno != EEXIST)
                return TUniqueFd();
            folder = CheckedFolder(::openat(folder.Get(), part.c_str(), kFolderFlags));
        }
        start = end + 1;
    }
    return folder;
}

// unsupported is set only for ENOSYS, which OpenNoLinks reports when openat2 is absent or refused,
// and for EPERM. It sends the caller to the step-by-step walk. Other errors, such as ELOOP for a
// link on the way, stay final answers.
TUniqueFd OpenWithOpenat2(std::string_view path, bool& unsupported) {
    const std::string text(path);
    // No O_NOFOLLOW is needed here because the RESOLVE_NO_SYMLINKS that OpenNoLinks adds refuses a
    // link anywhere, the last component included, with ELOOP.
    TUniqueFd fd = OpenNoLinks(AT_FDCWD, text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    unsupported = !fd.Valid() && (errno == ENOSYS || errno == EPERM);
    return fd;
}

bool SameTime(const struct timespec& A, const struct timespec& B) {
    return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

// Still the pinned file with the pinned content: any write moves the modification time.
bool Unwritten(const struct stat& Now, const struct stat& Pinned) {
    // The change time is left out because linking the file moves it. Callers that need the change
    // time compare st_ctim themselves.
    return S_ISREG(Now.st_mode) && IdentityOf(Now) == IdentityOf(Pinned) &&
           Now.st_size == Pinned.st_size && SameTime(Now.st_mtim, Pinned.st_mtim);
}

std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    // A failed or short getrandom replaces all six bytes with rand() values.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(::rand());
    std::string suffix;
    for (const unsigned char b : bytes)
        suffix += kLetters[b % (sizeof kLetters - 1)];
    return suffix;
}

// Links the file open at Fd into Folder under a free name; the name, or empty with errno.
std::string LinkUnderFreeName(int Fd, int Folder, std::string_view TempPrefix) {
    // At most 16 names are tried. Only EEXIST moves on to a fresh name, and any other error
    // returns at once with an empty name.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = std::string(TempPrefix) + RandomSuffix();
        // AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH on older kernels; the descriptor's entry in
        // /proc links the same file without it.
        if (::linkat(Fd, "", Folder, name.c_str(), AT_EMPTY_PATH) == 0)
            return name;
        // Only ENOENT or EPERM from the AT_EMPTY_PATH form leads to the /proc form. If that form
        // fails too, its errno decides whether another name is tried.
        if (errno == ENOENT || errno == EPERM) {
            char proc[64];
            std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", Fd);
            if (::linkat(AT_FDCWD, proc, Folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return name;
        }
        if (errno != EEXIST)
            return {};
    }
    // Reached only after 16 names were all taken.
    errno = EEXIST;
    return {};
}

// Removes Name from Folder when it still holds the file of identity Id.
void RemoveIfStill(int Folder, const std::string& Name, const TFileIdentity& Id) {
    struct stat st {};
    // The lookup does not follow a link, and the entry goes only when its device and inode still
    // match. A file that someone else put under the name stays, and the unlink result is not
    // checked.
    if (::fstatat(Folder, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(st) == Id)
        ::unlinkat(Folder, Name.c_str(), 0);
}

} // namespace

namespace {

// Calls openat2 through syscall(). Passing sizeof how tells the kernel which layout of open_how is
// used. The result is a descriptor, or -1 with errno.
long RawOpenat2(int At, const char* Path, int Flags, std::uint64_t Resolve) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(Flags);
    how.resolve = Resolve;
    return ::syscall(SYS_openat2, At, Path, &how, sizeof how);
}

// Asked once: whether openat2 answers at all. A kernel before 5.6 has none (ENOSYS), and a
// system-call filter that does not know it refuses it (EPERM), which the root folder, open to
// everyone, tells apart from a file's own EPERM.
bool Openat2Usable() {
    // The static lambda runs once per process, and C++ makes that initialisation thread-safe.
    // errno is put back so the probe leaves the caller's error untouched.
    static const bool usable = [] {
        const int saved = errno;
        const long fd = RawOpenat2(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd >= 0)
            ::close(static_cast<int>(fd));
        errno = saved;
        return fd >= 0;
    }();
    return usable;
}

} // namespace

TUniqueFd OpenNoLinks(int At, const char* Path, int Flags, std::uint64_t Resolve) {
    // After a failed probe every call answers ENOSYS without a system call.
    if (!Openat2Usable()) {
        errno = ENOSYS;
        return TUniqueFd();
    }
    // RESOLVE_NO_MAGICLINKS also refuses /proc-style descriptor links, and the caller's Resolve
    // bits add to both limits.
    return TUniqueFd(static_cast<int>(
        RawOpenat2(At, Path, Flags, RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | Resolve)));
}

TFileIdentity IdentityOf(const struct stat& St) {
    return {static_cast<std::uint64_t>(St.st_dev), static_cast<std::uint64_t>(St.st_ino)};
}

// For example, "/a/b.txt" gives "/a/" and "b.txt", "/a/" gives "/a/" and an empty name, and
// "b.txt" gives an empty folder.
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
    // Any answer from openat2, a descriptor or a real error, is final. Only an openat2 that is
    // absent or refused leads to the component walk.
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
    // A relative path leaves the folder empty and a trailing slash leaves the name empty, and both
    // fail with EINVAL.
    if (folder.empty() || name.empty()) {
        pinned.Failure = peSystem;
        pinned.Error = EINVAL;
        return pinned;
    }
    pinned.Folder = OpenFolderNoFollow(folder);
    if (!pinned.Folder.Valid()) {
        pinned.Error = errno;
        // ENOENT maps to peGone. ELOOP from openat2 or ENOTDIR from the walk means something on
        // the way is no longer a folder, so it maps to peReplaced.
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
    // On these failures Folder, Name and Stat stay filled, but Ok() is false.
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
        // A failed pin that recorded no errno still reports EINVAL.
        errno = File.Error ? File.Error : EINVAL;
        return TUniqueFd();
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO that was put under the name. The fstat that
    // follows compares the opened object's device and inode with the pinned ones.
    TUniqueFd fd = OpenFileNoFollow(File.Folder.Get(), File.Name.c_str(), O_NONBLOCK);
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
    // The unlink happens only after the entry was seen to be the pinned file. The result is 0, or
    // the errno of the lookup or the unlink.
    if (IdentityOf(st) != IdentityOf(File.Stat))
        return ESTALE;
    return ::unlinkat(File.Folder.Get(), File.Name.c_str(), 0) == 0 ? 0 : errno;
}

// Unlike Unwritten, this also compares the change time, so a chmod or a new link counts as a
// change too.
bool SameState(const struct stat& A, const struct stat& B) {
    return IdentityOf(A) == IdentityOf(B) && A.st_size == B.st_size &&
           SameTime(A.st_mtim, B.st_mtim) && SameTime(A.st_ctim, B.st_ctim);
}

int RenameNoReplace(int FromFolder, const char* From, int ToFolder, const char* To) {
    if (::renameat2(FromFolder, From, ToFolder, To, RENAME_NOREPLACE) == 0)
        return 0;
    // Only EINVAL or ENOSYS, which mean RENAME_NOREPLACE is unsupported, lead to the fallback.
    // EEXIST and all other errors go back to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st {};
    // Any entry found under To, a dangling link included, counts as taken.
    if (::fstatat(ToFolder, To, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(FromFolder, From, ToFolder, To) == 0 ? 0 : errno;
}

int MoveAsidePinned(const TPinnedFile& File, std::string_view TempPrefix, TPinnedFile& Moved,
                    std::string_view TempSuffix) {
    if (!File.Ok())
        return File.Error ? File.Error : EINVAL;
    const int folder = File.Folder.Get();
    struct stat st {};
    if (::fstatat(folder, File.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    // Requires the full pinned state, change time included, before anything is renamed.
    if (!S_ISREG(st.st_mode) || !SameState(st, File.Stat))
        return ESTALE;
    std::string temp;
    int error = EEXIST;
    // Retries only while the chosen name is taken, up to 16 names.
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        temp = std::string(TempPrefix) + RandomSuffix() + std::string(TempSuffix);
        error = RenameNoReplace(folder, File.Name.c_str(), folder, temp.c_str());
    }
    if (error != 0)
        return error;
    // The name may have been given to another file between the look and the rename: that one
    // goes back at once.
    if (::fstatat(folder, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    // The change time is not compared here because the rename itself moves it.
    if (IdentityOf(st) != IdentityOf(File.Stat) || st.st_size != File.Stat.st_size ||
        !SameTime(st.st_mtim, File.Stat.st_mtim)) {
        // The result is ignored, and the caller gets ESTALE either way.
        RenameNoReplace(folder, temp.c_str(), folder, File.Name.c_str());
        return ESTALE;
    }
    // The duplicate gives Moved its own folder descriptor, which outlives File's.
    Moved.Folder = TUniqueFd(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!Moved.Folder.Valid()) {
        error = errno;
        RenameNoReplace(folder, temp.c_str(), folder, File.Name.c_str());
        return error;
    }
    // Failure and Error are reset because Moved may hold an earlier result.
    Moved.Name = temp;
    Moved.Stat = st;
    Moved.Failure = peNone;
    Moved.Error = 0;
    return 0;
}

int PutBackPinned(const TPinnedFile& Moved, const std::string& Name) {
    // Only checks that Moved was filled. No identity check is made before the rename.
    if (!Moved.Folder.Valid() || Moved.Name.empty())
        return EINVAL;
    return RenameNoReplace(Moved.Folder.Get(), Moved.Name.c_str(), Moved.Folder.Get(),
                           Name.c_str());
}

int ReplaceWithLink(const TPinnedFile& Kept, const TPinnedFile& Copy, std::string_view TempPrefix) {
    if (!Kept.Ok() || !Copy.Ok())
        return EINVAL;
    // A hard link cannot cross file systems, so EXDEV is returned before anything changes.
    if (Kept.Stat.st_dev != Copy.Stat.st_dev)
        return EXDEV;
    // The same identity means both names already hold one file.
    if (IdentityOf(Kept.Stat) == IdentityOf(Copy.Stat))
        return EINVAL;
    // The O_PATH descriptor serves only as the source of linkat. With O_NOFOLLOW, a link under
    // Kept's name is opened as the link itself, and Unwritten then rejects it as not regular.
    const TUniqueFd kept(
        ::openat(Kept.Folder.Get(), Kept.Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!kept.Valid())
        return errno;
    struct stat st {};
    if (::fstat(kept.Get(), &st) != 0)
        return errno;
    // The change time is still comparable here because nothing has been linked yet.
    if (!Unwritten(st, Kept.Stat) || !SameTime(st.st_ctim, Kept.Stat.st_ctim))
        return ESTALE;
    const int folder = Copy.Folder.Get();
    const std::string temp = LinkUnderFreeName(kept.Get(), folder, TempPrefix);
    // An empty name means LinkUnderFreeName left its errno.
    if (temp.empty())
        return errno;
    const TFileIdentity keptId = IdentityOf(Kept.Stat);
    // What was linked must be the kept file, still unwritten (the link itself moves only the
    // change time).
    if (::fstatat(folder, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !Unwritten(st, Kept.Stat)) {
        RemoveIfStill(folder, temp, keptId);
        return ESTALE;
    }
    // The exchange moves the copy's change time, so an in-place rewrite with its modification
    // time put back is caught here, just before it, or not at all.
    if (::fstatat(folder, Copy.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || !SameState(st, Copy.Stat)) {
        RemoveIfStill(folder, temp, keptId);
        return ESTALE;
    }
    // RENAME_EXCHANGE swaps both entries atomically: Copy's name now holds the kept file, and temp
    // holds whatever Copy's name held.
    if (::renameat2(folder, temp.c_str(), folder, Copy.Name.c_str(), RENAME_EXCHANGE) == 0) {
        // The temporary name now holds what Copy's name held: it goes only if that was the
        // pinned copy, unwritten since it was checked.
        if (::fstatat(folder, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            Unwritten(st, Copy.Stat))
            return ::unlinkat(folder, temp.c_str(), 0) == 0 ? 0 : errno;
        // Swapping back gives Copy's name its old file again. The temp name is then removed only
        // when it still holds the kept file.
        if (::renameat2(folder, temp.c_str(), folder, Copy.Name.c_str(), RENAME_EXCHANGE) == 0)
            RemoveIfStill(folder, temp, keptId);
        return ESTALE;
    }
    const int exchangeError = errno;
    // EINVAL, ENOSYS and EOPNOTSUPP mean the file system cannot exchange names, so the plain
    // rename path follows. Any other error is returned after the temp link is cleaned up.
    if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != EOPNOTSUPP) {
        RemoveIfStill(folder, temp, keptId);
        return exchangeError;
    }
    const int found =
        ::fstatat(folder, Copy.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    if (found != 0 || !Unwritten(st, Copy.Stat) || !SameTime(st.st_ctim, Copy.Stat.st_ctim)) {
        RemoveIfStill(folder, temp, keptId);
        // A vanished copy reports ENOENT, and every other mismatch reports ESTALE.
        return found == ENOENT ? ENOENT : ESTALE;
    }
    // renameat replaces Copy's name atomically, and the former copy loses that link.
    if (::renameat(folder, temp.c_str(), folder, Copy.Name.c_str()) != 0) {
        const int error = errno;
        RemoveIfStill(folder, temp, keptId);
        return error;
    }
    return 0;
}

namespace {

// Starts true, and the first EPERM caused by O_NOATIME turns it off for the whole process. Relaxed
// order suffices for a lone flag that guards no other data.
std::atomic<bool> gNoAtime{true};

int WithoutRefusedNoAtime(int Flags) {
    // For example, O_NOFOLLOW | O_NOATIME with the flag off becomes O_NOFOLLOW.
    return gNoAtime.load(std::memory_order_relaxed) ? Flags : Flags & ~O_NOATIME;
}

TUniqueFd OpenWholePath(const char* Path, int Flags) {
    for (;;) {
        const int flags = WithoutRefusedNoAtime(Flags);
        TUniqueFd fd = OpenNoLinks(AT_FDCWD, Path, flags);
        if (fd.Valid())
            return fd;
        // The next pass computes flags without O_NOATIME, so this retry happens at most once per
        // call.
        if (errno == EPERM && (flags & O_NOATIME)) {
            gNoAtime.store(false, std::memory_order_relaxed);
            continue;
        }
        // A file's own EPERM: the caller's way through the folder gives the answer itself.
        if (errno == EPERM)
            errno = ENOSYS;
        return fd;
    }
}

} // namespace

TUniqueFd OpenFileNoFollow(int Folder, const char* Name, int Flags) {
    // Every open is close-on-exec and refuses a link at the last component, whatever the caller
    // passed.
    Flags |= O_RDONLY | O_CLOEXEC | O_NOFOLLOW;
    if (Folder == AT_FDCWD)
        return OpenWholePath(Name, Flags);
    const int flags = WithoutRefusedNoAtime(Flags);
    const int fd = ::openat(Folder, Name, flags);
    // Only an EPERM on a call that asked for O_NOATIME is retried without it.
    if (fd >= 0 || errno != EPERM || !(flags & O_NOATIME))
        return TUniqueFd(fd);
    gNoAtime.store(false, std::memory_order_relaxed);
    return TUniqueFd(::openat(Folder, Name, flags & ~O_NOATIME));
}

} // namespace platform
