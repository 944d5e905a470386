#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// True for the kernel's pseudo and virtual file systems (proc, sysfs, cgroup, debugfs,
/// autofs, ...), which a search never enters. fsType is statfs's f_type.
bool IsPseudoFileSystem(long fsType);

/// Folders a search never enters besides the configured exclusions: /proc, /sys, /dev,
/// /run, /boot and /etc, without trailing '/'.
const std::vector<std::string>& FixedSystemFolders();

/// The fixed exclusions appended to every search's excluded folders, in the order the
/// search expects: the system folder, the program-files folder (both with a trailing
/// '/'), an empty entry (never a 32-bit process on a 64-bit system) and the common
/// application-data folder as it comes.
std::vector<std::string> FixedExcludedFolders();

/// True for a trash folder: a path holding "$RECYCLE.BIN", a component ".Trash" or
/// ".Trash-<digits>", or the home trash $XDG_DATA_HOME/Trash. Case-sensitive.
bool IsTrashFolder(std::string_view path, std::string_view homeTrash);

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
/// then in path order: no bind mount of a sub-tree or file, nothing at or under a folder
/// the search never enters, only folders.
std::vector<TMountPoint> LocalDiskMountPoints();

/// Parses /proc/self/mountinfo text; removable(dev) tells whether a block device is
/// removable. Leaves out what LocalDiskMountPoints does except the check that a mount point
/// is a folder, which needs the live system. Split out so that tests can feed their own
/// table.
std::vector<TMountPoint> ParseLocalDiskMounts(const std::string& mountinfo,
                                              bool (*removable)(const std::string& device));

} // namespace platform
