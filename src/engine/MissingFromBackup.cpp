// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/MissingFromBackup.h"

#include "engine/BackupContent.h"
#include "engine/ContentHasher.h"
#include "engine/ProgressPoster.h"
#include "engine/WholeDigests.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// The files to be hashed are what the progress counts; those missing by size take no time.
void PostCandidates(TProgressPoster& poster, const std::vector<TDuplicateFile*>& files) {
    // The count and the total bytes are posted together, once, before hashing starts.
    std::int64_t bytes = 0;
    for (const TDuplicateFile* file : files)
        bytes += file->FileSize;
    poster.Post(spEndCountFiles, static_cast<std::int64_t>(files.size()), bytes);
}

// The same device and inode means the same file, even under two names.
bool SameFile(const TDuplicateFile& a, const TDuplicateFile& b) {
    return a.Device() == b.Device() && a.Inode == b.Inode;
}

// Ascending size, and ties go by Order.
bool BySize(const TDuplicateFile* a, const TDuplicateFile* b) {
    return a->FileSize != b->FileSize ? a->FileSize < b->FileSize : a->Order < b->Order;
}

struct TContentKey {
    std::int64_t Size;
    TMd5Digest Md5;
    bool operator==(const TContentKey&) const = default;
};

// Mixes the hash of the size with the 16 digest bytes, taking them one by one with a multiplier of
// 131.
struct TContentHash {
    std::size_t operator()(const TContentKey& key) const {
        std::size_t h = std::hash<std::int64_t>()(key.Size);
        for (std::uint8_t byte : key.Md5.Bytes())
            h = h * 131 + byte;
        return h;
    }
};

} // namespace

TMissingFromBackup::TMissingFromBackup(const std::atomic<std::int32_t>& stop,
                                       TProgressPoster& poster, unsigned threads, THashCache* cache)
    : FStop(stop), FPoster(poster), FThreads(threads), FCache(cache) {}

// Files that hasSize rejects are missing. Their count becomes Unread, and TakeStamp is called on
// each with both outputs thrown away.
template <typename HasSize>
std::vector<TDuplicateFile*>
TMissingFromBackup::SplitBySize(const std::vector<TDuplicateFile*>& sources, HasSize hasSize,
                                std::vector<TDuplicateFile*>& rest) {
    std::vector<TDuplicateFile*> missing;
    for (TDuplicateFile* file : sources)
        (hasSize(file->FileSize) ? rest : missing).push_back(file);
    FUnread = missing.size();
    // The walk's times wait in the digest's place for the cache; these files are never read.
    std::int64_t unused[2];
    for (TDuplicateFile* file : missing)
        file->TakeStamp(unused[0], unused[1]);
    return missing;
}

std::vector<TDuplicateFile*>
TMissingFromBackup::AgainstFolders(const std::vector<TDuplicateFile*>& sources,
                                   const std::vector<TDuplicateFile*>& backup) {
    // Built once, so each source file's size test is a single lookup.
    const std::unordered_set<std::int64_t> backupSizes = [&] {
        std::unordered_set<std::int64_t> sizes;
        for (const TDuplicateFile* file : backup)
            sizes.insert(file->FileSize);
        return sizes;
    }();
    std::vector<TDuplicateFile*> rest;
    std::vector<TDuplicateFile*> missing = SplitBySize(
        sources, [&](std::int64_t size) { return backupSizes.contains(size); }, rest);
    // A backup file whose size no remaining source file has cannot hold any of their content, so
    // its Md5 is cleared and it is never read.
    std::unordered_set<std::int64_t> wanted;
    for (const TDuplicateFile* file : rest)
        wanted.insert(file->FileSize);
    std::vector<TDuplicateFile*> both = rest;
    for (TDuplicateFile* file : backup) {
        if (wanted.contains(file->FileSize))
            both.push_back(file);
        else
            file->Md5 = {};
    }
    // One digest phase over both sides: a source file and its copy are read side by side.
    std::sort(both.begin(), both.end(), BySize);
    PostCandidates(FPoster, both);
    // A file that no other file matches by content is left with an empty Md5; a source file whose
    // only equal is another source file keeps a digest but finds no entry in held below.
    TContentHasher hasher(dtMd5, FStop, FPoster, FThreads, FCache);
    hasher.Run(both);
    // These replace the counts from any earlier run of this object.
    FBytesRead = hasher.BytesRead();
    FCacheHits = hasher.CacheHits();
    // Per content, the first backup file that holds it and whether another file does too:
    // a file is no copy of itself, nor is another name of it (a hard link).
    struct THolders {
        const TDuplicateFile* First;
        bool Others;
    };
    std::unordered_map<TContentKey, THolders, TContentHash> held;
    for (const TDuplicateFile* file : backup) {
        // Only backup files that kept a digest can prove that a copy exists.
        if (!wanted.contains(file->FileSize) || file->Md5.Empty())
            continue;
        // Only the first holder is kept; a later holder with a different device or inode sets
        // Others. Two hard links of one backup file leave Others false.
        auto [at, added] = held.try_emplace({file->FileSize, file->Md5}, THolders{file, false});
        if (!added && !SameFile(*at->second.First, *file))
            at->second.Others = true;
    }
    // A source file is missing when it has no digest, no backup file holds its content, or its
    // only holder is the file itself, for instance when the backup folder takes in the source's
    // own file.
    for (TDuplicateFile* file : rest) {
        const auto at = file->Md5.Empty() ? held.end() : held.find({file->FileSize, file->Md5});
        if (at == held.end() || (!at->second.Others && SameFile(*at->second.First, *file)))
            missing.push_back(file);
    }
    // missing holds the files found by size first and then those found by content, so it is sorted
    // back into Order.
    return InSourceOrder(std::move(missing));
}

std::vector<TDuplicateFile*>
TMissingFromBackup::AgainstCatalogue(const std::vector<TDuplicateFile*>& sources,
                                     const TBackupContent& backup) {
    std::vector<TDuplicateFile*> rest;
    std::vector<TDuplicateFile*> missing = SplitBySize(
        sources, [&](std::int64_t size) { return backup.HasSize(size); }, rest);
    // Sorted by size before hashing, just as in AgainstFolders.
    std::sort(rest.begin(), rest.end(), BySize);
    PostCandidates(FPoster, rest);
    TWholeDigests digests(FStop, FPoster, FThreads, FCache);
    digests.Run(rest);
    FBytesRead = digests.BytesRead();
    FCacheHits = digests.CacheHits();
    for (TDuplicateFile* file : rest)
        if (!backup.Holds(file->FileSize, file->Md5))
            missing.push_back(file);
    return InSourceOrder(std::move(missing));
}

// Sorts by ascending Order; std::sort is not stable, so files with equal Order come out in no set
// order.
std::vector<TDuplicateFile*>
TMissingFromBackup::InSourceOrder(std::vector<TDuplicateFile*> missing) {
    std::sort(missing.begin(), missing.end(),
              [](const TDuplicateFile* a, const TDuplicateFile* b) { return a->Order < b->Order; });
    return missing;
}
