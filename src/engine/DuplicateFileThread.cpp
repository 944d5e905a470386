// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DuplicateFileThread.h"

#include "engine/ContentHasher.h"
#include "engine/FileStore.h"
#include "engine/FolderWalker.h"
#include "engine/HashCache.h"
#include "engine/PictureGroups.h"
#include "engine/PictureHasher.h"
#include "engine/TextCompare.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

int CompareNumbers(std::int64_t a, std::int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Compares the full paths without composing them: the folder texts first, then the rest.
int CompareFileNames(const TDuplicateFile& a, const TDuplicateFile& b) {
    if (a.Folder().data() == b.Folder().data())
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
    case dtPictures:
        return false; // grouped by GroupPictures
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
    CollectFiles();
    if (FRequest.Mode == dtPictures) {
        ComputePictureHashes();
        GroupSimilarPictures();
    } else {
        if (IsDigestMode(FRequest.Mode))
            ComputeDigests();
        GroupFiles();
    }
    FPoster.Post(spFinish);
}

void TDuplicateFileThread::CollectFiles() {
    FPoster.Post(spBeginCountFiles);

    TWalkOptions options;
    options.Locations = FRequest.Locations;
    options.ExcludeFolders = FRequest.ExcludeFolders;
    for (const auto& mask : FRequest.IncludeMasks)
        options.IncludeMasks.emplace_back(mask);
    for (const auto& mask : FRequest.ExcludeMasks)
        options.ExcludeMasks.emplace_back(mask);
    options.BeginSize = FRequest.BeginSize;
    options.EndSize = FRequest.EndSize;
    options.Threads = FThreads;
    options.KeepStamps = (IsDigestMode(FRequest.Mode) || FRequest.Mode == dtPictures) &&
                         !FRequest.HashCacheFile.empty();
    TFolderWalker(options, FStop, FPoster).Run(FFileList, FStore);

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

void TDuplicateFileThread::ComputeDigests() {
    // Written out and closed before the search ends, so the next search finds every entry.
    const std::unique_ptr<THashCache> cache = THashCache::Open(FRequest.HashCacheFile);
    TContentHasher hasher(FRequest.Mode, FStop, FPoster, FThreads, cache.get());
    hasher.Run(FFileList);
    FStats.BytesRead = hasher.BytesRead();
    FStats.CacheHits = hasher.CacheHits();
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
        SortAndMark(FFileList, SizeMd5Key, [](const TDuplicateFile& a, const TDuplicateFile& b) {
            const int c = CompareFileNames(a, b);
            return c ? c : CompareOrder(a, b);
        });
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
    FPoster.Post(spEndCountResult, static_cast<std::int64_t>(FFileList.size()));
    CompactResult();
}

void TDuplicateFileThread::CompactResult() {
    // The store still holds every file the walk collected; the result usually needs a
    // small part of it. Copy that part into a store of its own and let the rest go, block
    // by block as the copying passes it, so that both stores are never held whole at once.
    FFileList = {};
    TFileStore compact;
    // Folder entries first: they may lie in any block. Each text is copied once, also when
    // entries of another device share it.
    std::unordered_map<const char*, std::string_view> texts;
    std::unordered_map<const TFolderEntry*, const TFolderEntry*> folders;
    for (const auto& group : FDuplicateResult)
        for (const TDuplicateFile* file : group) {
            auto [folder, added] = folders.try_emplace(file->FolderEntry);
            if (!added || !file->FolderEntry)
                continue;
            const std::string_view was = file->FolderEntry->Folder();
            auto [text, newText] = texts.try_emplace(was.data());
            if (newText)
                text->second = std::string_view(compact.CopyText(was), was.size());
            folder->second = compact.NewFolderEntry(text->second, file->FolderEntry->Device);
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
        copy->FolderEntry = folders.at(file->FolderEntry);
        copy->Name = compact.CopyText(file->Name);
        *move.Slot = copy;
    }
    FStore.Swap(compact);
}

void TDuplicateFileThread::DropSecondNames(bool keepAlone) {
    // Names of one file share its size, so only the files that passed the size filter need a
    // look, and only within their size: the list is sorted by size, then collection order.
    std::vector<TDuplicateFile*> kept, run;
    kept.reserve(FFileList.size());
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
            const std::size_t from = kept.size();
            kept.insert(kept.end(), run.begin(), end);
            std::sort(kept.begin() + static_cast<std::ptrdiff_t>(from), kept.end(),
                      [](const TDuplicateFile* a, const TDuplicateFile* b) {
                          return a->Order < b->Order;
                      });
        }
        first = last;
    }
    FFileList = std::move(kept);
}

void TDuplicateFileThread::RemoveUnmarked(bool needDigest) {
    // Records live in the store; dropping them from the list is all that "freeing" takes.
    std::erase_if(FFileList, [&](const TDuplicateFile* file) {
        return file->bDel || (needDigest && file->Md5.Empty());
    });
    for (TDuplicateFile* file : FFileList)
        file->bDel = true;
}
