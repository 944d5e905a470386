// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSystems.h"

#include "platform/Trash.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace platform {

bool IsPseudoFileSystem(long fsType) {
    // Magic numbers from linux/magic.h.
    static const std::set<unsigned long> pseudo = {
        0x9fa0,     // proc
        0x62656572, // sysfs
        0x1cd1,     // devpts
        0x27e0eb,   // cgroup
        0x63677270, // cgroup2
        0x64626720, // debugfs
        0x74726163, // tracefs
        0x73636673, // securityfs
        0x6165676c, // pstore
        0xcafe4a11, // bpf
        0x62656570, // configfs
        0x65735543, // fusectl
        0x958458f6, // hugetlbfs
        0x19800202, // mqueue
        0x42494e4d, // binfmt_misc
        0x0187,     // autofs: entering it may mount a network share and hang
        0xf97cff8c, // selinuxfs
        0xde5e81e4, // efivarfs
        0x6e736673, // nsfs
        0x67596969, // rpc_pipefs
        0x6e667364, // nfsd
        0x53464846, // wslfs
        0x50495045, // pipefs
        0x534f434b, // sockfs
    };
    return pseudo.count(static_cast<unsigned long>(fsType)) != 0;
}

namespace {

// Nothing below these is searched either, so no mount point under them is offered.
const std::vector<std::string>& SystemFolders() {
    static const std::vector<std::string> folders = {"/proc", "/sys",  "/dev",
                                                     "/run",  "/boot", "/etc"};
    return folders;
}

} // namespace

std::vector<std::string> NeverSearchedFolders() {
    std::vector<std::string> folders = {"/usr", "/opt", "/var/lib"};
    folders.insert(folders.end(), SystemFolders().begin(), SystemFolders().end());
    folders.push_back(HomeTrashFolder());
    return folders;
}

namespace {

bool IsTrashComponent(std::string_view c) {
    if (c == ".Trash")
        return true;
    if (c.size() <= 7 || c.substr(0, 7) != ".Trash-")
        return false;
    return std::all_of(c.begin() + 7, c.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

std::string Unescape(const std::string& s) {
    // mountinfo writes blanks and a few others as \ooo.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string oct = s.substr(i + 1, 3);
            if (std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

bool IsDiskFileSystem(const std::string& type) {
    static const std::set<std::string> disk = {"ext2",  "ext3", "ext4",     "xfs",      "btrfs",
                                               "f2fs",  "zfs",  "vfat",     "exfat",    "ntfs",
                                               "ntfs3", "jfs",  "reiserfs", "bcachefs", "nilfs2"};
    return disk.count(type) != 0;
}

bool DeviceIsRemovable(const std::string& device) {
    // /dev/sdb1 -> /sys/class/block/sdb1/../removable is the disk's flag.
    const auto slash = device.rfind('/');
    if (device.compare(0, 5, "/dev/") != 0 || slash == std::string::npos)
        return false;
    const std::string name = device.substr(slash + 1);
    for (const std::string& candidate : {"/sys/class/block/" + name + "/removable",
                                         "/sys/class/block/" + name + "/../removable"}) {
        std::ifstream f(candidate);
        int flag = 0;
        if (f >> flag)
            return flag != 0;
    }
    return false;
}

} // namespace

bool IsTrashFolder(std::string_view path) {
    if (path.find("$RECYCLE.BIN") != std::string_view::npos)
        return true;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (IsTrashComponent(path.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<TMountEntry> ParseMountInfo(const std::string& mountinfo) {
    std::vector<TMountEntry> entries;
    std::istringstream in(mountinfo);
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mountpoint options [optional...] - type source superopts
        std::istringstream fields(line);
        std::string id, parent, devno, root, point, options, word;
        if (!(fields >> id >> parent >> devno >> root >> point >> options))
            continue;
        while (fields >> word && word != "-") {
        }
        TMountEntry entry;
        if (word != "-" || !(fields >> entry.Type >> entry.Source))
            continue;
        if (id.empty() ||
            !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        entry.Id = std::stoull(id);
        entry.Root = Unescape(root);
        entry.Point = Unescape(point);
        entry.Source = Unescape(entry.Source);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string ReadMountInfo() {
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

namespace {

bool AtOrUnder(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
            path[folder.size()] == '/');
}

// The mount points offered as locations: none the search never enters, and none below a
// system folder, where nothing of the user's lives.
bool SearchSkips(std::string_view point) {
    for (const std::string& folder : SystemFolders())
        if (AtOrUnder(point, folder))
            return true;
    for (const std::string& folder : NeverSearchedFolders())
        if (point == folder)
            return true;
    return false;
}

} // namespace

std::vector<TMountPoint> ParseLocalDiskMounts(const std::string& mountinfo,
                                              bool (*removable)(const std::string& device)) {
    std::vector<TMountPoint> mounts;
    std::set<std::string> seen;
    for (const TMountEntry& entry : ParseMountInfo(mountinfo)) {
        // A bind mount of a sub-tree shows files that the mount of the whole disk shows
        // already, and a bind-mounted file is no folder at all.
        if (entry.Root != "/" || entry.Point.empty() || entry.Point.front() != '/')
            continue;
        if (!IsDiskFileSystem(entry.Type) || entry.Source.compare(0, 5, "/dev/") != 0 ||
            removable(entry.Source) || SearchSkips(entry.Point))
            continue;
        std::string point = entry.Point;
        if (point.back() != '/')
            point += '/';
        if (seen.insert(point).second)
            mounts.push_back({point, entry.Source, entry.Type});
    }
    std::sort(mounts.begin(), mounts.end(),
              [](const TMountPoint& a, const TMountPoint& b) { return a.Path < b.Path; });
    return mounts; // "/" sorts first
}

std::vector<TMountPoint> LocalDiskMountPoints() {
    std::vector<TMountPoint> mounts = ParseLocalDiskMounts(ReadMountInfo(), &DeviceIsRemovable);
    // What the table calls a mount point may since have been replaced by a file or a link.
    std::erase_if(mounts, [](const TMountPoint& mount) {
        // Without its trailing '/', or lstat would follow a link.
        const std::string bare =
            mount.Path == "/" ? mount.Path : mount.Path.substr(0, mount.Path.size() - 1);
        struct stat st {};
        return ::lstat(bare.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
    });
    return mounts;
}

} // namespace platform
