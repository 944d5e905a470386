// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/StaleTemporaries.h"

#include "app/backup/RestoreJournal.h"
#include "app/deletion/TemporaryNames.h"
#include "platform/PinnedFile.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadComm(const std::string& path) {
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char text[64];
    const ssize_t n = fd.Valid() ? ::read(fd.Get(), text, sizeof text) : -1;
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// The names of a folder, read through a descriptor of its own (the caller's stays usable).
std::vector<std::string> NamesIn(int folderFd) {
    std::vector<std::string> names;
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), &::closedir);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get()))
        names.emplace_back(entry->d_name);
    return names;
}

bool IsRegularFile(int folderFd, const std::string& name) {
    struct stat st {};
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// The configuration and backup folders are the user's choice and may be reached through a
// link like any folder the program is pointed at; only the names inside are never followed.
TUniqueFd OpenOwnFolder(const std::string& path) {
    if (path.empty())
        return TUniqueFd();
    return TUniqueFd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

TStaleTemporaries::TStaleTemporaries(std::string ConfigFolder, std::string BackupFolder)
    : FConfigFolder(std::move(ConfigFolder)), FBackupFolder(std::move(BackupFolder)) {}

bool TStaleTemporaries::OwnerIsDead(pid_t Pid) {
    if (Pid <= 0)
        return false;
    if (Pid == ::getpid())
        return false;
    if (::kill(Pid, 0) != 0 && errno == ESRCH)
        return true;
    // A live process of that ID writes our temporaries only if it is this program.
    const std::string self = ReadComm("/proc/self/comm");
    const std::string other = ReadComm("/proc/" + std::to_string(Pid) + "/comm");
    return other.empty() || self.empty() || other != self;
}

bool TStaleTemporaries::Dead(pid_t Pid) {
    const auto known = FDead.find(Pid);
    if (known != FDead.end())
        return known->second;
    return FDead[Pid] = OwnerIsDead(Pid);
}

std::size_t TStaleTemporaries::Run() {
    std::size_t removed = CleanJournals();
    const TUniqueFd backup = OpenOwnFolder(FBackupFolder);
    if (backup.Valid())
        removed += CleanFolder(backup.Get(), &BackupTempOwner);
    return removed;
}

std::size_t TStaleTemporaries::CleanFolder(int FolderFd, TOwnerOf OwnerOf) {
    std::size_t removed = 0;
    for (const std::string& name : NamesIn(FolderFd)) {
        const pid_t owner = OwnerOf(name);
        if (owner && Dead(owner) && IsRegularFile(FolderFd, name) &&
            ::unlinkat(FolderFd, name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

std::size_t TStaleTemporaries::CleanJournals() {
    std::size_t removed = 0;
    const TUniqueFd config = OpenOwnFolder(FConfigFolder);
    if (!config.Valid())
        return removed;
    for (const std::string& journal : NamesIn(config.Get())) {
        const pid_t restorer = RestoreJournalOwner(journal);
        const pid_t deleter = DeleteJournalOwner(journal);
        const pid_t owner = restorer ? restorer : deleter;
        if (!owner || !Dead(owner) || !IsRegularFile(config.Get(), journal))
            continue;
        // The run opened these folders without following links; so does the clean-up.
        for (const std::string& folder : TRestoreJournal::Load(config.Get(), journal)) {
            const TUniqueFd fd = platform::OpenFolderNoFollow(folder);
            if (!fd.Valid())
                continue;
            removed +=
                restorer ? CleanFolder(fd.Get(), &RestoreTempOwner) : PutBackMovedAside(fd.Get());
        }
        ::unlinkat(config.Get(), journal.c_str(), 0);
    }
    return removed;
}

std::size_t TStaleTemporaries::PutBackMovedAside(int FolderFd) {
    std::size_t restored = 0;
    for (const std::string& name : NamesIn(FolderFd)) {
        std::string_view original;
        const pid_t owner = DeleteTempOwner(name, original);
        if (!owner || !Dead(owner) || !IsRegularFile(FolderFd, name))
            continue;
        // Whether the run had proved it could go or not, keeping it loses nothing; a name that
        // was taken since leaves the file where it is, still whole.
        const std::string target(original);
        if (::renameat2(FolderFd, name.c_str(), FolderFd, target.c_str(), RENAME_NOREPLACE) == 0)
            ++restored;
    }
    return restored;
}
