// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/CandidateFile.h"
#include "engine/DuplicateFile.h"
#include "engine/DuplicateType.h"
#include "engine/FanOut.h"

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

    const THashEntry* Known(const TDuplicateFile& file) const;
    void TakeStored(TDuplicateFile& file);
    std::vector<std::size_t> ReadingOrder(const std::vector<TDuplicateFile*>& files);

    bool Stopped() const { return FFanOut.Stopped(); }
    void HashSamples(const std::vector<TDuplicateFile*>& files);
    std::vector<TDuplicateFile*> SplitBySize(const std::vector<TDuplicateFile*>& files,
                                             std::vector<TBucket>& buckets);
    void BuildBuckets(const std::vector<TDuplicateFile*>& files, std::vector<TBucket>& buckets);
    void HashBuckets(std::vector<TBucket>& buckets);

    TDuplicateType FMode;
    TProgressPoster& FPoster;
    TFanOut FFanOut;
    THashCache* FCache;
    std::unique_ptr<TKnownDigests> FKnown; // with a cache
    std::atomic<std::uint64_t> FCacheHits{0};
    std::unique_ptr<TExtentSource> FOwnExtents;
    TExtentSource* FExtents;
};
