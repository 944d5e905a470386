#pragma once

#include "app/ItemRow.h"
#include "engine/DuplicateType.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

/// Why a checked file is kept although it was asked to go.
enum TRefusal {
    rfNone,            ///< it may be deleted
    rfGone,            ///< nothing is at its path any more
    rfChanged,         ///< not the file the scan saw: other size, time, type or digest
    rfContentDiffers,  ///< its whole content differs from the copy that is kept
    rfKeptCopyChanged, ///< the group keeps copies, but none of them is still as scanned
    rfUnreadable,      ///< reading it (or the kept copy) for the comparison failed
};

struct TGuardResult {
    TRefusal Refusal = rfNone;
    int Error = 0; ///< errno behind rfGone and rfUnreadable
};

/// The checks made just before each file is deleted, so that a run never removes a file that
/// is no longer the one the user saw in the list:
/// - always: the path still holds a regular file of the scanned size and modification time;
/// - with verification on, in the whole-MD5 mode: its digest is still the scanned one;
/// - with verification on, in the sample-MD5 mode, where equal digests are only a sample: its
///   whole content equals that of an unchecked file of its group that is itself unchanged
///   (without unchecked files in the group, its sample digest must still match).
class TDeleteGuard final {
public:
    TDeleteGuard(TDuplicateType Mode, bool VerifyBeforeDelete);

    /// Checks row Index; Rows is the whole list, whose unchecked, undeleted rows of the same
    /// group are the kept copies.
    TGuardResult Check(std::span<const TItemRow> Rows, std::size_t Index) const;

private:
    TGuardResult CheckContent(std::span<const TItemRow> Rows, std::size_t Index) const;
    /// Nothing when the group has no unchecked row to compare with.
    std::optional<TGuardResult> CompareWithKeptCopy(std::span<const TItemRow> Rows,
                                                    std::size_t Index) const;

    TDuplicateType FMode;
    bool FVerify;
};

/// True when Path holds a regular file with File's size and modification time; Error is
/// the errno when the path could not be examined.
bool StillAsScanned(const TDuplicateFile& File, int& Error);

/// The text shown for a refusal (translated); a system error's own text for rfGone and
/// rfUnreadable.
std::string RefusalText(const TGuardResult& Result);
