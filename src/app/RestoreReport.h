#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// Why an entry of an archive was not restored.
enum TSkipReason {
    skNotAbsolute, ///< its name is not an absolute path
    skParentRef,   ///< its name holds a ".." folder, which could lead anywhere
    skLink,        ///< it is a symbolic link
};

struct TSkippedEntry {
    std::string Name;
    TSkipReason Reason = skNotAbsolute;
};

/// What the restore of one archive did.
struct TRestoreReport {
    std::string Archive;
    /// Every entry was restored: only then may the archive be removed.
    bool Completed = false;
    /// Why the restore stopped, with the path concerned; empty when it did not fail.
    std::string Error;
    std::size_t Restored = 0;
    std::vector<TSkippedEntry> Skipped;
};

/// The reason as shown to the user (translated).
std::string SkipReasonText(TSkipReason Reason);
