// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateType.h"

#include <cstdint>
#include <string>
#include <vector>

/// Everything one search is asked to do. Named fields, so that two lists of the same type
/// cannot change places unnoticed.
struct TSearchRequest {
    TDuplicateType Mode = dtMd5;
    std::vector<std::string> Locations;      ///< folders to search
    std::vector<std::string> IncludeMasks;   ///< wildcard masks; empty: every name
    std::vector<std::string> ExcludeFolders; ///< folders not to enter, with or without '/'
    std::vector<std::string> ExcludeMasks;   ///< wildcard masks of names to leave out
    std::int64_t BeginSize = 1;              ///< smallest size in bytes, inclusive
    std::int64_t EndSize = -1;               ///< largest size, inclusive; negative: no limit
    /// The hash cache's database; empty: every candidate is read.
    std::string HashCacheFile;
    /// The folder mode: the same contents under other names count as the same folder.
    bool OtherNames = false;
    /// The folder mode: folders without any file form groups of their own.
    bool EmptyFolders = false;
};

/// What a search read, for the curious and the bench.
struct TSearchStats {
    std::uint64_t BytesRead = 0; ///< file content read for digests
    std::uint64_t CacheHits = 0; ///< candidates whose digest came from the hash cache
};

struct TSizeRange {
    std::int64_t Begin = 0;
    std::int64_t End = -1; ///< negative: no upper limit
};

/// The size range a search in mode takes from the user's limits (-1: not set): the digest
/// modes never take empty files, and dtDataSize, the empty-files mode, takes nothing else;
/// the folder mode takes every file, since a folder is compared with all it holds.
TSizeRange SizeRangeForMode(TDuplicateType mode, std::int64_t minSize, std::int64_t maxSize);
