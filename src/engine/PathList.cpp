// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PathList.h"

#include <algorithm>

// The prefix must end at a path boundary: "/data" against "/database" stops at 'b', so it is
// false. An empty outer never contains anything.
bool PathLiesInside(const std::string& inner, const std::string& outer) {
    if (outer.empty() || inner.compare(0, outer.size(), outer) != 0)
        return false;
    return inner.size() == outer.size() || outer.back() == '/' || inner[outer.size()] == '/';
}

void RemoveNestedPaths(std::vector<std::string>& paths) {
    // Sorting places any path after the paths that are prefixes of it, so checking only the kept
    // paths is enough; exact duplicates are dropped.
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> kept;
    for (auto& path : paths) {
        const bool nested = std::any_of(kept.begin(), kept.end(), [&](const std::string& k) {
            return PathLiesInside(path, k);
        });
        if (!nested)
            kept.push_back(std::move(path));
    }
    paths = std::move(kept);
}
