// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/ProtectedFolders.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the file system sees of a text: the part before a NUL byte.
std::string_view BeforeNul(std::string_view Text) {
    // find returns npos when there is no NUL, so min keeps the whole text.
    return Text.substr(0, std::min(Text.find('\0'), Text.size()));
}

// Compares whole components: Base "/a/b" takes "/a/b" and "/a/b/c" but not "/a/bc". The root is
// special-cased because the character after "/" in a path below it is not another '/'.
bool Below(const std::string& Path, const std::string& Base) {
    if (Base == "/")
        return Path.starts_with('/');
    return Path.starts_with(Base) && (Path.size() == Base.size() || Path[Base.size()] == '/');
}

} // namespace

// Splits on '/' and drops empty and "." parts. A ".." pops the previous part, vanishes at an
// absolute root, and is kept in a relative path with nothing to pop: "a/../../b" gives "../b" and
// "/../x" gives "/x".
std::string NormalPathLexically(std::string_view Path) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    // The <= lets a final empty part be read when the path ends in a slash; it is then dropped as
    // empty.
    while (at <= Path.size()) {
        std::size_t end = Path.find('/', at);
        if (end == std::string_view::npos)
            end = Path.size();
        const std::string_view part = Path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!Path.starts_with('/'))
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    const bool absolute = Path.starts_with('/');
    for (const std::string_view part : parts) {
        if (absolute || !out.empty())
            out += '/';
        out += part;
    }
    // Everything cancelled out: "/.." gives "/", and "a/.." gives ".".
    if (out.empty())
        out.assign(1, absolute ? '/' : '.');
    return out;
}

bool InProtectedFolder(std::string_view Path, const std::vector<std::string>& Folders) {
    if (Folders.empty())
        return false;
    const std::string path = NormalPathLexically(Path);
    for (const std::string& given : Folders) {
        const std::string_view folder = BeforeNul(given);
        // Relative folders are skipped, so they protect nothing.
        if (!folder.starts_with('/'))
            continue;
        if (Below(path, NormalPathLexically(folder)))
            return true;
    }
    return false;
}

// Each absolute folder adds its lexical text, its device and inode when stat succeeds, and its
// real path when realpath succeeds. A folder that does not exist still protects by text.
TProtectedFolders::TProtectedFolders(const std::vector<std::string>& Folders) {
    for (const std::string& given : Folders) {
        const std::string folder(BeforeNul(given));
        if (!folder.starts_with('/'))
            continue;
        FTexts.push_back(NormalPathLexically(folder));
        // Following links on purpose: a protected folder named through a link means the
        // folder the link leads to.
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0)
            FIdentities.push_back(platform::IdentityOf(st));
        char real[PATH_MAX];
        if (::realpath(folder.c_str(), real))
            FTexts.emplace_back(real);
    }
}

bool TProtectedFolders::ContainsByText(std::string_view Path) const {
    const std::string path = NormalPathLexically(BeforeNul(Path));
    return std::any_of(FTexts.begin(), FTexts.end(),
                       [&](const std::string& Base) { return Below(path, Base); });
}

bool TProtectedFolders::IsProtectedIdentity(const platform::TFileIdentity& Identity) const {
    return std::find(FIdentities.begin(), FIdentities.end(), Identity) != FIdentities.end();
}

// Walks up through ".." from the given folder, testing each level's identity. Any failed fstat or
// open answers true.
bool TProtectedFolders::IsProtected(int FolderFd) const {
    if (FIdentities.empty())
        return false;
    TUniqueFd owned;
    int at = FolderFd;
    struct stat st {};
    if (::fstat(at, &st) != 0)
        return true; // what cannot be looked at is not given away
    // Up to 4096 steps: no real tree is deeper, and a loop must end.
    for (int step = 0; step < 4096; ++step) {
        if (IsProtectedIdentity(platform::IdentityOf(st)))
            return true;
        TUniqueFd parent(::openat(at, "..", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat up {};
        if (!parent.Valid() || ::fstat(parent.Get(), &up) != 0)
            return true;
        if (up.st_dev == st.st_dev && up.st_ino == st.st_ino)
            return false; // the root: ".." of "/" is itself
        // owned keeps the parent descriptor open, so at stays valid for the next openat.
        owned = std::move(parent);
        at = owned.Get();
        st = up;
    }
    return true;
}

bool TProtectedFolders::Contains(std::string_view Path) {
    if (Empty())
        return false;
    // A path holding a NUL byte counts as protected outright.
    if (Path.find('\0') != std::string_view::npos || ContainsByText(Path))
        return true;
    if (FIdentities.empty())
        return false;
    // Answers are cached per containing folder, so many files in one folder cost one upward walk.
    const std::string folder(platform::SplitFolderName(Path).first);
    bool protectedFolder = false;
    if (const auto known = FFolderAnswers.find(folder); known != FFolderAnswers.end()) {
        protectedFolder = known->second;
    } else {
        const TUniqueFd fd = platform::OpenFolderNoFollow(folder);
        // A folder that cannot be opened holds nothing the run could remove.
        protectedFolder = fd.Valid() && IsProtected(fd.Get());
        FFolderAnswers.emplace(folder, protectedFolder);
    }
    // A protected name that is itself the file (or a mount of one).
    struct stat st {};
    const std::string path(Path);
    // This runs only when no folder in the chain matched. lstat compares a link with a protected
    // name as the link itself.
    if (!protectedFolder && ::lstat(path.c_str(), &st) == 0 &&
        IsProtectedIdentity(platform::IdentityOf(st)))
        return true;
    return protectedFolder;
}
