// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// Why an entry of an archive was not restored.
enum TSkipReason {
    skNotAbsolute,  ///< its name is not an absolute path
    skParentRef,    ///< its name holds a ".." folder, which could lead anywhere
    skLink,         ///< it is a symbolic link
    skNoSpace,      ///< its size exceeds the free space of the target's file system
    skKeptExisting, ///< a different file stands at its path, and the user chose to skip
};

struct TSkippedEntry {
    std::string Name;
    TSkipReason Reason = skNotAbsolute;
};

/// What the restore of one archive did.
struct TRestoreReport {
    std::string Archive;
    /// The archive holds files and every one of them is back: only then may it be removed.
    bool Completed = false;
    /// Why the restore stopped, with the path concerned; empty when it did not fail.
    std::string Error;
    /// The file entries of the archive (folder entries do not count).
    std::size_t Entries = 0;
    /// Entries whose content is back: written to their path or beside it, or found there.
    std::size_t Restored = 0;
    /// Of those, the ones restored as "name (restored).ext" beside a different file.
    std::size_t RestoredBeside = 0;
    /// Entries left alone because the deletion that made the archive had not removed them.
    std::size_t NotDeleted = 0;
    std::vector<TSkippedEntry> Skipped;
};

/// The reason as shown to the user (translated).
std::string SkipReasonText(TSkipReason Reason);
