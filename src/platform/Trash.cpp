// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Trash.h"

#include "platform/FileSystems.h"
#include "platform/KnownFolders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Which mount a file is on. Kernels before 5.8 give no mount ID; the device then stands in,
// which cannot tell a bind mount from its source.
struct TMountOf {
    dev_t Device = 0;
    std::uint64_t MountId = 0;
    bool HasMountId = false;
};

bool MountAt(int folder, const char* name, int flags, TMountOf& mount) {
    struct statx stx {};
    if (::statx(folder, name, flags | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_MNT_ID, &stx) != 0)
        return false;
    mount.Device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    mount.HasMountId = (stx.stx_mask & STATX_MNT_ID) != 0;
    mount.MountId = stx.stx_mnt_id;
    return true;
}

bool MountOfFolder(int folder, TMountOf& mount) {
    return MountAt(folder, "", AT_EMPTY_PATH, mount);
}

bool SameMount(const TMountOf& a, const TMountOf& b) {
    if (a.HasMountId && b.HasMountId)
        return a.MountId == b.MountId;
    return a.Device == b.Device;
}

struct TTrashFolder {
    std::string Folder; ///< the trash folder, holding files/ and info/
    std::string TopDir; ///< empty for the home trash, whose entries carry absolute paths
    TUniqueFd Files;
    TUniqueFd Info;
    int Error = ENOTDIR; ///< why no trash was found, when Folder is empty
};

// Opens the folder Name inside Parent, creating it when missing, for this user alone; fails
// unless it is a real folder (not a link) that this user owns. The trash standard insists on
// the link and owner checks: a trash planted by someone else would receive our files.
TUniqueFd OwnFolder(int parent, const char* name, int& error) {
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
        error = errno;
        return {};
    }
    TUniqueFd folder(::openat(parent, name, kFolderFlags));
    struct stat st {};
    if (!folder.Valid() || ::fstat(folder.Get(), &st) != 0) {
        error = errno;
        return {};
    }
    if (st.st_uid != ::getuid()) {
        error = EPERM;
        return {};
    }
    return folder;
}

bool PrepareTrash(int parent, const std::string& name, const std::string& path,
                  TTrashFolder& trash) {
    const TUniqueFd folder = OwnFolder(parent, name.c_str(), trash.Error);
    if (!folder.Valid())
        return false;
    trash.Files = OwnFolder(folder.Get(), "files", trash.Error);
    trash.Info = trash.Files.Valid() ? OwnFolder(folder.Get(), "info", trash.Error) : TUniqueFd();
    if (!trash.Info.Valid()) {
        trash.Files.Reset();
        return false;
    }
    trash.Folder = path;
    return true;
}

bool MakeFolders(const std::string& path, int& error) {
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    return true;
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The nearest folder at or above Path that exists: a folder still to be made lands on its
// mount.
std::string NearestExisting(const std::string& path) {
    std::string folder = path;
    struct stat st {};
    while (folder != "/" && ::stat(folder.c_str(), &st) != 0)
        folder = ParentOf(folder);
    return folder;
}

// Without mount IDs: the highest folder above Folder on the same device.
std::string TopDirByDevice(const std::string& folder, dev_t device) {
    std::string top = folder;
    while (top != "/") {
        const std::string parent = ParentOf(top);
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top;
}

// The top folder of the mount holding the file: its mount point, which for a bind mount is
// where the bind mount is, not where its source is mounted.
std::string TopDirOf(const TMountOf& mount, const std::string& folder) {
    if (mount.HasMountId) {
        for (const TMountEntry& entry : ParseMountInfo(ReadMountInfo()))
            if (entry.Id == mount.MountId)
                return entry.Point;
    }
    return TopDirByDevice(folder, mount.Device);
}

TTrashFolder TopDirTrash(const std::string& topDir, const TMountOf& mount) {
    TTrashFolder trash;
    trash.TopDir = topDir;
    const TUniqueFd top = OpenFolderNoFollow(topDir);
    TMountOf topMount;
    if (!top.Valid() || !MountOfFolder(top.Get(), topMount)) {
        trash.Error = errno;
        return trash;
    }
    // Another mount on top of the mount point hides the file's own top folder.
    if (!SameMount(topMount, mount)) {
        trash.Error = EXDEV;
        return trash;
    }
    const std::string base = topDir == "/" ? std::string() : topDir;
    const std::string uid = std::to_string(::getuid());
    const TUniqueFd shared(::openat(top.Get(), ".Trash", kFolderFlags));
    struct stat st {};
    if (shared.Valid() && ::fstat(shared.Get(), &st) == 0 && (st.st_mode & S_ISVTX) &&
        PrepareTrash(shared.Get(), uid, base + "/.Trash/" + uid, trash))
        return trash;
    PrepareTrash(top.Get(), ".Trash-" + uid, base + "/.Trash-" + uid, trash);
    return trash;
}

TTrashFolder ChooseTrash(const std::string& folder, const TMountOf& mount) {
    TTrashFolder trash;
    const std::string dataHome = DataHome();
    if (dataHome.empty() || dataHome[0] != '/') {
        trash.Error = ENOENT;
        return trash;
    }
    TMountOf homeMount;
    const std::string existing = NearestExisting(dataHome);
    if (!MountAt(AT_FDCWD, existing.c_str(), 0, homeMount)) {
        trash.Error = errno;
        return trash;
    }
    if (!SameMount(homeMount, mount))
        return TopDirTrash(TopDirOf(mount, folder), mount);
    // The data folder must exist before the trash inside it; a fresh account has none. The
    // user may have placed it behind links; the trash inside is opened without following any.
    if (!MakeFolders(dataHome, trash.Error))
        return trash;
    char real[PATH_MAX];
    if (!::realpath(dataHome.c_str(), real)) {
        trash.Error = errno;
        return trash;
    }
    const TUniqueFd home = OpenFolderNoFollow(real);
    if (!home.Valid()) {
        trash.Error = errno;
        return trash;
    }
    PrepareTrash(home.Get(), "Trash", HomeTrashFolder(), trash);
    return trash;
}

std::string DeletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string InfoText(const std::string& originalPath) {
    return "[Trash Info]\nPath=" + TrashPathEncode(originalPath) +
           "\nDeletionDate=" + DeletionDate() + "\n";
}

// Cuts a name so that the ".trashinfo" beside it still fits NAME_MAX, without splitting a
// UTF-8 sequence.
std::string FittingName(const std::string& name, std::size_t room) {
    if (name.size() <= room)
        return name;
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

std::string Candidate(const std::string& name, int attempt) {
    const std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
    const std::size_t room = NAME_MAX - kInfoSuffix.size() - suffix.size();
    return FittingName(name, room) + suffix;
}

bool StillPinned(int folder, const char* name, const struct stat& pinned) {
    struct stat st {};
    return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           IdentityOf(st) == IdentityOf(pinned);
}

// Creates info/<entry>.trashinfo under the first free entry name, then renames the file to
// files/<entry>. The O_EXCL open is what makes the entry ours when two programs trash files
// of the same name at once.
void ClaimAndMove(const TTrashFolder& trash, const TPinnedFile& file, const std::string& text,
                  TTrashResult& result) {
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string entry = Candidate(file.Name, attempt);
        const std::string infoName = entry + std::string(kInfoSuffix);
        TUniqueFd info(::openat(trash.Info.Get(), infoName.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info.Valid() && errno == EEXIST)
            continue;
        if (!info.Valid()) {
            result.Failure = tfNoTrashOnMount;
            result.Error = errno;
            return;
        }
        const bool written = WriteAll(info.Get(), text);
        const int writeError = errno;
        const bool closed = info.Reset();
        const auto dropInfo = [&] { ::unlinkat(trash.Info.Get(), infoName.c_str(), 0); };
        if (!written || !closed) {
            dropInfo();
            result.Failure = tfNoTrashOnMount;
            result.Error = written ? errno : writeError;
            return;
        }
        struct stat now {};
        if (::fstatat(file.Folder.Get(), file.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameState(now, file.Stat)) {
            dropInfo();
            result.Failure = tfFileChanged;
            result.Error = ESTALE;
            return;
        }
        const int error =
            RenameNoReplace(file.Folder.Get(), file.Name.c_str(), trash.Files.Get(), entry.c_str());
        if (error == EEXIST) {
            // A stray file without info holds that entry: leave it and try the next.
            dropInfo();
            continue;
        }
        if (error != 0) {
            dropInfo();
            result.Failure = error == EXDEV ? tfNoTrashOnMount : tfFailed;
            result.Error = error;
            return;
        }
        result.InfoFile = trash.Folder + "/info/" + infoName;
        result.TrashedFile = trash.Folder + "/files/" + entry;
        // The name may have been swapped in the moment between the check and the rename: put
        // what came in back. Should its name be taken again, it stays in the trash with its
        // info, where it can be restored, and the result says where.
        if (!StillPinned(trash.Files.Get(), entry.c_str(), file.Stat)) {
            result.Failure = tfFileChanged;
            result.Error = ESTALE;
            if (RenameNoReplace(trash.Files.Get(), entry.c_str(), file.Folder.Get(),
                                file.Name.c_str()) == 0) {
                dropInfo();
                result.InfoFile.clear();
                result.TrashedFile.clear();
            }
            return;
        }
        result.Trashed.Folder = TUniqueFd(::fcntl(trash.Files.Get(), F_DUPFD_CLOEXEC, 0));
        result.InfoFolder = TUniqueFd(::fcntl(trash.Info.Get(), F_DUPFD_CLOEXEC, 0));
        result.Trashed.Name = entry;
        result.InfoName = infoName;
        if (!result.Trashed.Folder.Valid() || !result.InfoFolder.Valid() ||
            ::fstatat(trash.Files.Get(), entry.c_str(), &result.Trashed.Stat,
                      AT_SYMLINK_NOFOLLOW) != 0) {
            result.Trashed.Failure = peSystem;
            result.Trashed.Error = errno;
        }
        result.Ok = true;
        return;
    }
    result.Failure = tfFailed;
    result.Error = EEXIST;
}

std::string OriginalPath(const TTrashFolder& trash, const std::string& full) {
    if (trash.TopDir.empty() || trash.TopDir == "/")
        return trash.TopDir.empty() ? full : full.substr(1);
    // Trashes under a top folder hold paths relative to it, so that the disk can be mounted
    // elsewhere and its trash still restores; a path outside it stays absolute.
    if (full.size() > trash.TopDir.size() &&
        full.compare(0, trash.TopDir.size(), trash.TopDir) == 0 && full[trash.TopDir.size()] == '/')
        return full.substr(trash.TopDir.size() + 1);
    return full;
}

} // namespace

int TakeBackFromTrash(const TTrashResult& Result, const TPinnedFile& Original) {
    if (!Result.Ok || !Result.Trashed.Folder.Valid() || !Original.Folder.Valid())
        return EINVAL;
    const int error = RenameNoReplace(Result.Trashed.Folder.Get(), Result.Trashed.Name.c_str(),
                                      Original.Folder.Get(), Original.Name.c_str());
    if (error == 0 && Result.InfoFolder.Valid())
        ::unlinkat(Result.InfoFolder.Get(), Result.InfoName.c_str(), 0);
    return error;
}

std::string TrashPathEncode(std::string_view Path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Path.size());
    for (const char c : Path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

std::string HomeTrashFolder() {
    return DataHome() + "/Trash";
}

TTrashResult MoveToTrash(const TPinnedFile& File, const std::string& Path) {
    TTrashResult result;
    if (!File.Ok()) {
        result.Failure =
            File.Failure == peReplaced || File.Failure == peNotRegular ? tfFileChanged : tfFailed;
        result.Error = File.Error ? File.Error : EINVAL;
        return result;
    }
    if (Path.empty() || Path[0] != '/' || !File.Folder.Valid() || File.Name.empty()) {
        result.Failure = tfFailed;
        result.Error = EINVAL;
        return result;
    }
    TMountOf mount;
    if (!MountAt(File.Folder.Get(), File.Name.c_str(), AT_SYMLINK_NOFOLLOW, mount)) {
        result.Failure = tfFailed;
        result.Error = errno;
        return result;
    }
    const std::string folder(SplitFolderName(Path).first);
    const TTrashFolder trash =
        ChooseTrash(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder, mount);
    if (trash.Folder.empty()) {
        result.Failure = tfNoTrashOnMount;
        result.Error = trash.Error;
        return result;
    }
    // The trash folder may be a mount of its own.
    TMountOf trashMount;
    if (!MountOfFolder(trash.Files.Get(), trashMount) || !SameMount(trashMount, mount)) {
        result.Failure = tfNoTrashOnMount;
        result.Error = EXDEV;
        return result;
    }
    ClaimAndMove(trash, File, InfoText(OriginalPath(trash, Path)), result);
    return result;
}

TTrashResult MoveToTrash(const std::string& Path) {
    TTrashResult result;
    result.Failure = tfFailed;
    if (Path.empty() || Path[0] != '/' || Path.back() == '/') {
        result.Error = EINVAL;
        return result;
    }
    // A file, a link or a folder as it stands; the folders above it as their links lead.
    char real[PATH_MAX];
    if (!::realpath(ParentOf(Path).c_str(), real)) {
        result.Error = errno;
        return result;
    }
    const std::string folder = real;
    TPinnedFile file;
    file.Name = Path.substr(Path.rfind('/') + 1);
    file.Folder = OpenFolderNoFollow(folder);
    if (!file.Folder.Valid() ||
        ::fstatat(file.Folder.Get(), file.Name.c_str(), &file.Stat, AT_SYMLINK_NOFOLLOW) != 0) {
        result.Error = errno;
        return result;
    }
    return MoveToTrash(file, (folder == "/" ? std::string() : folder) + "/" + file.Name);
}

} // namespace platform
