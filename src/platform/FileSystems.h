// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// True for the kernel's pseudo and virtual file systems (proc, sysfs, cgroup, debugfs,
/// autofs, ...), which a search never enters. fsType is statfs's f_type.
bool IsPseudoFileSystem(long fsType);

/// The folders a search never enters, whatever it is asked: the system folders /proc, /sys,
/// /dev, /run, /boot and /etc, the program folders /usr and /opt, the application data in
/// /var/lib and the user's home trash; without trailing '/'. A folder is one of them when
/// its path, less one trailing '/', equals an entry, as with the folders a user excludes: a
/// location chosen inside one is still searched. Other trash folders: IsTrashFolder.
std::vector<std::string> NeverSearchedFolders();

/// True for a trash folder found by its name: a path holding "$RECYCLE.BIN", a component
/// ".Trash" or ".Trash-<digits>". Case-sensitive. The home trash, which may have any path,
/// is among NeverSearchedFolders.
bool IsTrashFolder(std::string_view path);

struct TMountPoint {
    std::string Path;   ///< ends with '/'
    std::string Device; ///< e.g. /dev/sda1
    std::string Type;   ///< e.g. ext4
};

/// One line of /proc/self/mountinfo, escapes decoded.
struct TMountEntry {
    std::uint64_t Id = 0; ///< the mount ID, as statx reports it with STATX_MNT_ID
    std::string Root;     ///< the folder of the file system seen here: "/" unless a bind mount
                          ///< of a sub-tree or of a single file
    std::string Point;    ///< where it is mounted, no trailing '/' except for "/" itself
    std::string Type;     ///< e.g. ext4
    std::string Source;   ///< e.g. /dev/sda1
};

/// The lines of mountinfo text that parse, in their order; others are skipped.
std::vector<TMountEntry> ParseMountInfo(const std::string& mountinfo);

/// The text of /proc/self/mountinfo; empty when it cannot be read.
std::string ReadMountInfo();

/// Mount points of local, non-removable disk file systems that a search enters, "/" first,
/// then in path order: no bind mount of a sub-tree or file, nothing that is one of
/// NeverSearchedFolders or lies under a system folder, only folders.
std::vector<TMountPoint> LocalDiskMountPoints();

/// Parses /proc/self/mountinfo text; removable(dev) tells whether a block device is
/// removable. Leaves out what LocalDiskMountPoints does except the check that a mount point
/// is a folder, which needs the live system. Split out so that tests can feed their own
/// table.
std::vector<TMountPoint> ParseLocalDiskMounts(const std::string& mountinfo,
                                              bool (*removable)(const std::string& device));

} // namespace platform
