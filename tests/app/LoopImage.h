// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

/// Makes a file system of Type ("btrfs", "xfs" with reflink, "ext4") in a sparse image file
/// at Image; false when the tool is missing or fails. 320 MiB: the least XFS accepts.
inline bool MakeImage(const std::string& Type, const std::string& Image) {
    if (std::system(("truncate -s 320M '" + Image + "'").c_str()) != 0)
        return false;
    std::string command;
    if (Type == "btrfs")
        command = "mkfs.btrfs -q -f '" + Image + "'";
    else if (Type == "xfs")
        command = "mkfs.xfs -q -f -m reflink=1 '" + Image + "'";
    else
        command = "mkfs." + Type + " -q -F '" + Image + "'";
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

/// In a private mount namespace only: mounts Image at Folder through a loop device, which
/// goes away with the namespace. False where loop devices are refused.
inline bool MountImage(const std::string& Image, const std::string& Folder) {
    return std::system(
               ("mount -o loop '" + Image + "' '" + Folder + "' >/dev/null 2>&1").c_str()) == 0;
}
