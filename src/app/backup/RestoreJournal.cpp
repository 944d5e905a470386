// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup/RestoreJournal.h"

#include "app/deletion/TemporaryNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

TRestoreJournal::TRestoreJournal(std::string ConfigFolder)
    : TRestoreJournal(std::move(ConfigFolder), RestoreJournalName(::getpid())) {}

TRestoreJournal::TRestoreJournal(std::string ConfigFolder, const std::string& FileName) {
    if (ConfigFolder.empty())
        return;
    if (ConfigFolder.back() != '/')
        ConfigFolder += '/';
    FFileName = ConfigFolder + FileName;
}

TRestoreJournal::~TRestoreJournal() {
    if (FFd.Valid()) {
        FFd.Reset();
        ::unlink(FFileName.c_str());
    }
}

// Not synced: what the journal guards against is a killed process, and its writes survive
// that in the page cache; after a power cut the temporaries' own names are as uncertain.
bool TRestoreJournal::Add(const std::string& Folder) {
    if (FFileName.empty() || FFolders.contains(Folder))
        return true;
    if (!FFd.Valid()) {
        FFd = TUniqueFd(::open(FFileName.c_str(),
                               O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!FFd.Valid())
            return false;
    }
    std::string line = Folder;
    line += '\0';
    if (!platform::WriteAll(FFd.Get(), line))
        return false;
    FFolders.insert(Folder);
    return true;
}

std::vector<std::string> TRestoreJournal::Load(int FolderFd, const std::string& Name) {
    std::vector<std::string> folders;
    TUniqueFd fd(::openat(FolderFd, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return folders;
    std::string text;
    // What came before a read error is used all the same.
    platform::ReadAll(fd.Get(), text);
    // A last path without its NUL was cut off by the kill: it is not trusted.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        if (end > start)
            folders.push_back(text.substr(start, end - start));
    return folders;
}
