// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/deletion/DeleteGuard.h"
#include "app/deletion/DeleteOptions.h"
#include "app/deletion/RemovalAttempt.h"
#include "app/results/ItemRow.h"
#include "platform/PinnedFile.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

/// The sharing step of a deletion run, for a checked file that passed its checks: the file
/// keeps its name, owner, mode and times, and the kernel lets it use the storage of a kept
/// copy of its group wherever the bytes are equal (copy-on-write: a later write to either
/// gives it storage of its own again). Nothing is deleted, and the kernel compares the bytes
/// itself under its locks, so a file changed since the scan is refused ("content differs")
/// and never damaged. A file that already uses the kept copy's storage is left alone.
///
/// It also notes the free space of each file system before its first share there, for the
/// space actually given back at the end (SpaceFreed).
class TStorageSharing final {
public:
    TStorageSharing(TDeleteGuard& Guard, const TDeleteOptions& Options,
                    const std::atomic<bool>& Stop)
        : FGuard(Guard), FOptions(Options), FStop(Stop) {}

    TRemovalAttempt Share(std::span<const TItemRow> Rows, std::size_t Index,
                          const platform::TPinnedFile& File);

    /// One file system's free space gained since the first share on it.
    struct TFreed {
        std::string Folder; ///< the folder of the first file shared there
        std::int64_t Bytes = 0;
    };
    /// Syncs each file system shared on (Btrfs gives space back as its transaction commits)
    /// and measures it again.
    std::vector<TFreed> SpaceFreed();

    /// The bytes that sharing the ticked rows' storage with their groups' first kept copies
    /// would really free: nothing for files already using the kept copy's storage or on a
    /// file system that cannot share, each place on the disk counted once. Reads extent maps,
    /// so it is asked only where a share is at hand.
    static std::int64_t WouldFree(std::span<const TItemRow> Rows);

private:
    TRemovalAttempt ShareWith(const platform::TPinnedFile& Kept, const platform::TPinnedFile& File,
                              std::size_t Index, const std::string& Path);
    void NoteFileSystem(const platform::TPinnedFile& File, const std::string& Path);

    TDeleteGuard& FGuard;
    const TDeleteOptions& FOptions;
    const std::atomic<bool>& FStop;
    struct TFileSystem {
        std::string Folder;
        TUniqueFd Fd; ///< a folder on it, kept open to measure the same file system after
        std::uint64_t Before = 0;
    };
    std::map<std::uint64_t, TFileSystem> FFileSystems;
};
