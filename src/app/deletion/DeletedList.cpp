// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/DeletedList.h"

#include "platform/PinnedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The record's name must reach the disk before the first deletion does.
bool SyncFolderOf(const std::string& Path) {
    const auto folder = platform::SplitFolderName(Path).first;
    const TUniqueFd fd(::open(std::string(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.Valid() && ::fsync(fd.Get()) == 0;
}

} // namespace

std::string TDeletedList::PathFor(const std::string& ArchiveFile) {
    return ArchiveFile + ".deleted";
}

bool TDeletedList::Create(const std::string& ArchiveFile) {
    const std::string path = PathFor(ArchiveFile);
    // A record left beside an archive of the same name belonged to an archive that is gone.
    FFd = TUniqueFd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!FFd.Valid() || ::fsync(FFd.Get()) != 0 || !SyncFolderOf(path)) {
        FError = errno;
        FFd.Reset();
        return false;
    }
    FError = 0;
    return true;
}

bool TDeletedList::Append(const std::string& Path) {
    if (!FFd.Valid()) {
        FError = FError ? FError : EBADF;
        return false;
    }
    // One write per entry, so a crash leaves at most the last entry without its NUL, and
    // Load drops such a piece.
    std::string entry = Path;
    entry.push_back('\0');
    if (!platform::WriteAll(FFd.Get(), entry) || ::fdatasync(FFd.Get()) != 0) {
        FError = errno;
        return false;
    }
    return true;
}

bool TDeletedList::Close() {
    if (!FFd.Valid())
        return FError == 0;
    const bool synced = ::fsync(FFd.Get()) == 0;
    if (!synced)
        FError = errno;
    FFd.Reset();
    return synced && FError == 0;
}

std::optional<std::unordered_set<std::string>> TDeletedList::Load(const std::string& ArchiveFile) {
    const TUniqueFd fd(
        ::open(PathFor(ArchiveFile).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid() && errno == ENOENT)
        return std::nullopt;
    // A record that exists but cannot be read names nothing: restoring everything could
    // bring back files the run never deleted, over their newer content.
    std::unordered_set<std::string> paths;
    if (!fd.Valid())
        return paths;
    std::string content;
    if (!platform::ReadAll(fd.Get(), content))
        return paths;
    std::size_t start = 0;
    for (std::size_t end; (end = content.find('\0', start)) != std::string::npos; start = end + 1)
        if (end > start)
            paths.emplace(content, start, end - start);
    return paths;
}
