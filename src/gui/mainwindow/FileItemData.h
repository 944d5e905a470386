// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

struct TDuplicateFile;

/// The data of one row of the results list, one per row, never shared. 16 bytes, so a
/// million rows cost 16 MB besides the engine's records.
struct TFileItemData {
    const TDuplicateFile* DupFile = nullptr; ///< owned by the engine until the next search
    std::uint32_t Color = 0;                 ///< band colour of the row's group, 0x00BBGGRR
    /// Number of the row's group within the scan, from 0. Rows of one group share it, so
    /// groups stay apart even where neighbouring groups carry the same colour.
    std::uint32_t Group : 30 = 0;
    std::uint32_t Deleted : 1 = 0; ///< the file was deleted
    std::uint32_t Checked : 1 = 0;
};
static_assert(sizeof(TFileItemData) == 16);
