// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/CandidateFile.h"
#include "engine/DuplicateFile.h"
#include "engine/DuplicateType.h"
#include "engine/FanOut.h"
#include "engine/Md5Lanes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TExtentSource;
class THashCache;
class TKnownDigests;
struct THashEntry;
class TProgressPoster;
class TSideBySide;

/// The digest phase of a search, spread over all cores.
///
/// The sample mode computes each candidate's sample digest, as GetFileMd5 does. The
/// whole-content mode delivers the same digests as hashing every candidate whole, but
/// reads less: the sample first, then only files whose size and sample match another
/// file; those are read side by side in chunks, compared, and hashed once per distinct
/// content, a file dropping out as soon as no other file shares its content so far.
/// Files that fail to read, change size meanwhile, or whose name no longer holds the file
/// that the walk saw (device and inode), get no digest.
///
/// With a hash cache, a candidate whose key (device, inode, size, both times) is found
/// takes the stored digests instead of being read, and digests read are stored. The
/// digests, and so the groups, are the same with and without it.
class TContentHasher final {
public:
    TContentHasher(TDuplicateType mode, const std::atomic<std::int32_t>& stop,
                   TProgressPoster& poster, unsigned threads, THashCache* cache = nullptr);
    ~TContentHasher();

    /// Fills Md5 of the candidates (sorted by size). Posts spHashFile once per candidate.
    /// False when a stop ended the phase early.
    bool Run(const std::vector<TDuplicateFile*>& files);

    /// Where files lie on disk, for the reading order; by default the file system's answer.
    void SetExtentSource(TExtentSource& source);

    /// File content bytes read by Run, and candidates answered from the cache.
    std::uint64_t BytesRead() const { return FFanOut.BytesRead(); }
    std::uint64_t CacheHits() const { return FCacheHits.load(); }

private:
    struct TBucket;
    struct TSampleRead;
    struct TBucketPlan;
    struct TThreadSets;
    using TSides = std::vector<std::unique_ptr<TSideBySide>>;

    bool Stopped() const { return FFanOut.Stopped(); }
    void FitThreads(const std::vector<TDuplicateFile*>& files);
    const THashEntry* Known(const TDuplicateFile& file) const;
    void TakeStored(TDuplicateFile& file);

    // The steps of Run.
    const std::vector<TDuplicateFile*>* AnswerFromCache(const std::vector<TDuplicateFile*>& files,
                                                        std::vector<TDuplicateFile*>& left);
    std::vector<TDuplicateFile*> SplitBySize(const std::vector<TDuplicateFile*>& files,
                                             std::vector<TBucket>& buckets);
    void HashSamples(const std::vector<TDuplicateFile*>& files);
    void BuildBuckets(const std::vector<TDuplicateFile*>& files, std::vector<TBucket>& buckets);
    void HashBuckets(std::vector<TBucket>& buckets);

    // Samples on lanes.
    std::vector<std::uint32_t> ReadingOrder(const std::vector<TDuplicateFile*>& files);
    void HashSampleBatch(const std::vector<TDuplicateFile*>& files,
                         const std::vector<std::uint32_t>& order, std::size_t first,
                         std::size_t last);
    void KeepFirstDigest(const TSampleRead& read, const TMd5Digest& digest);

    // Side by side.
    void HashBucketsOnThread(TBucketPlan& plan);
    void ReadAlone(const TBucket& bucket, std::size_t budget, TThreadSets& sets);
    void PrepareSets(const TBucket& bucket, std::size_t share, TSides& sides);
    void StepSets(TSides& sides, std::size_t& held, std::vector<TMd5Lanes::TUpdate>& updates);
    void PostRead(std::int64_t bytes);

    bool FWhole; // the whole-content mode
    TProgressPoster& FPoster;
    TFanOut FFanOut;
    THashCache* FCache;
    std::unique_ptr<TKnownDigests> FKnown; // with a cache
    std::atomic<std::uint64_t> FCacheHits{0};
    std::unique_ptr<TExtentSource> FOwnExtents;
    TExtentSource* FExtents;
};
