// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/BackupContent.h"

#include <algorithm>

namespace {

// Orders by size first and then by digest; HasSize and Holds rely on this order for their binary
// searches.
bool Less(const std::pair<std::int64_t, TMd5Digest>& a,
          const std::pair<std::int64_t, TMd5Digest>& b) {
    if (a.first != b.first)
        return a.first < b.first;
    return Compare(a.second, b.second) < 0;
}

} // namespace

void TBackupContent::Add(std::int64_t size, const TMd5Digest& digest) {
    FContent.emplace_back(size, digest);
}

void TBackupContent::Seal() {
    std::sort(FContent.begin(), FContent.end(), Less);
    // std::unique compares whole pairs, so a content added more than once is kept once after
    // sorting and Count gives distinct contents.
    FContent.erase(std::unique(FContent.begin(), FContent.end()), FContent.end());
}

bool TBackupContent::HasSize(std::int64_t size) const {
    // Searching on size alone lands on the first entry of that size, if there is one.
    const auto at = std::lower_bound(FContent.begin(), FContent.end(), size,
                                     [](const std::pair<std::int64_t, TMd5Digest>& entry,
                                        std::int64_t s) { return entry.first < s; });
    return at != FContent.end() && at->first == size;
}

bool TBackupContent::Holds(std::int64_t size, const TMd5Digest& digest) const {
    // An empty digest is never reported as held, even if one was added.
    if (digest.Empty())
        return false;
    return std::binary_search(FContent.begin(), FContent.end(), std::pair(size, digest), Less);
}
