// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"
#include "engine/FanOut.h"

#include <atomic>
#include <cstdint>
#include <vector>

class THashCache;
class TProgressPoster;

/// The whole-content digest of every file given, whether or not another file shares it: what
/// a catalogue lists and what a file is checked against a catalogue by. Unlike the digest
/// phase of a search, no file is spared because its content is alone.
///
/// With a hash cache, a file whose key (device, inode, size, both times) is found with a
/// whole digest takes it unread, and digests read are stored. A file that cannot be opened
/// as the one the walk saw, or whose size changed since, gets no digest.
class TWholeDigests final {
public:
    TWholeDigests(const std::atomic<std::int32_t>& stop, TProgressPoster& poster, unsigned threads,
                  THashCache* cache);

    /// Fills Md5 of files (sorted by size, as the cache's answers want them). Posts
    /// spBeginHash, spHashFile once per file and spEndHash. False when a stop ended it early;
    /// files not reached then have no digest.
    bool Run(const std::vector<TDuplicateFile*>& files);

    std::uint64_t BytesRead() const { return FFanOut.BytesRead(); }
    std::uint64_t CacheHits() const { return FCacheHits.load(); }

private:
    std::vector<TDuplicateFile*> AnswerFromCache(const std::vector<TDuplicateFile*>& files);
    void Read(TDuplicateFile& file);

    TProgressPoster& FPoster;
    TFanOut FFanOut;
    THashCache* FCache;
    std::atomic<std::uint64_t> FCacheHits{0};
};
