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
#include "engine/SideBySide.h"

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

// Files compared side by side share this much buffer, split among the threads; more files,
// smaller chunks.
constexpr std::size_t kSideBySideBudget = 4 << 20;
constexpr std::size_t kMinThreadBudget = 512 << 10;
// Larger sets of same-size, same-sample files are hashed in batches of this many.
constexpr std::size_t kMaxSideBySide = 64;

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
