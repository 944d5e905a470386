// SPDX-License-Identifier: GPL-3.0-or-later
//
// The digest phase, as Run takes its steps:
//   1. answer from the cache: candidates whose stored digests are final take them (TKnownDigests);
//   2. split by size (whole-content mode): a few files of one size go straight to step 5;
//   3. samples on lanes: the rest are read (the whole file below 8 KiB, else the first and
//      last KiB) in batches and hashed together on SIMD lanes, in the reading order;
//   4. buckets of equal samples (whole-content mode): files of one size and sample;
//   5. side by side: each bucket's files are read together and compared (TSideBySide).
// Whether a file needs more than its first read is decided in one place, NeedsWholeRead.
// Reading one candidate lives in TCandidateFile, the threads in TFanOut.
#include "engine/ContentHasher.h"

#include "engine/CandidateFile.h"
#include "engine/EqualRuns.h"
#include "engine/FanOut.h"
#include "engine/HashCache.h"
#include "engine/KnownDigests.h"
#include "engine/Md5Lanes.h"
#include "engine/ProgressPoster.h"
#include "engine/ReadOrder.h"
#include "engine/SideBySide.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Files compared side by side share this much buffer, split among the threads; more files,
// smaller chunks.
constexpr std::size_t kSideBySideBudget = 4 << 20;
constexpr std::size_t kMinThreadBudget = 512 << 10;
// Larger sets of same-size, same-sample files are hashed in batches of this many.
constexpr std::size_t kMaxSideBySide = 64;
// Candidates read for their first digest at a time, hashed together, a file per SIMD lane.
constexpr std::size_t kSampleBatch = 64;

using TSides = std::vector<std::unique_ptr<TSideBySide>>;

} // namespace

struct TContentHasher::TBucket {
    std::vector<TDuplicateFile*> Files;
    std::uint64_t Bytes = 0;
    bool SampleEqual = false; // the files share their sample, not only their size
};

// A first read waiting for its digest from the lanes.
struct TContentHasher::TSampleRead {
    TDuplicateFile* File;
    THashKey Key;
    std::int64_t Started;
    bool Final; // the digest is the file's last: no whole read follows
};

// How the buckets are shared out among the threads.
struct TContentHasher::TBucketPlan {
    std::vector<TBucket>& Buckets;
    std::size_t Budget;   // buffer bytes per thread
    std::size_t Together; // sets a thread keeps open at once
    // One whole-content stream per rotating disk: two would make its head seek between them.
    std::map<std::uint64_t, std::unique_ptr<std::mutex>> Streams;
    std::atomic<std::size_t> Next{0};
};

// The side-by-side sets one thread holds.
struct TContentHasher::TThreadSets {
    TSides Active, Waiting;
    std::size_t Held = 0; // buffer bytes of the active sets
    std::vector<TMd5Lanes::TUpdate> Updates;
};

TContentHasher::TContentHasher(TDuplicateType mode, const std::atomic<std::int32_t>& stop,
                               TProgressPoster& poster, unsigned threads, THashCache* cache)
    : FWhole(mode == dtMd5), FPoster(poster), FFanOut(threads, stop), FCache(cache),
      FOwnExtents(std::make_unique<TFiemapExtentSource>()), FExtents(FOwnExtents.get()) {
    if (cache)
        FKnown = std::make_unique<TKnownDigests>(*cache, FWhole);
}

void TContentHasher::SetExtentSource(TExtentSource& source) {
    FExtents = &source;
}

TContentHasher::~TContentHasher() = default;

bool TContentHasher::Run(const std::vector<TDuplicateFile*>& files) {
    FPoster.Post(spBeginHash, static_cast<std::int64_t>(files.size()));
    FitThreads(files);
    std::vector<TDuplicateFile*> left;
    const std::vector<TDuplicateFile*>* toRead = AnswerFromCache(files, left);
    std::vector<TBucket> buckets;
    if (FWhole) {
        left = SplitBySize(*toRead, buckets);
        toRead = &left;
    }
    HashSamples(*toRead);
    if (Stopped()) {
        // Larger files hold only their samples so far, which must not pass for whole digests.
        for (TDuplicateFile* file : *toRead)
            if (NeedsWholeRead(FWhole, file->FileSize))
                file->Md5 = {};
        return false;
    }
    if (FWhole) {
        BuildBuckets(*toRead, buckets);
        HashBuckets(buckets);
        if (Stopped())
            return false;
    }
    FPoster.Post(spEndHash);
    return true;
}

void TContentHasher::FitThreads(const std::vector<TDuplicateFile*>& files) {
    // The extra threads are there to wait on the disk; with the content cached they would
    // only take turns on the cores, each with its buffers.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (FFanOut.Threads() > cores && SeemsCached(files))
        FFanOut.LimitTo(cores);
}

const std::vector<TDuplicateFile*>*
TContentHasher::AnswerFromCache(const std::vector<TDuplicateFile*>& files,
                                std::vector<TDuplicateFile*>& left) {
    if (!FKnown) {
        // The walk's times, kept in the digest's place for the cache, are not wanted.
        std::int64_t unused[2];
        for (TDuplicateFile* file : files)
            file->TakeStamp(unused[0], unused[1]);
        return &files;
    }
    left = FKnown->Answer(files, FFanOut, [&](TDuplicateFile& file) { TakeStored(file); });
    return &left;
}

const THashEntry* TContentHasher::Known(const TDuplicateFile& file) const {
    return FKnown ? FKnown->Find(file) : nullptr;
}

void TContentHasher::TakeStored(TDuplicateFile& file) {
    FCacheHits.fetch_add(1, std::memory_order_relaxed);
    if (FPoster.Active())
        FPoster.PostText(spHashFile, file.FileName(), file.FileSize);
}

std::vector<TDuplicateFile*> TContentHasher::SplitBySize(const std::vector<TDuplicateFile*>& files,
                                                         std::vector<TBucket>& buckets) {
    // Files below the sample size are hashed whole right away. Among larger files, a few of
    // one size are compared side by side at once: their first chunk does what a sample
    // would. Only sizes shared by many files take the sample first, to find the few that
    // need a whole read.
    std::vector<TDuplicateFile*> firstPass;
    ForEachSizeRun(files, [&](std::size_t first, std::size_t last) {
        const auto begin = files.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = files.begin() + static_cast<std::ptrdiff_t>(last);
        // A size with stored digests takes the sample path, where stored samples stand in
        // for read ones: files whose samples differ are then not read at all, and a stored
        // whole digest is never read again.
        const bool stored = FKnown && std::any_of(begin, end, [&](const TDuplicateFile* file) {
                                const THashEntry* known = Known(*file);
                                return known && (!known->Whole.Empty() || !known->Sample.Empty());
                            });
        if (!NeedsWholeRead(FWhole, files[first]->FileSize) || last - first > kMaxSideBySide ||
            stored) {
            firstPass.insert(firstPass.end(), begin, end);
            return;
        }
        TBucket bucket;
        bucket.Files.assign(begin, end);
        bucket.Bytes = static_cast<std::uint64_t>(files[first]->FileSize) * (last - first);
        buckets.push_back(std::move(bucket));
    });
    return firstPass;
}

void TContentHasher::HashSamples(const std::vector<TDuplicateFile*>& files) {
    // In the whole-content mode, larger files keep their sample in Md5 until the buckets
    // are built from it; the whole digest, if any, takes its place later.
    const std::vector<std::uint32_t> order = ReadingOrder(files);
    FFanOut.Run((order.size() + kSampleBatch - 1) / kSampleBatch, 1, [&](std::size_t batch) {
        const std::size_t first = batch * kSampleBatch;
        HashSampleBatch(files, order, first, std::min(order.size(), first + kSampleBatch));
    });
}

void TContentHasher::HashSampleBatch(const std::vector<TDuplicateFile*>& files,
                                     const std::vector<std::uint32_t>& order, std::size_t first,
                                     std::size_t last) {
    thread_local std::unique_ptr<char[]> space;
    if (!space)
        space = std::make_unique_for_overwrite<char[]>(kSampleBatch * kSampleThreshold);
    std::array<TSampleRead, kSampleBatch> pending;
    std::array<TMd5Lanes::TMessage, kSampleBatch> jobs;
    std::size_t count = 0;
    for (std::size_t k = first; k < last; ++k) {
        // A stop ends the batch: what was read so far is still hashed and kept.
        if (Stopped())
            break;
        TDuplicateFile& file = *files[order[k]];
        const bool final = !NeedsWholeRead(FWhole, file.FileSize);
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
        const TSampleRead read{&file, {}, FCache ? THashCache::NowNs() : 0, final};
        pending[count] = read;
        TMd5Digest digest;
        char* buffer = space.get() + count * kSampleThreshold;
        // Only a first look for larger files in the whole-content mode: the whole
        // content decides, and its message comes later.
        const auto length =
            CandidateContent(file, final && FWhole, pending[count].Key, buffer, digest);
        if (!length) {
            KeepFirstDigest(pending[count], digest);
            continue;
        }
        jobs[count] = {buffer, *length, {}};
        ++count;
    }
    TMd5Lanes::Digest(std::span(jobs.data(), count));
    for (std::size_t i = 0; i < count; ++i)
        KeepFirstDigest(pending[i], jobs[i].Digest);
}

void TContentHasher::KeepFirstDigest(const TSampleRead& read, const TMd5Digest& digest) {
    read.File->Md5 = digest;
    if (!FCache || digest.Empty() || !THashCache::Settled(read.Key, read.Started))
        return;
    // What was read follows the size the file has now, which the key holds.
    const bool wholeRead = read.Final && FWhole;
    const bool keySmall = read.Key.Size < kSampleThreshold;
    FCache->Store(read.Key, {wholeRead && !keySmall ? TMd5Digest{} : digest,
                             wholeRead || keySmall ? digest : TMd5Digest{}});
}

void TContentHasher::BuildBuckets(const std::vector<TDuplicateFile*>& files,
                                  std::vector<TBucket>& buckets) {
    auto sample = [&](std::size_t i) -> const TMd5Digest& { return files[i]->Md5; };
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (NeedsWholeRead(FWhole, files[i]->FileSize))
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (files[a]->FileSize != files[b]->FileSize)
            return files[a]->FileSize < files[b]->FileSize;
        return Compare(sample(a), sample(b)) < 0;
    });
    auto same = [&](std::size_t first, std::size_t k) {
        return files[order[k]]->FileSize == files[order[first]]->FileSize &&
               sample(order[k]) == sample(order[first]);
    };
    ForEachRun(order.size(), same, [&](std::size_t first, std::size_t last) {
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
    });
    // A sample is no digest of the whole content: no file keeps it.
    for (std::size_t i : order)
        files[i]->Md5 = {};
    // Largest work first, so that the cores finish together.
    std::stable_sort(buckets.begin(), buckets.end(),
                     [](const TBucket& a, const TBucket& b) { return a.Bytes > b.Bytes; });
}

std::vector<std::uint32_t> TContentHasher::ReadingOrder(const std::vector<TDuplicateFile*>& files) {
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

void TContentHasher::HashBuckets(std::vector<TBucket>& buckets) {
    // With the content cached, each thread reads many sets side by side at once and hashes
    // their contents together on SIMD lanes. Waiting on a disk, it reads one set at a time,
    // in larger chunks.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    TBucketPlan plan{buckets,
                     std::max(kMinThreadBudget, kSideBySideBudget / FFanOut.Threads()),
                     FFanOut.Threads() > cores ? 1 : 2 * TMd5Lanes::Width(),
                     {}};
    for (const TBucket& bucket : buckets) {
        const std::uint64_t device = bucket.Files.front()->Device();
        if (!plan.Streams.contains(device) && FExtents->Rotational(device))
            plan.Streams.emplace(device, std::make_unique<std::mutex>());
    }
    FFanOut.Run(FFanOut.Threads(), 1, [&](std::size_t) { HashBucketsOnThread(plan); });
}

void TContentHasher::HashBucketsOnThread(TBucketPlan& plan) {
    TThreadSets sets;
    for (;;) {
        while (!Stopped()) {
            if (sets.Waiting.empty()) {
                const std::size_t b = plan.Next.fetch_add(1, std::memory_order_relaxed);
                if (b >= plan.Buckets.size())
                    break;
                const auto stream = plan.Streams.find(plan.Buckets[b].Files.front()->Device());
                if (stream != plan.Streams.end()) {
                    const std::lock_guard turn(*stream->second);
                    ReadAlone(plan.Buckets[b], plan.Budget, sets);
                    continue;
                }
                PrepareSets(plan.Buckets[b], plan.Budget / plan.Together, sets.Waiting);
                std::reverse(sets.Waiting.begin(), sets.Waiting.end());
                continue;
            }
            const std::size_t need = sets.Waiting.back()->BufferBytes();
            if (!sets.Active.empty() &&
                (sets.Active.size() >= plan.Together || sets.Held + need > plan.Budget))
                break;
            if (sets.Waiting.back()->Begin()) {
                sets.Held += need;
                sets.Active.push_back(std::move(sets.Waiting.back()));
            } else {
                PostRead(sets.Waiting.back()->TakeRead(true));
            }
            sets.Waiting.pop_back();
        }
        if (sets.Active.empty() || Stopped())
            return;
        StepSets(sets.Active, sets.Held, sets.Updates);
    }
}

void TContentHasher::ReadAlone(const TBucket& bucket, std::size_t budget, TThreadSets& sets) {
    TSides sides;
    PrepareSets(bucket, budget, sides);
    for (auto& side : sides) {
        if (!side->Begin()) {
            PostRead(side->TakeRead(true));
            continue;
        }
        std::size_t alone = side->BufferBytes();
        TSides one;
        one.push_back(std::move(side));
        while (!one.empty() && !Stopped())
            StepSets(one, alone, sets.Updates);
    }
}

// The sets of a bucket's files to read; files whose whole digest is stored take it.
void TContentHasher::PrepareSets(const TBucket& bucket, std::size_t share, TSides& sides) {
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
        sides.push_back(
            std::make_unique<TSideBySide>(batch, dropLoners, FCache, bucket.SampleEqual, share));
    }
}

// Steps every set once and hashes what they read; the sets done are ended and dropped.
void TContentHasher::StepSets(TSides& sides, std::size_t& held,
                              std::vector<TMd5Lanes::TUpdate>& updates) {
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
    PostRead(read);
    if (!Stopped()) // a stopped search leaves these files without digests
        TMd5Lanes::Update(updates);
}

void TContentHasher::PostRead(std::int64_t bytes) {
    if (bytes > 0 && FPoster.Active())
        FPoster.Post(spHashBytes, 0, bytes);
}
