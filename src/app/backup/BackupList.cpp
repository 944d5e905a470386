// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup/BackupList.h"

#include "config/TextFormat.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <dirent.h>
#include <iterator>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

std::int64_t CountEntries(const std::string& path) {
    int error = 0;
    // Returns -1 when the file cannot be opened as a ZIP; read-only, so zip_discard is enough to
    // close it.
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return -1;
    // The count covers every entry, folder entries included.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    zip_discard(archive);
    return count;
}

// Linux lists a folder in no useful order; by date, as the names sort on Windows.
void SortByDate(std::vector<TBackupInfo>& list) {
    std::stable_sort(list.begin(), list.end(), [](const TBackupInfo& a, const TBackupInfo& b) {
        // Equal dates are ordered by name, so merged lists from several folders come out the same
        // each time.
        return a.DateTime != b.DateTime ? a.DateTime < b.DateTime : a.Name < b.Name;
    });
}

} // namespace

bool ParseBackupName(const std::string& Name, const std::string& DecimalSeparator,
                     double& DateTime) {
    constexpr std::size_t kPrefix = 3, kSuffix = 4;
    // The name needs at least one character between "TRK" and ".bak": "TRK45000,5.bak" with
    // separator "," yields 45000.5.
    if (Name.size() <= kPrefix + kSuffix || Name[0] == '.' || !Name.starts_with("TRK") ||
        !Name.ends_with(".bak"))
        return false;
    const std::string middle = Name.substr(kPrefix, Name.size() - kPrefix - kSuffix);
    return ParseSeparatedNumber(middle, DecimalSeparator, DateTime);
}

std::vector<TBackupInfo> ListBackups(const std::string& Folder,
                                     const std::string& DecimalSeparator) {
    std::vector<TBackupInfo> list;
    std::string folder = Folder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    // The deleter closes the directory on every return path.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return list;
    while (const dirent* entry = ::readdir(dir.get())) {
        TBackupInfo info;
        info.Name = entry->d_name;
        info.Path = folder + info.Name;
        struct stat st {};
        // "." and ".." fail the name test. stat follows links, so a link to a regular file with an
        // archive's name is listed.
        if (!ParseBackupName(info.Name, DecimalSeparator, info.DateTime) ||
            ::stat(info.Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        info.Size = st.st_size;
        info.Entries = CountEntries(info.Path);
        list.push_back(std::move(info));
    }
    SortByDate(list);
    return list;
}

std::vector<TBackupInfo> ListBackups(const std::vector<std::string>& Folders,
                                     const std::string& DecimalSeparator) {
    std::vector<TBackupInfo> list;
    // Folders are told apart by device and inode, so one folder reached by a link or a second
    // spelling is read once.
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const std::string& folder : Folders) {
        struct stat st {};
        if (folder.empty() || ::stat(folder.c_str(), &st) != 0 ||
            !seen.emplace(st.st_dev, st.st_ino).second)
            continue;
        std::vector<TBackupInfo> more = ListBackups(folder, DecimalSeparator);
        std::move(more.begin(), more.end(), std::back_inserter(list));
    }
    SortByDate(list);
    return list;
}

bool DeleteFileNative(const std::string& Path) {
    struct stat st {};
    // A missing path already meets the goal, so ENOENT counts as success.
    if (::lstat(Path.c_str(), &st) != 0)
        return errno == ENOENT;
    // lstat means a link is removed itself, never its target; a directory is refused.
    return !S_ISDIR(st.st_mode) && ::unlink(Path.c_str()) == 0;
}
