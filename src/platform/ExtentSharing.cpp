// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ExtentSharing.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/statfs.h>

namespace platform {

namespace {

// Btrfs shares at most 16 MiB per call and other file systems cap lower or not at all;
// pieces of this size also let a stop take effect soon.
constexpr std::int64_t kDedupePiece = std::int64_t{16} << 20;

// Shares one piece at the same Offset in both files. The result is 0 or an errno. Done and Differs
// are written only when it returns 0.
int DedupeCall(int Source, int Target, std::int64_t Offset, std::int64_t Length, std::int64_t& Done,
               bool& Differs) {
    // The request ends in an array of per-target records. This buffer has room for exactly one
    // target and starts zeroed.
    alignas(file_dedupe_range) unsigned char
        space[sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info)] = {};
    auto* range = reinterpret_cast<file_dedupe_range*>(space);
    range->src_offset = static_cast<__u64>(Offset);
    range->src_length = static_cast<__u64>(Length);
    range->dest_count = 1;
    range->info[0].dest_fd = Target;
    range->info[0].dest_offset = static_cast<__u64>(Offset);
    int result = 0;
    // The call is retried when a signal interrupts it (EINTR), so a stray signal is not reported
    // as a refusal.
    do
        result = ::ioctl(Source, FIDEDUPERANGE, range);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return errno;
    // A negative per-target status is an errno, returned here as a positive value.
    if (range->info[0].status < 0)
        return -range->info[0].status;
    Differs = range->info[0].status == FILE_DEDUPE_RANGE_DIFFERS;
    Done = static_cast<std::int64_t>(range->info[0].bytes_deduped);
    return 0;
}

} // namespace

TDedupeResult DedupeRange(int Source, int Target, std::int64_t Size,
                          const std::atomic<bool>* Stop) {
    TDedupeResult result;
    std::int64_t done = 0;
    bool differs = false;
    // Size 0 or less makes one zero-length call, which only tests whether the pair can share.
    // Shared stays 0.
    if (Size <= 0) {
        result.Error = DedupeCall(Source, Target, 0, 0, done, differs);
        return result;
    }
    while (result.Shared < Size) {
        // Stop is checked before each piece, so a raised stop takes effect after at most one
        // piece.
        if (Stop && Stop->load()) {
            result.Stopped = true;
            break;
        }
        // Example: Size 40 MiB, with each call sharing all it was asked. The pieces are 16, 16 and
        // 8 MiB, at offsets 0, 16 and 32 MiB.
        const std::int64_t length = std::min(kDedupePiece, Size - result.Shared);
        result.Error = DedupeCall(Source, Target, result.Shared, length, done, differs);
        if (result.Error != 0)
            break;
        if (differs) {
            result.Differs = true;
            break;
        }
        // A kernel that shares less than asked says how much; one that says nothing would
        // leave the loop running on the same piece.
        if (done <= 0) {
            result.Error = EIO;
            break;
        }
        // The next piece starts where the kernel stopped, so a partial share is resumed, not
        // skipped.
        result.Shared += done;
    }
    return result;
}

std::optional<std::vector<TExtent>> ExtentsOf(int Fd, std::size_t Max) {
    // At most 256 extents are asked for per call, fewer when Max is smaller, and at least one. For
    // example, Max 10 gives batches of 10.
    const std::size_t kBatch = std::min<std::size_t>(256, std::max<std::size_t>(Max, 1));
    const std::size_t bytes = sizeof(fiemap) + kBatch * sizeof(fiemap_extent);
    std::unique_ptr<unsigned char[]> space(new unsigned char[bytes]);
    auto* map = reinterpret_cast<fiemap*>(space.get());
    std::vector<TExtent> extents;
    std::uint64_t start = 0;
    // The sync is asked for only on the first call; flags is cleared after it.
    __u32 flags = FIEMAP_FLAG_SYNC; // delayed writes have no place yet
    for (;;) {
        // The buffer is zeroed every round, since the kernel fills the extent count and records
        // anew.
        std::fill_n(space.get(), bytes, 0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_flags = flags;
        map->fm_extent_count = kBatch;
        if (::ioctl(Fd, FS_IOC_FIEMAP, map) != 0)
            return std::nullopt;
        flags = 0;
        // No extents from start onward means an empty file or no more data.
        if (map->fm_mapped_extents == 0)
            return extents;
        bool last = false;
        for (__u32 i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& e = map->fm_extents[i];
            TExtent extent;
            extent.Logical = e.fe_logical;
            extent.Physical = e.fe_physical;
            extent.Length = e.fe_length;
            extent.Shared = (e.fe_flags & FIEMAP_EXTENT_SHARED) != 0;
            extent.Inline = (e.fe_flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_NOT_ALIGNED |
                                           FIEMAP_EXTENT_DATA_TAIL)) != 0;
            extents.push_back(extent);
            last = last || (e.fe_flags & FIEMAP_EXTENT_LAST) != 0;
            // The next request begins right after the last extent returned.
            start = e.fe_logical + e.fe_length;
        }
        // The loop ends at an extent flagged last, at a batch shorter than asked, or once Max
        // extents are collected.
        if (last || map->fm_mapped_extents < kBatch || extents.size() >= Max)
            return extents;
    }
}

// Both lists become sorted, merged disk ranges. Index k into kept only moves forward, because
// pieces are sorted and disjoint too.
std::uint64_t BytesOutside(const std::vector<TExtent>& Pieces, const std::vector<TExtent>& Kept) {
    using TRange = std::pair<std::uint64_t, std::uint64_t>; // [first, end) on the disk
    auto ranges = [](const std::vector<TExtent>& Extents) {
        std::vector<TRange> list;
        for (const TExtent& e : Extents)
            if (!e.Inline && e.Length > 0)
                list.emplace_back(e.Physical, e.Physical + e.Length);
        std::sort(list.begin(), list.end());
        // Merged, so that a place used twice counts once.
        std::vector<TRange> merged;
        for (const TRange& r : list) {
            // Touching ranges merge as well: [0,4) and [4,8) become [0,8).
            if (!merged.empty() && r.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, r.second);
            else
                merged.push_back(r);
        }
        return merged;
    };
    const std::vector<TRange> pieces = ranges(Pieces);
    const std::vector<TRange> kept = ranges(Kept);
    std::uint64_t outside = 0;
    std::size_t k = 0;
    for (const TRange& piece : pieces) {
        std::uint64_t at = piece.first;
        while (k < kept.size() && kept[k].second <= at)
            ++k;
        // Example: piece [0,100) against kept [10,30) and [50,120). This adds 10, moves to 30,
        // adds 20, then moves to 120 and stops. Outside is 30.
        for (std::size_t j = k; j < kept.size() && kept[j].first < piece.second; ++j) {
            if (kept[j].first > at)
                outside += kept[j].first - at;
            at = std::max(at, kept[j].second);
            if (at >= piece.second)
                break;
        }
        // The part of the piece after the last kept range that overlaps it.
        if (at < piece.second)
            outside += piece.second - at;
    }
    return outside;
}

std::optional<std::uint64_t> AvailableBytes(int Fd) {
    struct statfs fs {};
    if (::fstatfs(Fd, &fs) != 0)
        return std::nullopt;
    // f_bavail counts blocks free to unprivileged users, in units of f_bsize. For example, 1000 ×
    // 4096 = 4,096,000 bytes.
    return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_bsize);
}

// F_SETSIG must come before the lease, so that the signal for a lease break is already SIGURG when
// the lease exists.
TWriterCheck HoldIfNoWriter(int Fd) {
    // Should a writer open the file while the lease is held, the kernel signals the holder;
    // SIGURG is ignored unless asked for, where the default SIGIO would end the program.
    if (::fcntl(Fd, F_SETSIG, SIGURG) != 0)
        return wcUnknown;
    if (::fcntl(Fd, F_SETLEASE, F_RDLCK) == 0)
        return wcNoWriter;
    // EAGAIN means the file is open for writing. Other errors, such as EACCES, leave the question
    // open.
    return errno == EAGAIN ? wcWriter : wcUnknown;
}

// Drops the lease; its result is ignored.
void ReleaseWriterCheck(int Fd) {
    ::fcntl(Fd, F_SETLEASE, F_UNLCK);
}

} // namespace platform
