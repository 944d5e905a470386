// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

/// What the kernel answered when asked to let Target share Source's storage.
struct TDedupeResult {
    std::int64_t Shared = 0; ///< bytes found equal and now shared (from offset 0 on)
    /// The kernel found bytes that differ: what follows them was left as it was.
    bool Differs = false;
    /// errno of a refused call: EOPNOTSUPP or EINVAL where the file system cannot share,
    /// EXDEV across file systems, EPERM, ETXTBSY (an active swap file), ...
    int Error = 0;
    bool Stopped = false; ///< Stop was raised between two pieces
};

/// Asks the kernel (FIDEDUPERANGE) to make the first Size bytes of Target share the storage
/// of the same bytes of Source, piece by piece in sizes every file system accepts. The
/// kernel locks both files, compares the bytes and shares only equal ones, so a file
/// changed meanwhile keeps its own bytes. Both descriptors may be read-only: the kernel lets
/// the owner of Target (or root) share it. Size 0 asks only whether the two could share.
TDedupeResult DedupeRange(int Source, int Target, std::int64_t Size,
                          const std::atomic<bool>* Stop = nullptr);

/// One piece of a file's data where it lies on the disk (FIEMAP).
struct TExtent {
    std::uint64_t Logical = 0;
    std::uint64_t Physical = 0;
    std::uint64_t Length = 0;
    bool Shared = false; ///< the file system says another file uses it too
    bool Inline = false; ///< no place of its own: nothing to share or free
};

/// The extents of the open file (the first Max of them), synced first so that delayed
/// allocation shows; nothing where the file system has no FIEMAP (tmpfs, FUSE, network file
/// systems).
std::optional<std::vector<TExtent>> ExtentsOf(int Fd, std::size_t Max = SIZE_MAX);

/// The bytes on the disk that Pieces (the extents of one or more files) use and Kept does
/// not: what sharing those files' storage with Kept's can free, each place counted once.
/// 0 when they already use Kept's extents (a second run) or are Kept's inode; data kept in
/// the file system's own records (inline) counts as nothing.
std::uint64_t BytesOutside(const std::vector<TExtent>& Pieces, const std::vector<TExtent>& Kept);

/// The space an unprivileged user may still write on the file system of Fd (statfs).
std::optional<std::uint64_t> AvailableBytes(int Fd);

/// Whether any process holds the file open for writing, asked by taking a read lease on
/// Fd (a read-only descriptor), which the kernel refuses while a writer exists; the lease,
/// when taken, is kept until ReleaseWriterCheck, so that no writer can open the file
/// meanwhile without waiting for it.
enum TWriterCheck {
    wcNoWriter, ///< the lease is held
    wcWriter,   ///< someone has the file open for writing
    wcUnknown,  ///< leases are not allowed here (another user's file, a file system without)
};
TWriterCheck HoldIfNoWriter(int Fd);
void ReleaseWriterCheck(int Fd);

} // namespace platform
