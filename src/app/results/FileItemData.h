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
    std::uint32_t Group : 26 = 0;
    std::uint32_t Deleted : 1 = 0; ///< the file was deleted
    std::uint32_t Checked : 1 = 0;
    std::uint32_t Hidden : 1 = 0;    ///< left out by the filter box
    std::uint32_t Protected : 1 = 0; ///< lies in a protected folder: never ticked, never deleted
    std::uint32_t Failed : 1 = 0;    ///< the last attempt to delete or replace it failed
    std::uint32_t Changed : 1 = 0;   ///< changed or gone since the result was saved
};
static_assert(sizeof(TFileItemData) == 16);
