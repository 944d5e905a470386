// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

/// What became of one checked file in a deletion run: removed, linked, shared, refused with a
/// reason,
/// or already gone from its name.
struct TRemovalAttempt {
    bool Ok = false;
    bool Removed = false; ///< this run took the file away (it was not gone already)
    std::string Reason;
    int Error = 0;
    bool NoTrash = false;   ///< the trash failed: its mount has none
    std::string Target;     ///< the kept copy a link leads to
    bool Gone = false;      ///< nothing was at its name: not removed, and not a failure
    std::int64_t Bytes = 0; ///< a share: the bytes shared (or, in a dry run, that would be)
    bool Unchanged = false; ///< a share: it already used the kept copy's storage; nothing done

    static TRemovalAttempt Done(bool Removed) {
        return {true, Removed, {}, 0, false, {}, false, 0, false};
    }
    static TRemovalAttempt Failed(std::string Reason, int Error, bool NoTrash = false) {
        return {false, false, std::move(Reason), Error, NoTrash, {}, false, 0, false};
    }
    static TRemovalAttempt AlreadyGone();
};
