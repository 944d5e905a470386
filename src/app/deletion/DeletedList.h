// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UniqueFd.h"

#include <optional>
#include <string>
#include <unordered_set>

/// Which files of a backup archive the deletion run really removed, kept beside the archive
/// as "<archive>.deleted": each entry is a full path followed by a NUL byte (names may hold
/// any byte but NUL), appended and synced as each deletion succeeds. Restore brings back only
/// these files; an archive without the record predates it, and all its entries count.
class TDeletedList final {
public:
    /// "<ArchiveFile>.deleted".
    static std::string PathFor(const std::string& ArchiveFile);

    /// Creates the empty record before the first deletion; false with Error set on failure,
    /// in which case the run deletes nothing.
    bool Create(const std::string& ArchiveFile);
    /// Adds one deleted file; false with Error set when it could not be written.
    bool Append(const std::string& Path);
    /// Syncs and closes; false when the last writes failed.
    bool Close();
    int Error() const { return FError; }

    /// The recorded paths; nothing when the archive has no record (an older archive).
    static std::optional<std::unordered_set<std::string>> Load(const std::string& ArchiveFile);

private:
    TUniqueFd FFd;
    int FError = 0;
};
