// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/StorageSharing.h"

#include "config/LangText.h"
#include "engine/DuplicateFile.h"
#include "platform/ExtentSharing.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// Turns the errno of a failed or refused dedupe into a message. The three codes a file system
// gives when it cannot share at all get one text, which adds the hard-link hint only when both
// files lie on one device. Any other code falls back to strerror.
std::string RefusalOf(int Error, bool SameDevice) {
    switch (Error) {
    case EOPNOTSUPP:
    case EINVAL:
    case ENOTTY: {
        std::string text = GetLangText("Message", "ShareNotSupported",
                                       "The file system does not share storage between files "
                                       "(Btrfs and XFS with reflink do)");
        // A hard link frees the space too, where both names lie on one file system.
        if (SameDevice)
            text += "; " + GetLangText("Message", "ShareTryHardLink",
                                       "replacing the file with a hard link would free the space");
        return text;
    }
    case EXDEV:
        return GetLangText("Message", "ShareOtherFileSystem",
                           "The file and its kept copy lie on different file systems, which "
                           "cannot share storage");
    case ETXTBSY:
        return GetLangText("Message", "ShareInUse",
                           "The file is in use by the system (a swap file or a running program)");
    default:
        return std::strerror(Error);
    }
}

} // namespace

// Asks the guard for the kept copy to share with, which fills kept and keptRow. A missing kept
// copy has its own text and error 0, and any other refusal goes through RefusalText with the
// guard's errno. Only then are the two compared and shared.
TRemovalAttempt TStorageSharing::Share(std::span<const TItemRow> Rows, std::size_t Index,
                                       const platform::TPinnedFile& File) {
    platform::TPinnedFile kept;
    std::size_t keptRow = 0;
    const TGuardResult target = FGuard.ShareTarget(Rows, Index, File, kept, keptRow);
    if (target.Refusal == rfNoKeptCopy)
        return TRemovalAttempt::Failed(GetLangText("Message", "NoKeptCopyToShare",
                                                   "No copy of its group is kept to share "
                                                   "storage with"),
                                       0);
    if (target.Refusal != rfNone)
        return TRemovalAttempt::Failed(RefusalText(target), target.Error);
    TRemovalAttempt attempt = ShareWith(kept, File, Index, Rows[Index].DupFile->FileName());
    // Target names the kept copy on every outcome of ShareWith, failures included.
    attempt.Target = Rows[keptRow].DupFile->FileName();
    return attempt;
}

TRemovalAttempt TStorageSharing::ShareWith(const platform::TPinnedFile& Kept,
                                           const platform::TPinnedFile& File, std::size_t Index,
                                           const std::string& Path) {
    // Taken now for RefusalOf, which offers the hard-link hint only within one device.
    const bool sameDevice = Kept.Stat.st_dev == File.Stat.st_dev;
    const TUniqueFd source = platform::OpenPinnedForRead(Kept);
    // The second open is skipped when the first fails, so errno below still belongs to the open
    // that failed.
    const TUniqueFd target = source.Valid() ? platform::OpenPinnedForRead(File) : TUniqueFd();
    if (!source.Valid() || !target.Valid()) {
        const int error = errno;
        // ESTALE from a pinned open is reported with the guard's rfChanged text rather than as a
        // system error.
        if (error == ESTALE)
            return TRemovalAttempt::Failed(RefusalText({rfChanged, 0}), 0);
        return TRemovalAttempt::Failed(std::strerror(error), error);
    }
    TRemovalAttempt done = TRemovalAttempt::Done(false);
    // What already uses the kept copy's storage is left untouched: a second run over the same
    // tree changes nothing. A share puts both at the same places from the first byte on, so
    // first extents that differ settle it without the whole maps, which cost as much to get
    // as the share itself where many extents are shared.
    const auto firstMine = platform::ExtentsOf(target.Get(), 1);
    const auto firstTheirs = firstMine ? platform::ExtentsOf(source.Get(), 1) : std::nullopt;
    // Settled means the file's first extent is a real (not inline) one with bytes outside the kept
    // copy's first extent, which shows the two are not yet shared. For example, first extents at
    // different disk places give BytesOutside > 0, and the full maps are never read.
    const bool settled = firstMine && firstTheirs && !firstMine->empty() && !firstTheirs->empty() &&
                         !firstMine->front().Inline &&
                         platform::BytesOutside(*firstMine, *firstTheirs) > 0;
    // Only when not settled are the whole maps read; if either read fails, the comparison is
    // skipped and the share goes ahead.
    const auto mine = settled ? std::nullopt : platform::ExtentsOf(target.Get());
    const auto theirs = mine ? platform::ExtentsOf(source.Get()) : std::nullopt;
    // An empty file, or one whose extents all lie in the kept copy's, is reported unchanged with
    // no bytes.
    if (File.Stat.st_size == 0 || (mine && theirs && platform::BytesOutside(*mine, *theirs) == 0)) {
        done.Unchanged = true;
        return done;
    }
    if (FOptions.DryRun) {
        // Asks with an empty range: refused where the two cannot share at all.
        const platform::TDedupeResult probe = platform::DedupeRange(source.Get(), target.Get(), 0);
        // A refused probe fails the dry run with the same text a real share would get; an accepted
        // one counts the whole file size, not what would actually be shared.
        if (probe.Error != 0)
            return TRemovalAttempt::Failed(RefusalOf(probe.Error, sameDevice), probe.Error);
        done.Bytes = File.Stat.st_size;
        return done;
    }
    // The hook runs after all checks and before the leases, with the row's index.
    if (FOptions.AfterChecks)
        FOptions.AfterChecks(Index);
    // A file another program is writing is left to it; the leases also keep a new writer
    // waiting until the share is done.
    const platform::TWriterCheck keptWriter = platform::HoldIfNoWriter(source.Get());
    // When the kept copy already has a writer, the file is not asked, so no lease is taken that
    // would then need releasing.
    const platform::TWriterCheck fileWriter = keptWriter == platform::wcWriter
                                                  ? platform::wcUnknown
                                                  : platform::HoldIfNoWriter(target.Get());
    // Releases only what HoldIfNoWriter actually held, marked by wcNoWriter; it runs both on the
    // busy path and after the share.
    const auto release = [&] {
        if (keptWriter == platform::wcNoWriter)
            platform::ReleaseWriterCheck(source.Get());
        if (fileWriter == platform::wcNoWriter)
            platform::ReleaseWriterCheck(target.Get());
    };
    if (keptWriter == platform::wcWriter || fileWriter == platform::wcWriter) {
        release();
        return TRemovalAttempt::Failed(GetLangText("Message", "ShareOpenForWriting",
                                                   "The file or its kept copy is open for "
                                                   "writing in another program"),
                                       EBUSY);
    }
    // Free space is noted before the first share on this device, so SpaceFreed measures from this
    // point.
    NoteFileSystem(File, Path);
    const platform::TDedupeResult result =
        platform::DedupeRange(source.Get(), target.Get(), File.Stat.st_size, &FStop);
    release();
    // Starts from the Done result with Unchanged false, replaced by a failure where the kernel
    // refused or found differing bytes.
    TRemovalAttempt attempt = done;
    if (result.Error != 0)
        attempt = TRemovalAttempt::Failed(RefusalOf(result.Error, sameDevice), result.Error);
    else if (result.Differs)
        // Only the equal bytes before the difference may now be shared: they were equal.
        attempt = TRemovalAttempt::Failed(GetLangText("Message", "ShareContentDiffers",
                                                      "Its content differs from the kept "
                                                      "copy's (the kernel compared them)"),
                                          0);
    // Shared bytes are kept even on failure, since a share that stopped at a difference may
    // already have shared its start.
    attempt.Bytes = result.Shared;
    return attempt;
}

// Records, once per device, a folder descriptor and the free space before the first share there.
// If the folder cannot be opened or measured, nothing is stored, so the next share on that device
// tries again.
void TStorageSharing::NoteFileSystem(const platform::TPinnedFile& File, const std::string& Path) {
    const auto device = static_cast<std::uint64_t>(File.Stat.st_dev);
    if (FFileSystems.contains(device))
        return;
    TFileSystem fs;
    // The file's own folder, held open, keeps later measures on this same file system even if
    // names move.
    fs.Fd = TUniqueFd(::openat(File.Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fs.Fd.Valid())
        return;
    // Space that earlier writes give back as they reach the disk is not the share's.
    ::syncfs(fs.Fd.Get());
    const auto now = platform::AvailableBytes(fs.Fd.Get());
    if (!now)
        return;
    fs.Before = *now;
    const std::size_t slash = Path.rfind('/');
    // Folder keeps the trailing slash: "/data/a/b.bin" gives "/data/a/"; a path without a slash is
    // kept whole.
    fs.Folder = slash == std::string::npos ? Path : Path.substr(0, slash + 1);
    FFileSystems.emplace(device, std::move(fs));
}

// Freed bytes are after minus before as signed numbers, so other programs' writes in between can
// make a result negative. A device whose measure fails now is left out.
std::vector<TStorageSharing::TFreed> TStorageSharing::SpaceFreed() {
    std::vector<TFreed> freed;
    for (auto& [device, fs] : FFileSystems) {
        ::syncfs(fs.Fd.Get());
        const auto after = platform::AvailableBytes(fs.Fd.Get());
        if (after)
            freed.push_back({fs.Folder, static_cast<std::int64_t>(*after) -
                                            static_cast<std::int64_t>(fs.Before)});
    }
    return freed;
}

// Groups are runs of adjacent rows with the same Group. Each run's first row that is not checked,
// deleted or hidden is its kept copy. Without one, or when its map cannot be read, the run adds
// nothing.
std::int64_t TStorageSharing::WouldFree(std::span<const TItemRow> Rows) {
    std::int64_t total = 0;
    std::size_t first = 0;
    while (first < Rows.size()) {
        std::size_t end = first;
        while (end < Rows.size() && Rows[end].Group == Rows[first].Group)
            ++end;
        std::optional<std::size_t> keptRow;
        for (std::size_t i = first; i < end && !keptRow; ++i)
            if (!Rows[i].Checked && !Rows[i].Deleted && !Rows[i].Hidden)
                keptRow = i;
        const platform::TPinnedFile kept =
            keptRow ? platform::PinFile(Rows[*keptRow].DupFile->FileName())
                    : platform::TPinnedFile{};
        const TUniqueFd keptFd = keptRow ? platform::OpenPinnedForRead(kept) : TUniqueFd();
        const auto keptExtents = keptFd.Valid() ? platform::ExtentsOf(keptFd.Get()) : std::nullopt;
        std::vector<platform::TExtent> ticked;
        // The ticked rows are those checked, visible, not protected and not deleted; their extents
        // are pooled for the whole group.
        for (std::size_t i = first; i < end && keptExtents; ++i) {
            if (!Rows[i].Checked || Rows[i].Hidden || Rows[i].Protected || Rows[i].Deleted)
                continue;
            const platform::TPinnedFile file = platform::PinFile(Rows[i].DupFile->FileName());
            const TUniqueFd fd = platform::OpenPinnedForRead(file);
            // Only where the kernel would let the two share at all.
            if (!fd.Valid() || platform::DedupeRange(keptFd.Get(), fd.Get(), 0).Error != 0)
                continue;
            const auto extents = platform::ExtentsOf(fd.Get());
            if (extents)
                ticked.insert(ticked.end(), extents->begin(), extents->end());
        }
        if (keptExtents)
            total += static_cast<std::int64_t>(platform::BytesOutside(ticked, *keptExtents));
        // Moves on to the next group's first row.
        first = end;
    }
    return total;
}
