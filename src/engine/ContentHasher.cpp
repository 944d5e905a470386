// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ContentHasher.h"

#include "engine/CandidateFile.h"
#include "engine/FanOut.h"
#include "engine/HashCache.h"
#include "engine/KnownDigests.h"
#include "engine/Md5Context.h"
#include "engine/Md5Lanes.h"
#include "engine/Md5State.h"
#include "engine/ProgressPoster.h"
#include "engine/ReadOrder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr std::size_t kReadChunk = 512 << 10;
// Files compared side by side share this much buffer, split among the threads; more files,
// smaller chunks.
constexpr std::size_t kSideBySideBudget = 4 << 20;
constexpr std::size_t kMinThreadBudget = 512 << 10;
constexpr std::size_t kMinChunk = 32 << 10;
constexpr std::size_t kFirstChunk = 4 << 10;
// Larger sets of same-size, same-sample files are hashed in batches of this many.
constexpr std::size_t kMaxSideBySide = 64;

TMd5Digest DigestOf(const void* data, std::size_t size) {
    thread_local TMd5Context md5;
    md5.Reset();
    md5.Update(data, size);
    return md5.Final();
}

} // namespace

struct TContentHasher::TBucket {
    std::vector<TDuplicateFile*> Files;
    std::uint64_t Bytes = 0;
    bool SampleEqual = false; // the files share their sample, not only their size
};

TContentHasher::TContentHasher(TDuplicateType mode, const std::atomic<std::int32_t>& stop,
                               TProgressPoster& poster, unsigned threads, THashCache* cache)
    : FMode(mode), FPoster(poster), FFanOut(threads, stop), FCache(cache),
      FOwnExtents(std::make_unique<TFiemapExtentSource>()), FExtents(FOwnExtents.get()) {
    if (cache)
        FKnown = std::make_unique<TKnownDigests>(*cache, mode == dtMd5);
}

void TContentHasher::SetExtentSource(TExtentSource& source) {
    FExtents = &source;
}

TContentHasher::~TContentHasher() = default;

const THashEntry* TContentHasher::Known(const TDuplicateFile& file) const {
    return FKnown ? FKnown->Find(file) : nullptr;
}

void TContentHasher::TakeStored(TDuplicateFile& file) {
    FCacheHits.fetch_add(1, std::memory_order_relaxed);
    if (FPoster.Active())
        FPoster.PostText(spHashFile, file.FileName(), file.FileSize);
}

bool TContentHasher::Run(const std::vector<TDuplicateFile*>& files) {
    FPoster.Post(spBeginHash, static_cast<std::int64_t>(files.size()));
    // The extra threads are there to wait on the disk; with the content cached they would
    // only take turns on the cores, each with its buffers.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (FFanOut.Threads() > cores && SeemsCached(files))
        FFanOut.LimitTo(cores);
    std::vector<TDuplicateFile*> unknown;
    const std::vector<TDuplicateFile*>* toHash = &files;
    if (FCache) {
        unknown = FKnown->Answer(files, FFanOut, [&](TDuplicateFile& file) { TakeStored(file); });
        toHash = &unknown;
    } else {
        std::int64_t unused[2];
        for (TDuplicateFile* file : files)
            file->TakeStamp(unused[0], unused[1]);
    }
    std::vector<TBucket> buckets;
    std::vector<TDuplicateFile*> split;
    if (FMode == dtMd5) {
        split = SplitBySize(*toHash, buckets);
        unknown = {};
        toHash = &split;
    }
    const std::vector<TDuplicateFile*>& firstPass = *toHash;
    HashSamples(firstPass);
    if (Stopped()) {
        // Larger files hold only their samples so far, which must not pass for whole digests.
        if (FMode == dtMd5)
            for (TDuplicateFile* file : firstPass)
                if (file->FileSize >= kSampleThreshold)
                    file->Md5 = {};
        return false;
    }
    if (FMode == dtMd5) {
        BuildBuckets(firstPass, buckets);
        HashBuckets(buckets);
        if (Stopped())
            return false;
    }
    FPoster.Post(spEndHash);
    return true;
}

std::vector<TDuplicateFile*> TContentHasher::SplitBySize(const std::vector<TDuplicateFile*>& files,
                                                         std::vector<TBucket>& buckets) {
    // Files below the sample size are hashed whole right away. Among larger files, a few of
    // one size are compared side by side at once: their first chunk does what a sample
    // would. Only sizes shared by many files take the sample first, to find the few that
    // need a whole read.
    std::vector<TDuplicateFile*> firstPass;
    for (std::size_t first = 0; first < files.size();) {
        std::size_t last = first + 1;
        while (last < files.size() && files[last]->FileSize == files[first]->FileSize)
            ++last;
        const auto begin = files.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = files.begin() + static_cast<std::ptrdiff_t>(last);
        // A size with stored digests takes the sample path, where stored samples stand in
        // for read ones: files whose samples differ are then not read at all, and a stored
        // whole digest is never read again.
        const bool stored = FCache && std::any_of(begin, end, [&](const TDuplicateFile* file) {
                                const THashEntry* known = Known(*file);
                                return known && (!known->Whole.Empty() || !known->Sample.Empty());
                            });
        if (files[first]->FileSize < kSampleThreshold || last - first > kMaxSideBySide || stored) {
            firstPass.insert(firstPass.end(), begin, end);
        } else {
            TBucket bucket;
            bucket.Files.assign(begin, end);
            bucket.Bytes = static_cast<std::uint64_t>(files[first]->FileSize) * (last - first);
            buckets.push_back(std::move(bucket));
        }
        first = last;
    }
    return firstPass;
}

void TContentHasher::HashSamples(const std::vector<TDuplicateFile*>& files) {
    // In the whole-content mode, larger files keep their sample in Md5 until the buckets
    // are built from it; the whole digest, if any, takes its place later.
    // Files are read a batch at a time and the batch hashed at once, a file per SIMD lane.
    constexpr std::size_t kBatch = 64;
    const std::vector<std::size_t> order = ReadingOrder(files);
    auto finish = [&](TDuplicateFile& file, const THashKey& key, std::int64_t started, bool final,
                      const TMd5Digest& digest) {
        file.Md5 = digest;
        if (FCache && !digest.Empty() && THashCache::Settled(key, started)) {
            // What was read follows the size the file has now, which the key holds.
            const bool wholeRead = final && FMode == dtMd5;
            const bool keySmall = key.Size < kSampleThreshold;
            FCache->Store(key, {wholeRead && !keySmall ? TMd5Digest{} : digest,
                                wholeRead || keySmall ? digest : TMd5Digest{}});
        }
    };
    FFanOut.Run((order.size() + kBatch - 1) / kBatch, 1, [&](std::size_t batch) {
        thread_local std::unique_ptr<char[]> space;
        if (!space)
            space = std::make_unique_for_overwrite<char[]>(kBatch * kSampleThreshold);
        struct TPending {
            TDuplicateFile* File;
            THashKey Key;
            std::int64_t Started;
            bool Final;
        };
        std::array<TPending, kBatch> pending;
        std::array<TMd5Lanes::TMessage, kBatch> jobs;
        std::size_t count = 0;
        for (std::size_t k = batch * kBatch; k < std::min(order.size(), (batch + 1) * kBatch);
             ++k) {
            // A stop ends the batch: what was read so far is still hashed and kept.
            if (Stopped())
                break;
            TDuplicateFile& file = *files[order[k]];
            const bool final = FMode == dtMd5Part || file.FileSize < kSampleThreshold;
            if (final && FPoster.Active())
                FPoster.PostText(spHashFile, file.FileName(), file.FileSize);
            // Below the sample size the sample is the whole content: one digest for both.
            const THashEntry* known = Known(file);
            if (known && !known->Sample.Empty()) {
                file.Md5 = known->Sample;
                if (final)
                    FCacheHits.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            const std::int64_t started = FCache ? THashCache::NowNs() : 0;
            THashKey key;
            TMd5Digest digest;
            char* buffer = space.get() + count * kSampleThreshold;
            // Only a first look for larger files in the whole-content mode: the whole
            // content decides, and its message comes later.
            const auto length =
                CandidateContent(file, final && FMode == dtMd5, key, buffer, digest);
            if (!length) {
                finish(file, key, started, final, digest);
                continue;
            }
            pending[count] = {&file, key, started, final};
            jobs[count] = {buffer, *length, {}};
            ++count;
        }
        TMd5Lanes::Digest(std::span(jobs.data(), count));
        for (std::size_t i = 0; i < count; ++i)
            finish(*pending[i].File, pending[i].Key, pending[i].Started, pending[i].Final,
                   jobs[i].Digest);
    });
}

void TContentHasher::BuildBuckets(const std::vector<TDuplicateFile*>& files,
                                  std::vector<TBucket>& buckets) {
    auto sample = [&](std::size_t i) -> const TMd5Digest& { return files[i]->Md5; };
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (files[i]->FileSize >= kSampleThreshold)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (files[a]->FileSize != files[b]->FileSize)
            return files[a]->FileSize < files[b]->FileSize;
        return Compare(sample(a), sample(b)) < 0;
    });

    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() &&
               files[order[last]]->FileSize == files[order[first]]->FileSize &&
               sample(order[last]) == sample(order[first]))
            ++last;
        if (last - first >= 2 && !sample(order[first]).Empty()) {
            TBucket bucket;
            for (std::size_t k = first; k < last; ++k)
                bucket.Files.push_back(files[order[k]]);
            bucket.Bytes =
                static_cast<std::uint64_t>(files[order[first]]->FileSize) * (last - first);
            bucket.SampleEqual = true;
            buckets.push_back(std::move(bucket));
        } else if (FPoster.Active()) {
            // No other file can share this content: it is done without a whole read.
            for (std::size_t k = first; k < last; ++k)
                FPoster.PostText(spHashFile, files[order[k]]->FileName(),
                                 files[order[k]]->FileSize);
        }
        first = last;
    }
    // A sample is no digest of the whole content: no file keeps it.
    for (std::size_t i : order)
        files[i]->Md5 = {};
    // Largest work first, so that the cores finish together.
    std::stable_sort(buckets.begin(), buckets.end(),
                     [](const TBucket& a, const TBucket& b) { return a.Bytes > b.Bytes; });
}

std::vector<std::size_t> TContentHasher::ReadingOrder(const std::vector<TDuplicateFile*>& files) {
    // Elsewhere folder by folder, each folder's path then resolved once per batch; on a
    // rotating disk in the order of the data on the disk, which the reads follow.
    std::vector<std::optional<std::uint64_t>> extents;
    std::vector<std::size_t> wanted;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const THashEntry* known = Known(*files[i]);
        if (FExtents->Rotational(files[i]->Device()) && !(known && !known->Sample.Empty()))
            wanted.push_back(i);
    }
    // Only files on rotating disks have their extents asked for, and looked up by DiskOrder.
    if (!wanted.empty())
        extents.resize(files.size());
    FFanOut.Run(wanted.size(), 64, [&](std::size_t k) {
        const TDuplicateFile& file = *files[wanted[k]];
        const int folder = TCandidateFile::FolderOf(file);
        if (folder >= 0)
            extents[wanted[k]] = FExtents->FirstExtent(folder, file);
    });
    return DiskOrder(files, extents, *FExtents);
}

namespace {

struct TContentClass {
    std::vector<std::size_t> Members;
    TMd5State Md5;
    // The chunk just read, which Md5 has yet to take in.
    const char* Data = nullptr;
    std::size_t Length = 0;
    // The content's first and last KiB so far: its sample digest, for the cache.
    std::array<char, kSampleEnd> Head{};
    std::array<char, kSampleEnd> Tail{};
};

// Hashes files of equal size and sample side by side. Files are read chunk by chunk;
// after each chunk the files of a class are split by content, each distinct content is
// hashed once, and (when dropLoners) a file whose content no other file shares so far is
// dropped, since it can form no group. A step reads and splits; the chunk's digest work is
// handed out (Pending), so that one thread can hash the contents of many sets at once.
class TSideBySide {
public:
    // Nothing is opened before Begin: a thread holds many sets, and a size shared by
    // thousands of files makes many sets at once, which must not take as many descriptors.
    TSideBySide(const std::vector<TDuplicateFile*>& files, bool dropLoners, THashCache* cache,
                bool completeLoners, std::size_t budget)
        : FDropLoners(dropLoners), FSize(files.front()->FileSize), FCache(cache),
          FCompleteLoners(cache && completeLoners), FFiles(files),
          FChunkCapacity(std::clamp(budget / files.size(), kMinChunk, kReadChunk)),
          FPlanned(files.size() * FChunkCapacity), FFileCount(files.size()) {}

    /// The most room the buffers take from Begin until the set is dropped.
    std::size_t BufferBytes() const { return FPlanned; }

    /// The bytes of the set's files passed since the last call: as far as the reading has
    /// got in each, or, Done, all of them (files dropped or failed count as passed).
    std::int64_t TakeRead(bool Done) {
        const auto count = static_cast<std::int64_t>(FFileCount);
        const std::int64_t reached = count * (Done ? FSize : std::min(FOffset, FSize));
        const std::int64_t delta = reached - FCredited;
        FCredited = reached;
        return delta;
    }

    /// Opens the files; false when there is nothing to read.
    bool Begin() {
        FStarted = FCache ? THashCache::NowNs() : 0;
        std::erase_if(FFiles, [&](TDuplicateFile* file) {
            TCandidateFile handle(*file);
            if (!handle.IsOpen() || handle.Size() != file->FileSize)
                return true;
            handle.AdviseSequential();
            FHandles.push_back(std::move(handle));
            return false;
        });
        if (FFiles.empty() || (FDropLoners && FFiles.size() < 2))
            return false;
        FStorage = std::make_unique_for_overwrite<char[]>(FFiles.size() * FChunkCapacity);
        for (std::size_t i = 0; i < FFiles.size(); ++i)
            FBuffers.push_back(FStorage.get() + i * FChunkCapacity);
        // Small at first: most files of equal size differ early, and then a few KiB decide.
        FChunk = kFirstChunk;
        FClasses.resize(1);
        for (std::size_t i = 0; i < FFiles.size(); ++i)
            FClasses[0].Members.push_back(i);
        return true;
    }

    /// Reads the next chunk and splits the classes by it; false when the files are done.
    /// Every class must have taken in its pending chunk (Pending) before the next step.
    bool Step() {
        if (FOffset >= FSize || FClasses.empty())
            return false;
        const std::size_t length =
            static_cast<std::size_t>(std::min(static_cast<std::int64_t>(FChunk), FSize - FOffset));
        std::vector<TContentClass> next;
        for (auto& contentClass : FClasses)
            SplitClass(contentClass, FOffset, length, next);
        FClasses = std::move(next);
        FOffset += static_cast<std::int64_t>(length);
        FChunk = std::min(FChunk * 16, FChunkCapacity);
        return true;
    }

    void Pending(std::vector<TMd5Lanes::TUpdate>& updates) {
        for (auto& contentClass : FClasses)
            if (contentClass.Length) {
                updates.push_back({&contentClass.Md5, contentClass.Data, contentClass.Length});
                contentClass.Length = 0;
            }
    }

    /// Gives each file left its digest, once the last step's chunk was taken in.
    void End() {
        for (auto& contentClass : FClasses) {
            const TMd5Digest digest = contentClass.Md5.Final();
            TMd5Digest sample;
            if (FCache) {
                char bytes[2 * kSampleEnd];
                std::memcpy(bytes, contentClass.Head.data(), kSampleEnd);
                std::memcpy(bytes + kSampleEnd, contentClass.Tail.data(), kSampleEnd);
                sample = DigestOf(bytes, sizeof bytes);
            }
            for (std::size_t i : contentClass.Members) {
                if (!FHandles[i].CurrentSizeIs(FSize)) // changed while read: no digest
                    continue;
                FFiles[i]->Md5 = digest;
                if (FCache && THashCache::Settled(FHandles[i].Key(), FStarted))
                    FCache->Store(FHandles[i].Key(), {sample, digest});
            }
        }
    }

private:
    void SplitClass(TContentClass& source, std::int64_t offset, std::size_t length,
                    std::vector<TContentClass>& next) {
        std::vector<std::vector<std::size_t>> parts;
        for (std::size_t i : source.Members) {
            if (!FHandles[i].ReadAt(FBuffers[i], length, offset)) {
                FHandles[i].Close();
                continue;
            }
            auto same = std::find_if(parts.begin(), parts.end(), [&](const auto& part) {
                return std::memcmp(FBuffers[part.front()], FBuffers[i], length) == 0;
            });
            if (same != parts.end())
                same->push_back(i);
            else
                parts.push_back({i});
        }
        std::erase_if(parts, [&](const auto& part) {
            if (!FDropLoners || part.size() > 1)
                return false;
            if (FCompleteLoners)
                StoreLonerWhole(part.front(), source, offset, length);
            else if (FCache)
                StoreLonerSample(part.front(),
                                 offset == 0 ? FBuffers[part.front()] : source.Head.data());
            FHandles[part.front()].Close();
            return true;
        });
        for (std::size_t p = 0; p < parts.size(); ++p) {
            TContentClass split;
            split.Members = std::move(parts[p]);
            split.Md5 = source.Md5;
            const char* data = FBuffers[split.Members.front()];
            split.Data = data;
            split.Length = length;
            if (FCache)
                KeepEnds(source, split, data, offset, length);
            next.push_back(std::move(split));
        }
    }

    // A file dropped early still has its sample stored: the next search then sees at once
    // that it has no twin, without reading it again.
    void StoreLonerSample(std::size_t i, const char* head) {
        char bytes[2 * kSampleEnd];
        std::memcpy(bytes, head, kSampleEnd);
        const TCandidateFile& handle = FHandles[i];
        if (!handle.ReadAt(bytes + kSampleEnd, kSampleEnd,
                           FSize - static_cast<std::int64_t>(kSampleEnd)) ||
            !handle.CurrentSizeIs(FSize) || !THashCache::Settled(handle.Key(), FStarted))
            return;
        FCache->Store(handle.Key(), {DigestOf(bytes, sizeof bytes), {}});
    }

    // A file that shares its sample with others yet differs from them in between would be
    // read again by every rescan, as the stored sample cannot tell it from its look-alikes:
    // with a cache it is read to its end once, and its whole digest stored.
    void StoreLonerWhole(std::size_t i, const TContentClass& source, std::int64_t offset,
                         std::size_t length) {
        const TCandidateFile& handle = FHandles[i];
        char ends[2 * kSampleEnd];
        std::memcpy(ends, offset == 0 ? FBuffers[i] : source.Head.data(), kSampleEnd);
        TMd5State md5 = source.Md5;
        md5.Update(FBuffers[i], length);
        for (std::int64_t at = offset + static_cast<std::int64_t>(length); at < FSize;) {
            const std::size_t n = static_cast<std::size_t>(
                std::min(static_cast<std::int64_t>(FChunkCapacity), FSize - at));
            if (!handle.ReadAt(FBuffers[i], n, at))
                return;
            md5.Update(FBuffers[i], n);
            at += static_cast<std::int64_t>(n);
        }
        if (!handle.ReadAt(ends + kSampleEnd, kSampleEnd,
                           FSize - static_cast<std::int64_t>(kSampleEnd)) ||
            !handle.CurrentSizeIs(FSize) || !THashCache::Settled(handle.Key(), FStarted))
            return;
        FCache->Store(handle.Key(), {DigestOf(ends, sizeof ends), md5.Final()});
    }

    // Files of the sample path are 8 KiB or more, and the first chunk holds a whole KiB.
    static void KeepEnds(const TContentClass& source, TContentClass& split, const char* data,
                         std::int64_t offset, std::size_t length) {
        if (offset == 0)
            std::memcpy(split.Head.data(), data, std::min(length, kSampleEnd));
        else
            split.Head = source.Head;
        if (length >= kSampleEnd) {
            std::memcpy(split.Tail.data(), data + length - kSampleEnd, kSampleEnd);
        } else {
            std::memcpy(split.Tail.data(), source.Tail.data() + length, kSampleEnd - length);
            std::memcpy(split.Tail.data() + kSampleEnd - length, data, length);
        }
    }

    bool FDropLoners;
    std::int64_t FSize;
    THashCache* FCache;
    bool FCompleteLoners;
    std::vector<TDuplicateFile*> FFiles;
    std::size_t FChunkCapacity;
    std::size_t FPlanned;
    std::size_t FFileCount;
    std::int64_t FCredited = 0;
    std::size_t FChunk = 0;
    std::int64_t FOffset = 0;
    std::int64_t FStarted = 0;
    std::vector<TCandidateFile> FHandles;
    std::unique_ptr<char[]> FStorage;
    std::vector<char*> FBuffers;
    std::vector<TContentClass> FClasses;
};

} // namespace

void TContentHasher::HashBuckets(std::vector<TBucket>& buckets) {
    const std::size_t budget = std::max(kMinThreadBudget, kSideBySideBudget / FFanOut.Threads());
    // With the content cached, each thread reads many sets side by side at once and hashes
    // their contents together on SIMD lanes. Waiting on a disk, it reads one set at a time,
    // in larger chunks.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t together = FFanOut.Threads() > cores ? 1 : 2 * TMd5Lanes::Width();
    // One whole-content stream per rotating disk: two would make its head seek between them.
    std::map<std::uint64_t, std::unique_ptr<std::mutex>> streams;
    for (const TBucket& bucket : buckets) {
        const std::uint64_t device = bucket.Files.front()->Device();
        if (!streams.contains(device) && FExtents->Rotational(device))
            streams.emplace(device, std::make_unique<std::mutex>());
    }
    using TSides = std::vector<std::unique_ptr<TSideBySide>>;
    // The sets of a bucket's files to read; files whose whole digest is stored take it.
    auto prepare = [&](const TBucket& bucket, std::size_t share, TSides& sides) {
        const auto& files = bucket.Files;
        std::vector<TDuplicateFile*> toRead;
        for (TDuplicateFile* file : files) {
            const THashEntry* known = Known(*file);
            const bool stored = known && !known->Whole.Empty();
            // A file to be read counts its bytes as they are read (spHashBytes), so that
            // progress does not run ahead of the reading of large files.
            if (FPoster.Active())
                FPoster.PostText(spHashFile, file->FileName(), stored ? file->FileSize : 0);
            if (stored) {
                file->Md5 = known->Whole;
                FCacheHits.fetch_add(1, std::memory_order_relaxed);
            } else {
                toRead.push_back(file);
            }
        }
        // A file may only be dropped as a loner when all its possible twins are in view,
        // stored ones included.
        const bool dropLoners = toRead.size() == files.size() && files.size() <= kMaxSideBySide;
        for (std::size_t first = 0; first < toRead.size(); first += kMaxSideBySide) {
            const std::vector<TDuplicateFile*> batch(
                toRead.begin() + static_cast<std::ptrdiff_t>(first),
                toRead.begin() +
                    static_cast<std::ptrdiff_t>(std::min(toRead.size(), first + kMaxSideBySide)));
            sides.push_back(std::make_unique<TSideBySide>(batch, dropLoners, FCache,
                                                          bucket.SampleEqual, share));
        }
    };
    // Steps every set once and hashes what they read; the sets done are ended and dropped.
    auto postRead = [&](std::int64_t bytes) {
        if (bytes > 0 && FPoster.Active())
            FPoster.Post(spHashBytes, 0, bytes);
    };
    auto step = [&](TSides& sides, std::size_t& held, std::vector<TMd5Lanes::TUpdate>& updates) {
        updates.clear();
        std::int64_t read = 0;
        for (auto side = sides.begin(); side != sides.end();) {
            if ((*side)->Step()) {
                (*side)->Pending(updates);
                read += (*side)->TakeRead(false);
                ++side;
            } else {
                (*side)->End();
                read += (*side)->TakeRead(true);
                held -= (*side)->BufferBytes();
                side = sides.erase(side);
            }
        }
        postRead(read);
        if (!Stopped()) // a stopped search leaves these files without digests
            TMd5Lanes::Update(updates);
    };
    std::atomic<std::size_t> next{0};
    FFanOut.Run(FFanOut.Threads(), 1, [&](std::size_t) {
        TSides active, waiting;
        std::size_t held = 0;
        std::vector<TMd5Lanes::TUpdate> updates;
        for (;;) {
            while (!Stopped()) {
                if (waiting.empty()) {
                    const std::size_t b = next.fetch_add(1, std::memory_order_relaxed);
                    if (b >= buckets.size())
                        break;
                    const auto stream = streams.find(buckets[b].Files.front()->Device());
                    if (stream == streams.end()) {
                        prepare(buckets[b], budget / together, waiting);
                        std::reverse(waiting.begin(), waiting.end());
                        continue;
                    }
                    const std::lock_guard turn(*stream->second);
                    TSides sides;
                    prepare(buckets[b], budget, sides);
                    for (auto& side : sides) {
                        if (!side->Begin()) {
                            postRead(side->TakeRead(true));
                            continue;
                        }
                        std::size_t alone = side->BufferBytes();
                        TSides one;
                        one.push_back(std::move(side));
                        while (!one.empty() && !Stopped())
                            step(one, alone, updates);
                    }
                    continue;
                }
                const std::size_t need = waiting.back()->BufferBytes();
                if (!active.empty() && (active.size() >= together || held + need > budget))
                    break;
                if (waiting.back()->Begin()) {
                    held += need;
                    active.push_back(std::move(waiting.back()));
                } else {
                    postRead(waiting.back()->TakeRead(true));
                }
                waiting.pop_back();
            }
            if (active.empty() || Stopped())
                return;
            step(active, held, updates);
        }
    });
}
