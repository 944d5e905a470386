// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"

#include <cstdint>

/// What the selection commands, the deletion and the export need of one row of the results
/// list. The list hands its rows over in list order, the files of a group one after another.
struct TItemRow {
    const TDuplicateFile* DupFile = nullptr; ///< the engine's record; owned by the search
    /// Number of the row's group within the scan. Groups are told apart by it alone: two
    /// neighbouring groups may share a band colour.
    std::uint32_t Group = 0;
    bool Checked = false;
    bool Deleted = false; ///< outcome of the row's last deletion attempt
    /// Filtered out of view by the search box: no rule ticks it and no run touches it.
    bool Hidden = false;
    /// The file lies in a protected folder: no rule ticks it and no run touches it.
    bool Protected = false;
};
