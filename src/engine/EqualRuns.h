// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"

#include <cstddef>
#include <vector>

/// Calls each(first, last) for every run [first, last) of the indices below count in which
/// same(first, i) holds for each i: equal neighbours of a sorted list, taken run by run.
template <typename Same, typename Each> void ForEachRun(std::size_t count, Same same, Each each) {
    for (std::size_t first = 0; first < count;) {
        std::size_t last = first + 1;
        while (last < count && same(first, last))
            ++last;
        each(first, last);
        first = last;
    }
}

/// Calls each(first, last) for every run of files of one size in files sorted by size.
template <typename Each> void ForEachSizeRun(const std::vector<TDuplicateFile*>& files, Each each) {
    ForEachRun(
        files.size(),
        [&](std::size_t first, std::size_t i) {
            return files[i]->FileSize == files[first]->FileSize;
        },
        each);
}
