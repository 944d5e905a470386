// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DuplicateFileThread.h"

#include "engine/BackupContent.h"
#include "engine/ContentHasher.h"
#include "engine/FileStore.h"
#include "engine/FolderWalker.h"
#include "engine/HashCache.h"
#include "engine/Md5Context.h"
#include "engine/MissingFromBackup.h"
#include "engine/PictureGroups.h"
#include "engine/PictureHasher.h"
#include "engine/TextCompare.h"
#include "engine/WholeDigests.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

int CompareNumbers(std::int64_t a, std::int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Compares the full paths without composing them: the folders first, then the rest.
int CompareFileNames(const TDuplicateFile& a, const TDuplicateFile& b) {
    if (a.FolderKey() == b.FolderKey())
        return CompareText(a.Name, b.Name);
    const std::string fa = a.FileName(), fb = b.FileName();
    return CompareText(fa, fb);
}

// The last tie-break: the order of collection.
int CompareOrder(const TDuplicateFile& a, const TDuplicateFile& b) {
    return CompareNumbers(a.Order, b.Order);
}

using TKeyCompare = int (*)(const TDuplicateFile&, const TDuplicateFile&);

int SizeKey(const TDuplicateFile& a, const TDuplicateFile& b) {
    return CompareNumbers(a.FileSize, b.FileSize);
}
int SizeNameKey(const TDuplicateFile& a, const TDuplicateFile& b) {
    const int c = SizeKey(a, b);
    return c ? c : CompareText(a.Name, b.Name);
}
int SizeMd5Key(const TDuplicateFile& a, const TDuplicateFile& b) {
    const int c = SizeKey(a, b);
    return c ? c : Compare(a.Md5, b.Md5);
}

// Sorts by key and tie, then clears bDel on every record whose key equals a neighbour's:
// those are the records that have a partner. Every key starts with the size; a list that is
// already in size order (as it is after the size pre-filter) is sorted run by run, which
// spares most comparisons, each a look at two records anywhere in memory.
void SortAndMark(std::vector<TDuplicateFile*>& files, TKeyCompare key, TKeyCompare tie) {
    auto less = [&](const TDuplicateFile* a, const TDuplicateFile* b) {
        const int c = key(*a, *b);
        return (c ? c : tie(*a, *b)) < 0;
    };
    const bool bySize =
        std::is_sorted(files.begin(), files.end(),
                       [](const auto* a, const auto* b) { return a->FileSize < b->FileSize; });
    if (bySize) {
        for (auto first = files.begin(); first != files.end();) {
            auto last = first + 1;
            while (last != files.end() && (*last)->FileSize == (*first)->FileSize)
                ++last;
            if (last - first > 1)
                std::sort(first, last, less);
            first = last;
        }
    } else {
        std::sort(files.begin(), files.end(), less);
    }
    for (std::size_t i = 1; i < files.size(); ++i)
        if (key(*files[i - 1], *files[i]) == 0)
            files[i - 1]->bDel = files[i]->bDel = false;
}

bool SameGroup(TDuplicateType mode, const TDuplicateFile& first, const TDuplicateFile& other) {
    switch (mode) {
    case dtFileName:
        return first.FileSize == other.FileSize && SameText(first.Name, other.Name);
    case dtDataSize:
        return first.FileSize == other.FileSize;
    case dtMd5:
        return first.Md5 == other.Md5;
    case dtMd5Part:
        return first.FileSize == other.FileSize && first.Md5 == other.Md5;
    case dtMissing:
    case dtFolders:
        break;
    case dtPictures:
        return false; // grouped by GroupSimilarPictures
    }
    return false;
}

} // namespace

int CompareBySize(const TDuplicateFile& a, const TDuplicateFile& b) {
    const int c = SizeKey(a, b);
    return c ? c : CompareOrder(a, b);
}

int CompareBySizeName(const TDuplicateFile& a, const TDuplicateFile& b) {
    const int c = SizeNameKey(a, b);
    return c ? c : CompareOrder(a, b);
}

int CompareBySizeMd5(const TDuplicateFile& a, const TDuplicateFile& b) {
    int c = SizeMd5Key(a, b);
    if (!c)
        c = CompareFileNames(a, b);
    return c ? c : CompareOrder(a, b);
}

TDuplicateFileThread::TDuplicateFileThread(TSearchProgressReceiver* hMsg, TFileStore& store,
                                           TDuplicateResult& result)
    : FPoster(hMsg), FStore(store), FDuplicateResult(result) {}

void TDuplicateFileThread::Execute() {
    FPoster.Post(spStart);
    if (FRequest.Mode == dtMissing) {
        FindMissing();
    } else if (FRequest.List == rlEveryFile) {
        ListEveryFile();
    } else if (FRequest.Mode == dtPictures) {
        CollectFiles();
        ComputePictureHashes();
        GroupSimilarPictures();
    } else {
        CollectFiles();
        if (IsDigestMode(FRequest.Mode) || FRequest.Mode == dtFolders)
            ComputeDigests();
        GroupFiles();
    }
}

void TDuplicateFileThread::PostFinish() {
    if (FStats.Error.empty())
        FPoster.Post(spFinish);
    else
        FPoster.PostText(spFinish, FStats.Error);
}

std::vector<TDuplicateFile*> TDuplicateFileThread::Walk(const std::vector<std::string>& locations,
                                                        bool masks,
                                                        const std::vector<std::string>& notInto) {
    TWalkOptions options;
    options.Locations = locations;
    options.ExcludeFolders = FRequest.ExcludeFolders;
    options.ExcludeFolders.insert(options.ExcludeFolders.end(), notInto.begin(), notInto.end());
    const bool folders = FRequest.Mode == dtFolders;
    // A folder is compared with all it holds: name masks and size limits would only make
    // every folder incomplete, so the folder mode takes every file.
    if (masks && !folders) {
        for (const auto& mask : FRequest.IncludeMasks)
            options.IncludeMasks.emplace_back(mask);
        for (const auto& mask : FRequest.ExcludeMasks)
            options.ExcludeMasks.emplace_back(mask);
    }
    if (!folders) {
        options.BeginSize = FRequest.BeginSize;
        options.EndSize = FRequest.EndSize;
    } else {
        options.Folders = &FWalked;
    }
    options.Threads = FThreads;
    options.KeepStamps = FRequest.Mode != dtFileName && FRequest.Mode != dtDataSize &&
                         !FRequest.HashCacheFile.empty();
    std::vector<TDuplicateFile*> files;
    TFolderWalker(options, FStop, FPoster).Run(files, FStore);
    return files;
}

void TDuplicateFileThread::CollectFiles() {
    FPoster.Post(spBeginCountFiles);
    FFileList = Walk(FRequest.Locations, true);
    if (FRequest.List == rlUnique)
        FCollected = FFileList;
    if (FRequest.Mode == dtFolders) {
        FAllFiles = FFileList;
        // Empty files need no digest to be compared.
        std::erase_if(FFileList, [](const TDuplicateFile* file) { return file->FileSize == 0; });
    }

    // The size pre-filter: only files that share their size go on, one name per file. Also
    // after a stop: the later phases group what was collected, and one file must never
    // form a group with itself.
    // Similar pictures differ in size, so that mode keeps every file, still one name each.
    const bool pictures = FRequest.Mode == dtPictures;
    if (pictures) {
        std::stable_sort(FFileList.begin(), FFileList.end(),
                         [](const auto* a, const auto* b) { return a->FileSize < b->FileSize; });
    } else {
        SortAndMark(FFileList, SizeKey, CompareOrder);
        RemoveUnmarked(false);
    }
    DropSecondNames(pictures);
    if (IsStopped())
        return;
    std::int64_t bytes = 0;
    for (const TDuplicateFile* file : FFileList)
        bytes += file->FileSize;
    FPoster.Post(spEndCountFiles, static_cast<std::int64_t>(FFileList.size()), bytes);
}

void TDuplicateFileThread::PostCounted(const std::vector<TDuplicateFile*>& files) {
    std::int64_t bytes = 0;
    for (const TDuplicateFile* file : files)
        bytes += file->FileSize;
    FPoster.Post(spEndCountFiles, static_cast<std::int64_t>(files.size()), bytes);
}

void TDuplicateFileThread::FindMissing() {
    if (!FRequest.BackupCatalogue && FRequest.BackupCatalogueReader) {
        // Read whole before the walk, so that a bad catalogue stops nothing half-way.
        FRequest.BackupCatalogue = FRequest.BackupCatalogueReader(FStats.Error);
        if (!FRequest.BackupCatalogue) {
            if (FStats.Error.empty())
                FStats.Error = "the catalogue cannot be used";
            return ListFound({});
        }
    }
    FPoster.Post(spBeginCountFiles);
    // A backup kept inside a source folder is the backup, not more of the source.
    FFileList = Walk(FRequest.Locations, true, FRequest.BackupLocations);
    std::vector<TDuplicateFile*> backup;
    // Sources inside a backup folder are not part of the backup: no file backs itself up.
    if (!FRequest.BackupCatalogue)
        backup = Walk(FRequest.BackupLocations, false, FRequest.Locations);
    if (IsStopped())
        return ListFound({});
    const std::unique_ptr<THashCache> cache = THashCache::Open(FRequest.HashCacheFile);
    TMissingFromBackup check(FStop, FPoster, FThreads, cache.get());
    std::vector<TDuplicateFile*> missing =
        FRequest.BackupCatalogue ? check.AgainstCatalogue(FFileList, *FRequest.BackupCatalogue)
                                 : check.AgainstFolders(FFileList, backup);
    FStats.BytesRead = check.BytesRead();
    FStats.CacheHits = check.CacheHits();
    FStats.UnreadMissing = check.Unread();
    // Missing files are listed without digests: most were never read.
    for (TDuplicateFile* file : missing)
        file->Md5 = {};
    ListFound(std::move(missing));
}

void TDuplicateFileThread::ListEveryFile() {
    FPoster.Post(spBeginCountFiles);
    // Every name is listed, hard links too: a catalogue says what lies where.
    FFileList = Walk(FRequest.Locations, true);
    if (IsStopped())
        return ListFound({});
    PostCounted(FFileList);
    std::vector<TDuplicateFile*> bySize = FFileList;
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto* a, const auto* b) { return a->FileSize < b->FileSize; });
    const std::unique_ptr<THashCache> cache = THashCache::Open(FRequest.HashCacheFile);
    TWholeDigests digests(FStop, FPoster, FThreads, cache.get());
    digests.Run(bySize);
    FStats.BytesRead = digests.BytesRead();
    FStats.CacheHits = digests.CacheHits();
    ListFound(std::move(FFileList));
}

void TDuplicateFileThread::ListFound(std::vector<TDuplicateFile*> files) {
    FPoster.Post(spBeginCountResult);
    FDuplicateResult.clear();
    if (!files.empty())
        FDuplicateResult.push_back(std::move(files));
    FPoster.Post(spEndCountResult, static_cast<std::int64_t>(FDuplicateResult.size()));
    CompactResult();
}

void TDuplicateFileThread::KeepUnique() {
    // A name is unique when neither it nor another name of its file is in a group.
    struct TFileId {
        std::uint64_t Device, Inode;
        bool operator==(const TFileId&) const = default;
    };
    struct TFileIdHash {
        std::size_t operator()(const TFileId& id) const { return id.Device * 1000003u ^ id.Inode; }
    };
    std::unordered_set<TFileId, TFileIdHash> grouped;
    for (const auto& group : FDuplicateResult)
        for (const TDuplicateFile* file : group)
            grouped.insert({file->Device(), file->Inode});
    std::vector<TDuplicateFile*> unique;
    for (TDuplicateFile* file : FCollected)
        if (!grouped.contains({file->Device(), file->Inode})) {
            std::int64_t unused[2]; // the walk's times, held for the cache by unread files
            file->TakeStamp(unused[0], unused[1]);
            unique.push_back(file);
        }
    FCollected = {};
    FDuplicateResult.clear();
    if (!unique.empty())
        FDuplicateResult.push_back(std::move(unique));
}

void TDuplicateFileThread::ComputeDigests() {
    // Written out and closed before the search ends, so the next search finds every entry.
    const std::unique_ptr<THashCache> cache = THashCache::Open(FRequest.HashCacheFile);
    TContentHasher hasher(FRequest.Mode == dtFolders ? dtMd5 : FRequest.Mode, FStop, FPoster,
                          FThreads, cache.get());
    hasher.Run(FFileList);
    FStats.BytesRead = hasher.BytesRead();
    FStats.CacheHits = hasher.CacheHits();
}

void TDuplicateFileThread::GroupFolders() {
    FPoster.Post(spBeginCountResult);
    FFileList = {};
    if (FFolderContents) {
        // An empty file's digest is known without reading; with it, every file of a folder
        // row carries the digest of its content, as the checks before a removal expect.
        TMd5Context empty;
        const TMd5Digest emptyDigest = empty.Final();
        for (TDuplicateFile* file : FAllFiles)
            if (file->FileSize == 0)
                file->Md5 = emptyDigest;
        TFolderOptions options;
        options.OtherNames = FRequest.OtherNames;
        options.EmptyFolders = FRequest.EmptyFolders;
        // After a stop the walk's folders are incomplete, and so nothing is listed.
        TFolderGroups(FWalked, FAllFiles, options)
            .Build(FStore, FDuplicateResult, *FFolderContents);
    }
    // The rows' contents point at records all over the store: it stays whole.
    FPoster.Post(spEndCountResult, static_cast<std::int64_t>(FDuplicateResult.size()));
}

void TDuplicateFileThread::ComputePictureHashes() {
    const std::unique_ptr<THashCache> cache = THashCache::Open(FRequest.HashCacheFile);
    // Back in the order of collection, so that each thread takes files folder by folder.
    std::sort(FFileList.begin(), FFileList.end(),
              [](const TDuplicateFile* a, const TDuplicateFile* b) { return a->Order < b->Order; });
    FPoster.Post(spBeginHash);
    TPictureHasher hasher(FRequest.PictureDecoder.get(), FStop, FPoster, FThreads, cache.get());
    hasher.Run(FFileList);
    FPoster.Post(spEndHash);
    FStats.BytesRead = hasher.BytesRead();
    FStats.CacheHits = hasher.CacheHits();
    FStats.PicturesDecoded = hasher.Decoded();
    FStats.SkippedPictures = hasher.TakeSkipped();
}

void TDuplicateFileThread::GroupSimilarPictures() {
    FPoster.Post(spBeginCountResult);
    std::erase_if(FFileList, [](const TDuplicateFile* file) { return file->Md5.Empty(); });
    std::vector<TPictureItem> items(FFileList.size());
    for (std::size_t i = 0; i < FFileList.size(); ++i) {
        const TDuplicateFile& file = *FFileList[i];
        TPictureInfo info;
        TPictureInfo::Unpack(file.Md5, info);
        items[i] = {info.Hash, std::uint64_t{info.Width} * info.Height, file.FileSize,
                    file.LastTime, file.Order};
    }
    const int maxDistance = PictureMaxDistance(FRequest.PictureSimilarity);
    for (const auto& group : GroupPictures(items, maxDistance, &FStop)) {
        TDuplicateGroup& out = FDuplicateResult.emplace_back();
        for (const std::size_t i : group)
            out.push_back(FFileList[i]);
    }
    FPoster.Post(spEndCountResult, static_cast<std::int64_t>(FDuplicateResult.size()));
    CompactResult();
}

void TDuplicateFileThread::GroupFiles() {
    if (FRequest.Mode == dtFolders) {
        GroupFolders();
        return;
    }
    FPoster.Post(spBeginCountResult);
    switch (FRequest.Mode) {
    case dtFileName:
        SortAndMark(FFileList, SizeNameKey, CompareOrder);
        break;
    case dtDataSize:
        SortAndMark(FFileList, SizeKey, CompareOrder);
        break;
    case dtMd5:
    case dtMd5Part:
    case dtMissing:
        SortAndMark(FFileList, SizeMd5Key, [](const TDuplicateFile& a, const TDuplicateFile& b) {
            const int c = CompareFileNames(a, b);
            return c ? c : CompareOrder(a, b);
        });
        break;
    case dtFolders:
        break;
    case dtPictures:
        break; // GroupSimilarPictures
    }
    RemoveUnmarked(IsDigestMode(FRequest.Mode));

    // Every member is tested against the first record of its group.
    std::vector<TDuplicateFile*> left;
    for (std::size_t i = 0; i < FFileList.size();) {
        std::size_t j = i + 1;
        while (j < FFileList.size() && SameGroup(FRequest.Mode, *FFileList[i], *FFileList[j]))
            ++j;
        if (j - i >= 2)
            FDuplicateResult.emplace_back(FFileList.begin() + static_cast<std::ptrdiff_t>(i),
                                          FFileList.begin() + static_cast<std::ptrdiff_t>(j));
        left.push_back(FFileList[i]);
        i = j;
    }
    FFileList = std::move(left);
    if (FRequest.List == rlUnique)
        KeepUnique();
    FPoster.Post(spEndCountResult, static_cast<std::int64_t>(FFileList.size()));
    CompactResult();
}

void TDuplicateFileThread::CompactResult() {
    // The store still holds every file the walk collected; the result usually needs a
    // small part of it. Copy that part into a store of its own and let the rest go, block
    // by block as the copying passes it, so that both stores are never held whole at once.
    FFileList = {};
    TFileStore compact;
    // Folder entries first, with the entries above them: they may lie in any block. Each
    // name is copied once, also when entries of another device share it. Sorted lists
    // rather than hash maps, so that a result spread over every folder costs little more;
    // by address, so that finding an entry's copy reads none of the blocks let go below.
    const std::less<const TFolderEntry*> before;
    const auto sortUnique = [&](std::vector<const TFolderEntry*>& entries) {
        std::sort(entries.begin(), entries.end(), before);
        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    };
    std::vector<const TFolderEntry*> olds;
    for (const auto& group : FDuplicateResult)
        for (const TDuplicateFile* file : group)
            if (file->FolderEntry)
                olds.push_back(file->FolderEntry);
    sortUnique(olds);
    // The entries above, one level at a time.
    for (std::vector<const TFolderEntry*> level = olds; !level.empty();) {
        std::vector<const TFolderEntry*> parents;
        for (const TFolderEntry* entry : level)
            if (entry->Parent &&
                !std::binary_search(olds.begin(), olds.end(), entry->Parent, before))
                parents.push_back(entry->Parent);
        sortUnique(parents);
        const auto middle = static_cast<std::ptrdiff_t>(olds.size());
        olds.insert(olds.end(), parents.begin(), parents.end());
        std::inplace_merge(olds.begin(), olds.begin() + middle, olds.end(), before);
        level = std::move(parents);
    }
    std::vector<std::uint32_t> byText(olds.size());
    std::iota(byText.begin(), byText.end(), 0u);
    std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::less<const char*>()(olds[a]->Text, olds[b]->Text);
    });
    std::vector<TFolderEntry*> news(olds.size());
    const char* lastText = nullptr;
    const char* lastCopy = nullptr;
    for (const std::uint32_t k : byText) {
        const std::uint32_t own = olds[k]->TextLength();
        if (olds[k]->Text != lastText) {
            char* copy = static_cast<char*>(compact.Allocate(own, 1));
            std::memcpy(copy, olds[k]->Text, own);
            lastText = olds[k]->Text;
            lastCopy = copy;
        }
        news[k] = compact.NewFolderEntry(std::string_view(lastCopy, own), olds[k]->Device);
    }
    byText = {};
    const auto copyOf = [&](const TFolderEntry* entry) -> TFolderEntry* {
        if (!entry)
            return nullptr;
        return news[static_cast<std::size_t>(
            std::lower_bound(olds.begin(), olds.end(), entry, before) - olds.begin())];
    };
    for (std::size_t k = 0; k < olds.size(); ++k) {
        news[k]->Parent = copyOf(olds[k]->Parent);
        news[k]->Length = olds[k]->Length;
    }
    // Then the records in the order of their blocks. A name lies in its record's block or
    // the next one, so once the records of a block are reached, every earlier block holds
    // nothing still needed.
    struct TMove {
        std::size_t Block;
        TDuplicateFile** Slot;
    };
    std::vector<TMove> moves;
    for (auto& group : FDuplicateResult)
        for (TDuplicateFile*& file : group)
            moves.push_back({FStore.BlockOf(file), &file});
    std::stable_sort(moves.begin(), moves.end(),
                     [](const TMove& a, const TMove& b) { return a.Block < b.Block; });
    std::size_t released = 0;
    for (const TMove& move : moves) {
        if (move.Block < FStore.BlockCount())
            for (; released < move.Block; ++released)
                FStore.ReleaseBlock(released);
        TDuplicateFile* file = *move.Slot;
        TDuplicateFile* copy = compact.NewRecord();
        *copy = *file;
        copy->FolderEntry = copyOf(file->FolderEntry);
        copy->Name = compact.CopyText(file->Name);
        *move.Slot = copy;
    }
    FStore.Swap(compact);
}

void TDuplicateFileThread::DropSecondNames(bool keepAlone) {
    // Names of one file share its size, so only the files that passed the size filter need a
    // look, and only within their size: the list is sorted by size, then collection order.
    // The kept names are written over the list itself: a run is copied out before any of
    // it is overwritten, and no run keeps more names than it had.
    std::vector<TDuplicateFile*> run;
    std::size_t kept = 0;
    for (std::size_t first = 0; first < FFileList.size();) {
        std::size_t last = first + 1;
        while (last < FFileList.size() && FFileList[last]->FileSize == FFileList[first]->FileSize)
            ++last;
        run.assign(FFileList.begin() + static_cast<std::ptrdiff_t>(first),
                   FFileList.begin() + static_cast<std::ptrdiff_t>(last));
        // By file, then collection order: the first name of each file stays.
        std::sort(run.begin(), run.end(), [](const TDuplicateFile* a, const TDuplicateFile* b) {
            if (a->Device() != b->Device())
                return a->Device() < b->Device();
            return a->Inode != b->Inode ? a->Inode < b->Inode : a->Order < b->Order;
        });
        const auto end = std::unique(run.begin(), run.end(),
                                     [](const TDuplicateFile* a, const TDuplicateFile* b) {
                                         return a->Device() == b->Device() && a->Inode == b->Inode;
                                     });
        // A file whose other names were its only partners in size is now alone.
        if (end - run.begin() >= (keepAlone ? 1 : 2)) {
            const auto to = FFileList.begin() + static_cast<std::ptrdiff_t>(kept);
            const auto toEnd = std::copy(run.begin(), end, to);
            std::sort(to, toEnd, [](const TDuplicateFile* a, const TDuplicateFile* b) {
                return a->Order < b->Order;
            });
            kept += static_cast<std::size_t>(end - run.begin());
        }
        first = last;
    }
    FFileList.resize(kept);
}

void TDuplicateFileThread::RemoveUnmarked(bool needDigest) {
    // Records live in the store; dropping them from the list is all that "freeing" takes.
    std::erase_if(FFileList, [&](const TDuplicateFile* file) {
        return file->bDel || (needDigest && file->Md5.Empty());
    });
    for (TDuplicateFile* file : FFileList)
        file->bDel = true;
}
