// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/results/ItemRow.h"
#include "engine/DuplicateType.h"
#include "engine/Md5Digest.h"
#include "platform/PinnedFile.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

/// Why a checked file is kept although it was asked to go.
enum TRefusal {
    rfNone,            ///< it may be deleted
    rfGone,            ///< nothing is at its path any more
    rfChanged,         ///< not the file the scan saw: other file, size, time, type or digest
    rfContentDiffers,  ///< its whole content differs from every copy that is kept
    rfKeptCopyChanged, ///< the group keeps copies, but none of them is still as scanned
    rfUnreadable,      ///< reading it (or a kept copy) for the comparison failed
    rfOtherFileSystem, ///< a hard link: every kept copy lies on another file system
    rfNoKeptCopy,      ///< a hard link: its group keeps no copy to link to
    rfProtected,       ///< it lies in a protected folder
};

struct TGuardResult {
    TRefusal Refusal = rfNone;
    int Error = 0; ///< errno behind rfGone and rfUnreadable
};

/// The checks made just before a checked file is archived or deleted, so that a run never
/// removes a file that is no longer the one the user saw in the list, nor the last copy of
/// what the scan found. Every file is reached as a pinned file (its folders opened without
/// following links, its device and inode those of the scan), and every read goes through
/// that pin, so a path swapped for a link after the scan leads nowhere.
///
/// - The backup check's list (dtMissing) holds files without a copy: each is refused.
/// - Always: the path holds the scanned regular file with its scanned size and modification
///   time.
/// - In every mode but the empty-files one, when its group keeps copies (unchecked rows not
///   deleted), at least one of them must still be the scanned file with its scanned size and
///   time, and not the checked file itself. With verification on that kept copy must also
///   still hold the scanned content: its digest in the whole-MD5 mode; its sample digest and
///   then the same whole content as the checked file in the sample mode; the same whole
///   content in the name mode, unless the user accepted the difference.
/// - With verification on, in the whole-MD5 mode: the file's own digest is the scanned one;
///   in the sample mode, when no copy is kept, its sample digest is.
///
/// A group whose every copy is checked keeps none by the user's choice (the window warned),
/// so no kept copy is asked for there. An empty file loses nothing, so the empty-files mode
/// checks only the file itself. Digests and comparisons are remembered for the run, keyed by
/// device, inode, size, modification and change times, so a kept copy shared by many checked
/// files is read once, and any later write is noticed.
class TDeleteGuard final {
public:
    TDeleteGuard(TDuplicateType Mode, bool VerifyBeforeDelete);

    /// Checks row Index; Rows is the whole list, whose unchecked, undeleted rows of the same
    /// group are the kept copies. File receives the pinned file; on rfNone the removal must go
    /// through it.
    TGuardResult Check(std::span<const TItemRow> Rows, std::size_t Index,
                       platform::TPinnedFile& File);

    /// The last step of a removal: File, which passed Check, has been moved aside (renamed in
    /// its folder, or into the trash) and lies under Moved. Its removal may become final only
    /// when a kept copy of its group can still be reached as scanned, in the very state in
    /// which Check saw it (a change time moved by the move itself betrays an alias), and is
    /// not Moved seen
    /// through another mount (a name that went with the move, or one showing Moved's inode,
    /// size and times), and, in the digest modes whatever the verification setting and in
    /// the name mode with verification on, unless the user accepted the difference, holds
    /// the same whole content as Moved, compared byte by byte. A group that keeps no copy by
    /// the user's choice needs no proof. In the empty-files mode Moved must be empty.
    TGuardResult Confirm(std::span<const TItemRow> Rows, std::size_t Index,
                         const platform::TPinnedFile& Moved);

    /// For a file that passed Check, to become a hard link: the first kept copy of its group
    /// that is still as scanned, on the same device, and holds the same whole content (its
    /// digest in the whole-MD5 mode with verification on, else compared byte by byte), pinned
    /// into Kept in the state in which its content was confirmed, its row into KeptRow.
    TGuardResult LinkTarget(std::span<const TItemRow> Rows, std::size_t Index,
                            const platform::TPinnedFile& File, platform::TPinnedFile& Kept,
                            std::size_t& KeptRow);

    /// For a file that passed Check, to share storage with: the first kept copy of its group
    /// that is still as scanned and not the file itself, one on the same device first,
    /// pinned into Kept, its row into KeptRow. The content is not compared: the kernel does
    /// that as it shares.
    TGuardResult ShareTarget(std::span<const TItemRow> Rows, std::size_t Index,
                             const platform::TPinnedFile& File, platform::TPinnedFile& Kept,
                             std::size_t& KeptRow);

    /// True when a run compares the checked files with their kept copies before it starts,
    /// to ask about those that differ: the name mode with verification on.
    bool ComparesFirst() const { return FMode == dtFileName && FVerify; }
    /// The user chose to delete row Index although it differs from every kept copy: it still
    /// needs a kept copy as scanned, but not one of the same content.
    void AcceptDifference(std::size_t Index) { FAccepted.insert(Index); }

private:
    /// What tells a file's state apart: any write moves the change time.
    struct TStateKey {
        std::uint64_t Device = 0, Inode = 0;
        std::int64_t Size = 0;
        std::int64_t ModifySec = 0, ModifyNsec = 0, ChangeSec = 0, ChangeNsec = 0;
        auto operator<=>(const TStateKey&) const = default;
    };
    static TStateKey KeyOf(const struct stat& St);
    /// Each kept copy of row Index's group still as scanned, pinned, that is not File or an
    /// alias of it, until Visit returns true; true when the group keeps any copy.
    static bool
    ForEachKeptCopy(std::span<const TItemRow> Rows, std::size_t Index,
                    const platform::TPinnedFile& File,
                    const std::function<bool(platform::TPinnedFile&, std::size_t)>& Visit);

    TGuardResult FindKeptCopy(std::span<const TItemRow> Rows, std::size_t Index,
                              const platform::TPinnedFile& File);
    /// The digest of the kind the mode keeps; nothing with Error set when unreadable or when
    /// the file changed while it was read.
    std::optional<TMd5Digest> Digest(const platform::TPinnedFile& File, bool Whole, int& Error);
    std::optional<bool> SameContent(const platform::TPinnedFile& A, const platform::TPinnedFile& B,
                                    int& Error);

    static std::vector<char>& Buffer(std::vector<char>& Block);

    TDuplicateType FMode;
    bool FVerify;
    std::set<std::size_t> FAccepted;
    std::map<std::pair<TStateKey, bool>, TMd5Digest> FDigests;
    std::map<std::pair<TStateKey, TStateKey>, bool> FComparisons;
    /// The state in which Check last saw each kept copy (by row): only a kept copy still in
    /// that state vouches for a file moved aside, since moving an alias of the kept copy
    /// moves the kept copy's change time too.
    std::map<std::size_t, TStateKey> FKeptSeen;
    std::vector<char> FBlockA, FBlockB;
};

/// The text shown for a refusal (translated); a system error's own text for rfGone and
/// rfUnreadable.
std::string RefusalText(const TGuardResult& Result);
