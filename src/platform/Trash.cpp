#include "platform/Trash.h"

#include "platform/KnownFolders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";

struct TTrashFolder {
    std::string Folder;  ///< the trash folder, holding files/ and info/
    std::string TopDir;  ///< empty for the home trash, whose entries carry absolute paths
    int Error = ENOTDIR; ///< why no trash was found, when Folder is empty
};

// Creates the folder when missing, for this user alone; true when it is a real folder (not a
// link) that this user owns afterwards. The trash standard insists on the link and owner
// checks: a trash planted by someone else would receive our files.
bool OwnFolder(const std::string& folder, int& error) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        error = EPERM;
        return false;
    }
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

bool PrepareTrash(const std::string& folder, int& error) {
    return OwnFolder(folder, error) && OwnFolder(folder + "/files", error) &&
           OwnFolder(folder + "/info", error);
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The highest folder above Folder on the same device: the mount point, as far as a
// rename can tell (bind mounts of one device share a trash, which rename allows).
std::string TopDirOf(const std::string& folder, dev_t device) {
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

TTrashFolder TopDirTrash(const std::string& topDir) {
    TTrashFolder trash;
    trash.TopDir = topDir;
    const std::string base = topDir == "/" ? std::string() : topDir;
    const std::string uid = std::to_string(::getuid());
    struct stat st {};
    const std::string shared = base + "/.Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) &&
        PrepareTrash(shared + "/" + uid, trash.Error)) {
        trash.Folder = shared + "/" + uid;
        return trash;
    }
    const std::string own = base + "/.Trash-" + uid;
    if (PrepareTrash(own, trash.Error))
        trash.Folder = own;
    return trash;
}

TTrashFolder ChooseTrash(const std::string& folder, dev_t device) {
    TTrashFolder trash;
    const std::string dataHome = DataHome();
    if (dataHome.empty() || dataHome[0] != '/') {
        trash.Error = ENOENT;
        return trash;
    }
    // The data folder must exist before the trash inside it; a fresh account has none.
    if (!MakeFolders(dataHome, trash.Error))
        return trash;
    struct stat st {};
    if (::stat(dataHome.c_str(), &st) != 0) {
        trash.Error = errno;
        return trash;
    }
    if (st.st_dev != device)
        return TopDirTrash(TopDirOf(folder, device));
    trash.Folder = dataHome + "/Trash";
    if (!PrepareTrash(trash.Folder, trash.Error))
        trash.Folder.clear();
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

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Creates info/<name>.trashinfo under the first free name; the O_EXCL open is what makes the
// name ours when two programs trash files of the same name at once.
bool ClaimInfoFile(const std::string& trash, const std::string& name, const std::string& text,
                   TTrashResult& result) {
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string entry = Candidate(name, attempt);
        const std::string info = trash + "/info/" + entry + std::string(kInfoSuffix);
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            result.Error = errno;
            return false;
        }
        const bool written = WriteAll(fd, text);
        const int error = errno;
        ::close(fd);
        struct stat st {};
        const std::string file = trash + "/files/" + entry;
        if (!written || ::lstat(file.c_str(), &st) == 0) {
            // A stray file without info holds that name: leave it and try the next.
            ::unlink(info.c_str());
            if (!written) {
                result.Error = error;
                return false;
            }
            continue;
        }
        result.InfoFile = info;
        result.TrashedFile = file;
        return true;
    }
    result.Error = EEXIST;
    return false;
}

std::string RealFolder(const std::string& path, int& error) {
    char resolved[PATH_MAX];
    if (!::realpath(ParentOf(path).c_str(), resolved)) {
        error = errno;
        return {};
    }
    return resolved;
}

std::string OriginalPath(const TTrashFolder& trash, const std::string& folder,
                         const std::string& name) {
    const std::string full = (folder == "/" ? std::string() : folder) + "/" + name;
    if (trash.TopDir.empty())
        return full;
    // Trashes under a top folder hold paths relative to it, so that the disk can be mounted
    // elsewhere and its trash still restores.
    return trash.TopDir == "/" ? full.substr(1) : full.substr(trash.TopDir.size() + 1);
}

} // namespace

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

TTrashResult MoveToTrash(const std::string& Path) {
    TTrashResult result;
    struct stat st {};
    if (Path.empty() || Path[0] != '/' || Path.back() == '/') {
        result.Error = EINVAL;
        return result;
    }
    if (::lstat(Path.c_str(), &st) != 0) {
        result.Error = errno;
        return result;
    }
    const std::string folder = RealFolder(Path, result.Error);
    if (folder.empty())
        return result;
    const std::string name = Path.substr(Path.rfind('/') + 1);
    const TTrashFolder trash = ChooseTrash(folder, st.st_dev);
    if (trash.Folder.empty()) {
        result.Error = trash.Error;
        return result;
    }
    if (!ClaimInfoFile(trash.Folder, name, InfoText(OriginalPath(trash, folder, name)), result))
        return result;
    if (::rename(Path.c_str(), result.TrashedFile.c_str()) != 0) {
        result.Error = errno;
        ::unlink(result.InfoFile.c_str());
        result.InfoFile.clear();
        result.TrashedFile.clear();
        return result;
    }
    result.Ok = true;
    return result;
}

} // namespace platform
