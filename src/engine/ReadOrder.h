// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/// Where files lie on their disks. The real one asks the file system (FIEMAP) and sysfs;
/// tests give fixed answers.
class TExtentSource {
public:
    virtual ~TExtentSource() = default;
    /// Whether device is a rotating disk, where seeks cost and one read stream is best.
    virtual bool Rotational(std::uint64_t device) = 0;
    /// The physical offset of the file's first extent; nullopt when the file system does
    /// not tell (or the file is gone). folderFd is the file's folder, open. Called from
    /// several threads.
    virtual std::optional<std::uint64_t> FirstExtent(int folderFd, const TDuplicateFile& file) = 0;
};

/// FIEMAP on a descriptor opened without following links; sysfs's queue/rotational of the
/// device (of the whole disk for a partition), remembered per device.
class TFiemapExtentSource final : public TExtentSource {
public:
    bool Rotational(std::uint64_t device) override;
    std::optional<std::uint64_t> FirstExtent(int folderFd, const TDuplicateFile& file) override;

private:
    std::mutex FLock;
    std::map<std::uint64_t, bool> FRotational;
};

/// The order in which to read files: on rotating disks by device and first extent (files
/// whose extent is unknown follow, by inode), elsewhere as given (folder by folder, which
/// spares path lookups). extents holds each file's first extent, or nullopt. Indexes of
/// 32 bits: the order of every candidate is held while they are read.
std::vector<std::uint32_t> DiskOrder(const std::vector<TDuplicateFile*>& files,
                                     const std::vector<std::optional<std::uint64_t>>& extents,
                                     TExtentSource& source);
