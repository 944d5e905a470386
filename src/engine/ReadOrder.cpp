// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ReadOrder.h"

#include "platform/PinnedFile.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

bool ReadRotational(std::uint64_t device) {
    const std::string base =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    // A virtual disk calls itself rotational by default, yet the host decides where its
    // blocks are: measured on one, extent order cost a cold whole-tree scan 70 % more time
    // than folder order, and twice as much warm.
    std::error_code error;
    const std::string real = std::filesystem::canonical(base, error).string();
    if (!error && real.find("/virtio") != std::string::npos)
        return false;
    // A partition has no queue of its own: its disk, the folder above, has.
    for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
        std::ifstream in(base + queue);
        int value = 0;
        if (in >> value)
            return value == 1;
    }
    return false; // no block device behind it (tmpfs, network, device mapper): no seeks known
}

} // namespace

bool TFiemapExtentSource::Rotational(std::uint64_t device) {
    std::lock_guard lock(FLock);
    const auto [at, added] = FRotational.try_emplace(device, false);
    if (added)
        at->second = ReadRotational(device);
    return at->second;
}

std::optional<std::uint64_t> TFiemapExtentSource::FirstExtent(int folderFd,
                                                              const TDuplicateFile& file) {
    const TUniqueFd fd(
        openat(folderFd, file.Name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (!fd.Valid() || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_ino != file.Inode || st.st_dev != file.Device())
        return std::nullopt;
    // The header and room for the one extent asked for.
    alignas(fiemap) unsigned char buffer[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(buffer);
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = 1;
    // No FIEMAP_FLAG_SYNC: data not yet written has no place on disk worth a flush.
    if (ioctl(fd.Get(), FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0 ||
        (map->fm_extents[0].fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC)))
        return std::nullopt;
    return map->fm_extents[0].fe_physical;
}

std::vector<std::uint32_t> DiskOrder(const std::vector<TDuplicateFile*>& files,
                                     const std::vector<std::optional<std::uint64_t>>& extents,
                                     TExtentSource& source) {
    std::vector<std::uint32_t> order(files.size());
    std::vector<char> rotational(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        order[i] = static_cast<std::uint32_t>(i);
        rotational[i] = source.Rotational(files[i]->Device()) ? 1 : 0;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (rotational[a] != rotational[b])
            return rotational[a] < rotational[b];
        const TDuplicateFile& fa = *files[a];
        const TDuplicateFile& fb = *files[b];
        if (!rotational[a])
            return std::less<const void*>()(fa.FolderKey(), fb.FolderKey());
        if (fa.Device() != fb.Device())
            return fa.Device() < fb.Device();
        const bool ka = extents[a].has_value(), kb = extents[b].has_value();
        if (ka != kb)
            return ka;
        if (ka && *extents[a] != *extents[b])
            return *extents[a] < *extents[b];
        return fa.Inode < fb.Inode;
    });
    return order;
}
