// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/DeleteGuard.h"

#include "config/LangText.h"
#include "engine/CandidateFile.h"
#include "platform/LocalTime.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// About 0.1 ms: the scan and this check convert the same nanoseconds the same way, so only
// a change of the file tells them apart.
constexpr double kTimeTolerance = 1e-9;
constexpr std::size_t kCompareBlock = 1 << 20;

// Reads exactly Size bytes at Offset; false with Error set when the file ended first (it
// shrank since it was pinned: ESTALE) or could not be read.
bool ReadAt(const TCandidateFile& File, char* Buffer, std::size_t Size, std::int64_t Offset,
            int& Error) {
    errno = 0;
    if (File.ReadAt(Buffer, Size, Offset))
        return true;
    Error = errno ? errno : ESTALE;
    return false;
}

bool AsScanned(const struct stat& St, const TDuplicateFile& File) {
    const double lastTime = platform::UnixToLocalDateTime(St.st_mtim.tv_sec, St.st_mtim.tv_nsec);
    return S_ISREG(St.st_mode) && St.st_size == File.FileSize &&
           std::fabs(lastTime - File.LastTime) <= kTimeTolerance;
}

platform::TFileIdentity ScannedIdentity(const TDuplicateFile& File) {
    return {File.Device(), File.Inode};
}

// True when the pinned name no longer holds the file in the state it was pinned in.
bool Moved(const platform::TPinnedFile& File) {
    struct stat now {};
    if (::fstatat(File.Folder.Get(), File.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    return now.st_ino != File.Stat.st_ino || now.st_dev != File.Stat.st_dev ||
           now.st_size != File.Stat.st_size || now.st_ctim.tv_sec != File.Stat.st_ctim.tv_sec ||
           now.st_ctim.tv_nsec != File.Stat.st_ctim.tv_nsec;
}

// The same file seen through another mount (an overlay or FUSE view shows the device of the
// mount but passes the inode and times through): nothing the two names show tells them apart.
bool AliasOf(const struct stat& A, const struct stat& B) {
    return A.st_ino == B.st_ino && A.st_size == B.st_size && A.st_mtim.tv_sec == B.st_mtim.tv_sec &&
           A.st_mtim.tv_nsec == B.st_mtim.tv_nsec && A.st_ctim.tv_sec == B.st_ctim.tv_sec &&
           A.st_ctim.tv_nsec == B.st_ctim.tv_nsec;
}

TGuardResult PinRefusal(const platform::TPinnedFile& File) {
    switch (File.Failure) {
    case platform::peNone:
        return {};
    case platform::peGone:
        return {rfGone, ENOENT};
    case platform::peReplaced:
    case platform::peNotRegular:
        return {rfChanged, 0};
    case platform::peSystem:
        break;
    }
    return {rfUnreadable, File.Error};
}

} // namespace

TDeleteGuard::TDeleteGuard(TDuplicateType Mode, bool VerifyBeforeDelete)
    : FMode(Mode), FVerify(VerifyBeforeDelete) {}

TDeleteGuard::TStateKey TDeleteGuard::KeyOf(const struct stat& St) {
    return {
        static_cast<std::uint64_t>(St.st_dev),         static_cast<std::uint64_t>(St.st_ino),
        static_cast<std::int64_t>(St.st_size),         static_cast<std::int64_t>(St.st_mtim.tv_sec),
        static_cast<std::int64_t>(St.st_mtim.tv_nsec), static_cast<std::int64_t>(St.st_ctim.tv_sec),
        static_cast<std::int64_t>(St.st_ctim.tv_nsec)};
}

TGuardResult TDeleteGuard::Check(std::span<const TItemRow> Rows, std::size_t Index,
                                 platform::TPinnedFile& File) {
    // A file missing from a backup has no copy anywhere that the scan knows of: whatever a
    // saved result or a tick says, it is never removed.
    if (FMode == dtMissing)
        return {rfContentDiffers, 0};
    const TDuplicateFile& record = *Rows[Index].DupFile;
    File = platform::PinFile(record.FileName(), ScannedIdentity(record));
    if (!File.Ok())
        return PinRefusal(File);
    if (!AsScanned(File.Stat, record))
        return {rfChanged, 0};
    // Whatever a saved result says, only an empty file loses nothing.
    if (FMode == dtDataSize)
        return File.Stat.st_size == 0 ? TGuardResult{} : TGuardResult{rfChanged, 0};
    const std::uint32_t group = Rows[Index].Group;
    bool anyKept = false;
    for (std::size_t i = Index; !anyKept && i-- > 0 && Rows[i].Group == group;)
        anyKept = !Rows[i].Checked && !Rows[i].Deleted;
    for (std::size_t i = Index + 1; !anyKept && i < Rows.size() && Rows[i].Group == group; ++i)
        anyKept = !Rows[i].Checked && !Rows[i].Deleted;
    if (anyKept) {
        // The kept copy is read first and the checked file last, so that the state confirmed
        // for the checked file is as late as it can be.
        const TGuardResult kept = FindKeptCopy(Rows, Index, File);
        if (kept.Refusal != rfNone)
            return kept;
    }
    // With verification on the checked file is the one whose digest was seen (in the sample
    // mode only where no copy is kept, since a kept copy's whole content was compared).
    if (FVerify && (FMode == dtMd5 || (FMode == dtMd5Part && !anyKept))) {
        int error = 0;
        const std::optional<TMd5Digest> own = Digest(File, FMode == dtMd5, error);
        if (!own)
            return {error == ESTALE ? rfChanged : rfUnreadable, error};
        if (*own != record.Md5)
            return {rfChanged, 0};
    }
    return {};
}

TGuardResult TDeleteGuard::Confirm(std::span<const TItemRow> Rows, std::size_t Index,
                                   const platform::TPinnedFile& Moved) {
    if (FMode == dtDataSize)
        return Moved.Stat.st_size == 0 ? TGuardResult{} : TGuardResult{rfChanged, 0};
    const std::uint32_t group = Rows[Index].Group;
    std::size_t first = Index;
    while (first > 0 && Rows[first - 1].Group == group)
        --first;
    const bool content =
        IsDigestMode(FMode) || (FMode == dtFileName && FVerify && !FAccepted.count(Index));
    const platform::TFileIdentity self = platform::IdentityOf(Moved.Stat);
    bool anyKept = false, differs = false;
    int readError = 0;
    for (std::size_t i = first; i < Rows.size() && Rows[i].Group == group; ++i) {
        if (i == Index || Rows[i].Checked || Rows[i].Deleted)
            continue;
        anyKept = true;
        const TDuplicateFile& record = *Rows[i].DupFile;
        const platform::TPinnedFile kept =
            platform::PinFile(record.FileName(), ScannedIdentity(record));
        const auto seen = FKeptSeen.find(i);
        if (!kept.Ok() || !AsScanned(kept.Stat, record) ||
            platform::IdentityOf(kept.Stat) == self || AliasOf(kept.Stat, Moved.Stat) ||
            seen == FKeptSeen.end() || seen->second != KeyOf(kept.Stat))
            continue;
        int error = 0;
        if (!content) {
            // Opened, not only looked up: a FUSE view may answer a look-up from its cache.
            if (platform::OpenPinnedForRead(kept).Valid())
                return {};
            if (errno != ESTALE && errno != ENOENT)
                readError = errno;
            continue;
        }
        const std::optional<bool> same = SameContent(Moved, kept, error);
        if (!same) {
            if (error != ESTALE && error != ENOENT)
                readError = error;
            continue;
        }
        if (*same)
            return {};
        differs = true;
    }
    // Every copy is checked: the user chose to keep none.
    if (!anyKept)
        return {};
    if (differs)
        return {rfContentDiffers, 0};
    if (readError)
        return {rfUnreadable, readError};
    return {rfKeptCopyChanged, 0};
}

TGuardResult TDeleteGuard::FindKeptCopy(std::span<const TItemRow> Rows, std::size_t Index,
                                        const platform::TPinnedFile& File) {
    const std::uint32_t group = Rows[Index].Group;
    std::size_t first = Index;
    while (first > 0 && Rows[first - 1].Group == group)
        --first;
    const platform::TFileIdentity self = platform::IdentityOf(File.Stat);
    bool differs = false;
    int readError = 0;
    for (std::size_t i = first; i < Rows.size() && Rows[i].Group == group; ++i) {
        if (Rows[i].Checked || Rows[i].Deleted)
            continue;
        const TDuplicateFile& record = *Rows[i].DupFile;
        const platform::TPinnedFile kept =
            platform::PinFile(record.FileName(), ScannedIdentity(record));
        if (!kept.Ok() || !AsScanned(kept.Stat, record) ||
            platform::IdentityOf(kept.Stat) == self || AliasOf(kept.Stat, File.Stat))
            continue;
        FKeptSeen[i] = KeyOf(kept.Stat);
        // Without verification the content is still compared, once the file is moved aside.
        // Similar pictures differ in content by nature: the kept one being there is all.
        if (!FVerify || FMode == dtPictures)
            return {};
        int error = 0;
        if (IsDigestMode(FMode)) {
            const std::optional<TMd5Digest> digest = Digest(kept, FMode == dtMd5, error);
            if (!digest) {
                if (error != ESTALE)
                    readError = error;
                continue;
            }
            if (*digest != record.Md5)
                continue; // the kept copy changed; its scanned content is not there
            if (FMode == dtMd5) {
                // Its actual content against the checked file's actual content: two records
                // of one digest say nothing when a saved result was edited.
                const std::optional<TMd5Digest> own = Digest(File, true, error);
                if (!own)
                    return {error == ESTALE ? rfChanged : rfUnreadable, error};
                if (*own != Rows[Index].DupFile->Md5)
                    return {rfChanged, 0};
                if (*own == *digest)
                    return {};
                differs = true;
                continue;
            }
        } else if (FAccepted.count(Index)) {
            return {};
        }
        const std::optional<bool> same = SameContent(File, kept, error);
        if (!same && error == ESTALE && Moved(File))
            return {rfChanged, 0};
        if (!same) {
            if (error != ESTALE)
                readError = error;
            continue;
        }
        if (*same)
            return {};
        differs = true;
    }
    if (differs)
        return {rfContentDiffers, 0};
    if (readError)
        return {rfUnreadable, readError};
    return {rfKeptCopyChanged, 0};
}

// Pins each kept copy of row Index's group that is still as scanned and is neither File itself
// nor an alias of it, and hands it to Visit until Visit says it has what it needs. True when
// the group keeps any copy at all.
bool TDeleteGuard::ForEachKeptCopy(
    std::span<const TItemRow> Rows, std::size_t Index, const platform::TPinnedFile& File,
    const std::function<bool(platform::TPinnedFile&, std::size_t)>& Visit) {
    const std::uint32_t group = Rows[Index].Group;
    std::size_t first = Index;
    while (first > 0 && Rows[first - 1].Group == group)
        --first;
    const platform::TFileIdentity self = platform::IdentityOf(File.Stat);
    bool anyKept = false;
    for (std::size_t i = first; i < Rows.size() && Rows[i].Group == group; ++i) {
        if (Rows[i].Checked || Rows[i].Deleted)
            continue;
        anyKept = true;
        const TDuplicateFile& record = *Rows[i].DupFile;
        platform::TPinnedFile kept = platform::PinFile(record.FileName(), ScannedIdentity(record));
        if (!kept.Ok() || !AsScanned(kept.Stat, record) ||
            platform::IdentityOf(kept.Stat) == self || AliasOf(kept.Stat, File.Stat))
            continue;
        if (Visit(kept, i))
            break;
    }
    return anyKept;
}

TGuardResult TDeleteGuard::LinkTarget(std::span<const TItemRow> Rows, std::size_t Index,
                                      const platform::TPinnedFile& File,
                                      platform::TPinnedFile& Kept, std::size_t& KeptRow) {
    // A link would replace one picture by another that only looks alike.
    if (FMode == dtPictures)
        return {rfContentDiffers, 0};
    bool otherDevice = false, differs = false, changed = false, found = false;
    int readError = 0;
    const bool anyKept =
        ForEachKeptCopy(Rows, Index, File, [&](platform::TPinnedFile& kept, std::size_t i) {
            if (kept.Stat.st_dev != File.Stat.st_dev) {
                otherDevice = true;
                return false;
            }
            int error = 0;
            std::optional<bool> same;
            if (FMode == dtMd5 && FVerify) {
                // Check has confirmed the file's own digest; the kept copy's is read once per
                // state.
                const std::optional<TMd5Digest> digest = Digest(kept, true, error);
                const std::optional<TMd5Digest> own =
                    digest ? Digest(File, true, error) : std::optional<TMd5Digest>();
                if (digest && own)
                    same = *digest == *own;
            } else {
                same = SameContent(File, kept, error);
            }
            if (!same) {
                if (error == ESTALE && Moved(File))
                    changed = true;
                else if (error != ESTALE)
                    readError = error;
                return changed;
            }
            if (!*same) {
                differs = true;
                return false;
            }
            Kept = std::move(kept);
            KeptRow = i;
            found = true;
            return true;
        });
    if (changed)
        return {rfChanged, 0};
    if (found)
        return {};
    if (differs)
        return {rfContentDiffers, 0};
    if (readError)
        return {rfUnreadable, readError};
    if (otherDevice)
        return {rfOtherFileSystem, 0};
    return {anyKept ? rfKeptCopyChanged : rfNoKeptCopy, 0};
}

TGuardResult TDeleteGuard::ShareTarget(std::span<const TItemRow> Rows, std::size_t Index,
                                       const platform::TPinnedFile& File,
                                       platform::TPinnedFile& Kept, std::size_t& KeptRow) {
    std::optional<std::size_t> elsewhere;
    platform::TPinnedFile other;
    bool found = false;
    const bool anyKept =
        ForEachKeptCopy(Rows, Index, File, [&](platform::TPinnedFile& kept, std::size_t i) {
            // Another device may still be the same file system (a Btrfs subvolume): the kernel
            // decides, but a copy on the same device is the surer choice.
            if (kept.Stat.st_dev != File.Stat.st_dev) {
                if (!elsewhere) {
                    elsewhere = i;
                    other = std::move(kept);
                }
                return false;
            }
            Kept = std::move(kept);
            KeptRow = i;
            found = true;
            return true;
        });
    if (found)
        return {};
    if (elsewhere) {
        Kept = std::move(other);
        KeptRow = *elsewhere;
        return {};
    }
    return {anyKept ? rfKeptCopyChanged : rfNoKeptCopy, 0};
}

// Allocated once per run: zeroing a fresh MiB for every small file would cost more than
// reading it.
std::vector<char>& TDeleteGuard::Buffer(std::vector<char>& Block) {
    if (Block.size() != kCompareBlock)
        Block.resize(kCompareBlock);
    return Block;
}

std::optional<TMd5Digest> TDeleteGuard::Digest(const platform::TPinnedFile& File, bool Whole,
                                               int& Error) {
    const TStateKey key = KeyOf(File.Stat);
    if (const auto known = FDigests.find({key, Whole}); known != FDigests.end())
        return known->second;
    const TUniqueFd fd = platform::OpenPinnedForRead(File);
    if (!fd.Valid()) {
        Error = errno;
        return std::nullopt;
    }
    errno = 0;
    const TMd5Digest digest = GetFileMd5(fd.Get(), Whole);
    if (digest.Empty()) {
        Error = errno ? errno : ESTALE; // no error: it ended before its pinned size
        return std::nullopt;
    }
    struct stat after {};
    if (::fstat(fd.Get(), &after) != 0) {
        Error = errno;
        return std::nullopt;
    }
    if (KeyOf(after) != key) {
        Error = ESTALE; // written to while it was read
        return std::nullopt;
    }
    FDigests.emplace(std::pair{key, Whole}, digest);
    return digest;
}

std::optional<bool> TDeleteGuard::SameContent(const platform::TPinnedFile& A,
                                              const platform::TPinnedFile& B, int& Error) {
    const std::pair keys{KeyOf(A.Stat), KeyOf(B.Stat)};
    if (const auto known = FComparisons.find(keys); known != FComparisons.end())
        return known->second;
    if (A.Stat.st_size != B.Stat.st_size)
        return false;
    const TUniqueFd fa = platform::OpenPinnedForRead(A);
    const TUniqueFd fb = platform::OpenPinnedForRead(B);
    if (!fa.Valid() || !fb.Valid()) {
        Error = errno;
        return std::nullopt;
    }
    std::vector<char>& blockA = Buffer(FBlockA);
    std::vector<char>& blockB = Buffer(FBlockB);
    // The sizes are equal as pinned; a change while reading shows in the states after.
    const std::int64_t size = A.Stat.st_size;
    const TCandidateFile ra = TCandidateFile::Borrowed(fa.Get());
    const TCandidateFile rb = TCandidateFile::Borrowed(fb.Get());
    bool same = true;
    for (std::int64_t offset = 0; same && offset < size;) {
        const auto length = static_cast<std::size_t>(
            std::min<std::int64_t>(size - offset, static_cast<std::int64_t>(kCompareBlock)));
        if (!ReadAt(ra, blockA.data(), length, offset, Error) ||
            !ReadAt(rb, blockB.data(), length, offset, Error))
            return std::nullopt;
        same = std::memcmp(blockA.data(), blockB.data(), length) == 0;
        offset += static_cast<std::int64_t>(length);
    }
    struct stat afterA {
    }, afterB{};
    if (::fstat(fa.Get(), &afterA) != 0 || ::fstat(fb.Get(), &afterB) != 0) {
        Error = errno;
        return std::nullopt;
    }
    if (KeyOf(afterA) != keys.first || KeyOf(afterB) != keys.second) {
        Error = ESTALE; // written to while it was read
        return std::nullopt;
    }
    FComparisons.emplace(keys, same);
    return same;
}

std::string RefusalText(const TGuardResult& Result) {
    switch (Result.Refusal) {
    case rfNone:
        return {};
    case rfChanged:
        return GetLangText("Message", "FileChanged", "The file has changed since the scan");
    case rfContentDiffers:
        return GetLangText("Message", "FileDiffers",
                           "Its content differs from the copy that is kept");
    case rfKeptCopyChanged:
        return GetLangText("Message", "KeptCopyChanged",
                           "The copy that is kept has changed or is gone");
    case rfOtherFileSystem:
        return GetLangText("Message", "KeptCopyOtherFileSystem",
                           "The copy that is kept lies on another file system, which a hard "
                           "link cannot reach");
    case rfNoKeptCopy:
        return GetLangText("Message", "NoKeptCopyToLink",
                           "No copy of its group is kept to link to");
    case rfProtected:
        return GetLangText("Message", "FileInProtectedFolder",
                           "The file lies in a protected folder");
    case rfGone:
    case rfUnreadable:
        break;
    }
    return std::strerror(Result.Error > 0 ? Result.Error : EIO);
}
