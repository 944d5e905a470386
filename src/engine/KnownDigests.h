// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"
#include "engine/HashCache.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TFanOut;

/// The hash cache's answers for the candidates of one search.
///
/// A candidate whose key (device, inode, size, both times) the cache holds takes the stored
/// digest when that digest is final: the sample below the sample size and in the sample mode,
/// the whole digest in the whole-content mode when every file of the size has one. What the
/// cache knows of the other candidates is kept for the later steps (Find): a stored sample
/// stands in for a read one, a stored whole digest for a whole read.
class TKnownDigests final {
public:
    /// whole: the whole-content mode.
    TKnownDigests(THashCache& cache, bool whole) : FCache(cache), FWhole(whole) {}

    /// Asks the cache for files (sorted by size) and gives the files answered in full their
    /// digests, calling taken for each; the files left to read are returned, their digests
    /// emptied.
    std::vector<TDuplicateFile*> Answer(const std::vector<TDuplicateFile*>& files, TFanOut& fanOut,
                                        const std::function<void(TDuplicateFile&)>& taken);

    /// What the cache knows of a file left to read; null when nothing.
    const THashEntry* Find(const TDuplicateFile& file) const;

private:
    struct TKnown {
        const TDuplicateFile* File;
        THashEntry Entry;
    };
    using TLookedKeys = std::vector<std::pair<std::size_t, THashKey>>; // by file index

    TLookedKeys LookUnstamped(const std::vector<TDuplicateFile*>& files,
                              const std::vector<char>& stamped, TFanOut& fanOut) const;
    static std::vector<std::uint32_t> DatabaseOrder(const std::vector<TDuplicateFile*>& files,
                                                    const std::vector<char>& stamped,
                                                    const TLookedKeys& looked);
    void Ask(const std::vector<TDuplicateFile*>& files, const std::vector<char>& stamped,
             const TLookedKeys& looked);
    std::vector<TDuplicateFile*> TakeFinal(const std::vector<TDuplicateFile*>& files,
                                           const std::function<void(TDuplicateFile&)>& taken);

    THashCache& FCache;
    bool FWhole;
    std::vector<TKnown> FKnown; // the files left to read that the cache knows, by address
};
