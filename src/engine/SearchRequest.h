// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateType.h"

#include <cstdint>
#include <optional>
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
/// modes never take empty files, and dtDataSize, the empty-files mode, takes nothing else.
TSizeRange SizeRangeForMode(TDuplicateType mode, std::int64_t minSize, std::int64_t maxSize);

/// A search as the settings and the command line spell it: the mode by its place in the mode
/// list (name, sample, whole content, empty files; Config.ini's CompareMode and --mode share
/// that order, which is not TDuplicateType's), size limits of -1 when not set, and whether
/// the hash cache is used.
struct TSearchSettings {
    int ModeIndex = 2;
    std::int64_t MinSize = -1;
    std::int64_t MaxSize = -1;
    std::vector<std::string> Locations;
    std::vector<std::string> IncludeMasks;
    std::vector<std::string> ExcludeFolders;
    std::vector<std::string> ExcludeMasks;
    bool HashCache = true;
};

/// The mode at Index of the mode list; nothing outside 0 to 3.
std::optional<TDuplicateType> ModeOfListIndex(int Index);

/// The request for Settings: its mode, the size range that mode takes from the limits, the
/// four lists and the hash cache's default database. Nothing for a mode outside the list.
std::optional<TSearchRequest> SearchRequestFor(TSearchSettings Settings);
