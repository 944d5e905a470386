// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/FolderDeletion.h"

#include "app/deletion/ProtectedFolders.h"
#include "config/LangText.h"
#include "platform/LocalTime.h"
#include "platform/PinnedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

// What the scan recorded for one entry under a folder: its kind and identity, and for a file also
// its size and modification time. Seen marks an entry found again on the walk, so an entry left
// unseen has gone away.
struct TExpected {
    bool Folder = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    double Modified = 0;
    bool Seen = false;
};

// The localised message under [Message] Key, or Default, followed by ": " and the path.
std::string Said(const char* Key, const char* Default, const std::string& Path) {
    return GetLangText("Message", Key, Default) + ": " + Path;
}

// The names in the folder open at Fd, without "." and "..".
bool ListNames(int Fd, std::vector<std::string>& Names) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so the folder is
    // opened again through "." and the caller's Fd stays open.
    const int copy = ::openat(Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return false;
    }
    // readdir returns null both at the end and on an error. Only a changed errno tells the two
    // apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            Names.emplace_back(name);
    }
    const bool ok = errno == 0;
    ::closedir(dir);
    return ok;
}

} // namespace

// FRefusals and FAccepted hold one entry per row, indexed like Rows.
TFolderDeletion::TFolderDeletion(std::span<const TItemRow> Rows, const TFolderContents& Contents,
                                 TProtectedFolders& Protected)
    : FRows(Rows), FContents(Contents), FProtected(Protected), FRefusals(Rows.size()),
      FAccepted(Rows.size(), false) {}

// Skip must have an entry for every row. Each ticked, undeleted, unskipped row ends either refused
// with a reason or accepted with its files paired.
void TFolderDeletion::Prepare(const std::vector<bool>& Skip) {
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        const TItemRow& row = FRows[i];
        if (!row.Checked || row.Deleted || Skip[i])
            continue;
        const auto ticked = FContents.find(row.DupFile);
        // The kept folder: the first of the group neither ticked nor gone.
        const TFolderContent* kept = nullptr;
        // Rows without a contents entry are passed over, so the kept folder is the first other row
        // of the group that has one.
        for (std::size_t k = 0; k < FRows.size() && !kept; ++k)
            if (k != i && FRows[k].Group == row.Group && !FRows[k].Checked && !FRows[k].Deleted) {
                const auto found = FContents.find(FRows[k].DupFile);
                if (found != FContents.end())
                    kept = &found->second;
            }
        std::string& refusal = FRefusals[i];
        if (ticked == FContents.end() || !kept) {
            refusal = GetLangText("Message", "NoKeptFolder",
                                  "Its group keeps no folder with the same content");
            continue;
        }
        const TFolderContent& content = ticked->second;
        // A different file count is refused like a missing kept folder, because the files are
        // paired by position below.
        if (content.Files.size() != kept->Files.size()) {
            refusal = GetLangText("Message", "NoKeptFolder",
                                  "Its group keeps no folder with the same content");
            continue;
        }
        refusal = Unchanged(content);
        if (!refusal.empty())
            continue;
        FAccepted[i] = true;
        for (std::size_t f = 0; f < content.Files.size(); ++f) {
            // Each pair gets its own group, numbered by pair. For example, with two pairs already
            // added, FFileRows holds 4 rows, so the next pair is group 2. The kept file stays
            // unticked and the folder's file is ticked.
            const auto group = static_cast<std::uint32_t>(FFileRows.size() / 2);
            FFileRows.push_back({.DupFile = kept->Files[f], .Group = group});
            FFileRows.push_back({.DupFile = content.Files[f], .Group = group, .Checked = true});
            // FFolderOfFile runs parallel to FFileRows and maps each file row back to its folder
            // row.
            FFolderOfFile.push_back(i);
            FFolderOfFile.push_back(i);
        }
    }
}

// Returns an empty string when the folder on disk still matches the scan entry by entry, else the
// first difference found. Expected entries are keyed by full path: files by FileName(), subfolders
// by a path ending in '/'.
std::string TFolderDeletion::Unchanged(const TFolderContent& Content) const {
    std::unordered_map<std::string, TExpected> expected;
    for (const TDuplicateFile* file : Content.Files)
        expected[file->FileName()] = {false, file->Device(), file->Inode, file->FileSize,
                                      file->LastTime};
    for (const TSubFolder& folder : Content.Folders)
        expected[std::string(folder.Path)] = {true, folder.Device, folder.Inode};

    const std::string top(Content.Path);
    TUniqueFd fd = platform::OpenFolderNoFollow(top);
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0)
        return Said("FolderGone", "The folder is no longer where the scan found it", top);
    if (platform::IdentityOf(st) != platform::TFileIdentity{Content.Device, Content.Inode})
        return Said("FolderReplaced", "The folder is not the one the scan found", top);
    // In a protected folder, or itself one (also through a bind mount or a link).
    if (FProtected.IsProtected(fd.Get()))
        return Said("FolderProtected", "A protected folder is in it or holds it", top);

    struct TOpen {
        std::string Path; // ends with '/'
        TUniqueFd Fd;
    };
    std::vector<TOpen> stack;
    stack.push_back({top, std::move(fd)});
    // A depth-first walk through descriptors. Each subfolder is opened relative to its parent's
    // descriptor with O_NOFOLLOW, so a symbolic link put in a subfolder's place fails to open
    // instead of being followed.
    while (!stack.empty()) {
        TOpen at = std::move(stack.back());
        stack.pop_back();
        std::vector<std::string> names;
        if (!ListNames(at.Fd.Get(), names))
            return Said("FolderUnreadable", "The folder cannot be read", at.Path);
        for (const std::string& name : names) {
            struct stat entry {};
            if (::fstatat(at.Fd.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
                return Said("FolderChanged", "Something in the folder changed since the scan",
                            at.Path + name);
            const bool folder = S_ISDIR(entry.st_mode);
            // Folder paths get a trailing '/' so they match the subfolder keys.
            const std::string path = at.Path + name + (folder ? "/" : "");
            const auto found = expected.find(path);
            if (found == expected.end())
                return Said("FolderGrew", "Something appeared in the folder since the scan", path);
            TExpected& was = found->second;
            was.Seen = true;
            // A directory must be expected as a folder, and anything else must be a regular file
            // expected as a file. A symbolic link where a file was, for instance, counts as
            // replaced.
            const bool sameKind = folder ? was.Folder : (!was.Folder && S_ISREG(entry.st_mode));
            if (!sameKind ||
                platform::IdentityOf(entry) != platform::TFileIdentity{was.Device, was.Inode})
                return Said("FolderEntryReplaced",
                            "Something in the folder was replaced since the scan", path);
            // The modification time is converted to the same local date-time value the scan
            // stored, and the two are compared exactly.
            if (!folder && (entry.st_size != was.Size ||
                            platform::UnixToLocalDateTime(entry.st_mtim.tv_sec,
                                                          entry.st_mtim.tv_nsec) != was.Modified))
                return Said("FolderChanged", "Something in the folder changed since the scan",
                            path);
            if (!folder)
                continue;
            // The entry is opened and its identity checked again, since it could be swapped
            // between the fstatat and the openat.
            TUniqueFd below(::openat(at.Fd.Get(), name.c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened {};
            if (!below.Valid() || ::fstat(below.Get(), &opened) != 0 ||
                platform::IdentityOf(opened) != platform::TFileIdentity{was.Device, was.Inode})
                return Said("FolderEntryReplaced",
                            "Something in the folder was replaced since the scan", path);
            if (FProtected.IsProtected(below.Get()))
                return Said("FolderProtected", "A protected folder is in it or holds it", path);
            stack.push_back({path, std::move(below)});
        }
    }
    // Any expected entry the walk never met has disappeared since the scan.
    for (const auto& [path, was] : expected)
        if (!was.Seen)
            return Said("FolderShrank", "Something in the folder is gone since the scan", path);
    return {};
}

// Removed is indexed like FFileRows. Only the ticked files of Row count, and a row with no files
// yields true.
bool TFolderDeletion::AllFilesRemoved(std::size_t Row, const std::vector<bool>& Removed) const {
    for (std::size_t f = 0; f < FFileRows.size(); ++f)
        if (FFolderOfFile[f] == Row && FFileRows[f].Checked && !Removed[f])
            return false;
    return true;
}

// For each accepted row, lists its folder and those subfolders that hold no file at any depth, by
// marking every folder on the way up from each file.
std::vector<std::string> TFolderDeletion::FoldersWithoutFiles() const {
    std::vector<std::string> empty;
    for (std::size_t row = 0; row < FRows.size(); ++row) {
        if (!FAccepted[row])
            continue;
        const TFolderContent& content = FContents.at(FRows[row].DupFile);
        const std::string top(content.Path);
        std::unordered_set<std::string> holding;
        for (const TDuplicateFile* file : content.Files) {
            std::string folder = file->FileName();
            // Every folder from the file's own up to the row's folder holds a file.
            for (std::size_t slash = folder.rfind('/');
                 slash != std::string::npos && slash + 1 >= top.size();
                 slash = folder.rfind('/', slash - 1)) {
                folder.resize(slash + 1);
                // A folder already marked had its parents up to the row's folder marked with it,
                // so the climb stops there. Stopping at slash 0 also keeps slash - 1 from
                // wrapping. Example: with the row's folder "/a/" and the file "/a/b/c", the climb
                // marks "/a/b/" then "/a/", and stops at slash 0 because 1 < 3.
                if (!holding.insert(folder).second || slash == 0)
                    break;
            }
        }
        if (!holding.contains(top))
            empty.push_back(top);
        for (const TSubFolder& sub : content.Folders)
            if (!holding.contains(std::string(sub.Path)))
                empty.emplace_back(sub.Path);
    }
    return empty;
}

// Returns an empty string once every folder of the row is removed, else the reason at the first
// folder that could not go. The files are expected to be gone already.
std::string TFolderDeletion::RemoveFolders(std::size_t Row) const {
    const TFolderContent& content = FContents.at(FRows[Row].DupFile);
    std::vector<TSubFolder> folders = content.Folders;
    // Deepest first, the folder itself last.
    std::sort(folders.begin(), folders.end(), [](const TSubFolder& a, const TSubFolder& b) {
        // A subfolder's path is longer than its parent's, so sorting by length removes children
        // before their parents.
        return a.Path.size() > b.Path.size();
    });
    folders.push_back({content.Path, content.Device, content.Inode});
    for (const TSubFolder& folder : folders) {
        std::string_view path = folder.Path;
        // Folder paths end with '/'. Dropping it lets SplitFolderName yield the parent and the
        // bare name.
        path.remove_suffix(1);
        const auto [parent, name] = platform::SplitFolderName(path);
        const TUniqueFd parentFd = platform::OpenFolderNoFollow(parent);
        const std::string bare(name);
        struct stat st {};
        // The name must still hold a directory with the scanned identity before it is removed
        // through its parent's descriptor.
        if (!parentFd.Valid() ||
            ::fstatat(parentFd.Get(), bare.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode) ||
            platform::IdentityOf(st) != platform::TFileIdentity{folder.Device, folder.Inode})
            return Said("FolderEntryReplaced",
                        "Something in the folder was replaced since the scan",
                        std::string(folder.Path));
        // Only an empty folder goes: whatever appeared meanwhile keeps it.
        if (::unlinkat(parentFd.Get(), bare.c_str(), AT_REMOVEDIR) != 0) {
            // Removing a non-empty directory may fail with either ENOTEMPTY or EEXIST, so both
            // mean something appeared.
            if (errno == ENOTEMPTY || errno == EEXIST)
                return Said("FolderGrew", "Something appeared in the folder since the scan",
                            std::string(folder.Path));
            // Any other failure is reported with the system's text for errno.
            return std::string(folder.Path) + ": " + std::strerror(errno);
        }
    }
    return {};
}
