// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/EqualRuns.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using TRuns = std::vector<std::pair<std::size_t, std::size_t>>;

// RunsOf records each half-open range [first, last) that ForEachRun reports. The predicate
// compares index i with the run's first index, so a run goes on only while the values equal the
// run's opening value.
TRuns RunsOf(const std::vector<int>& values) {
    TRuns runs;
    ForEachRun(
        values.size(), [&](std::size_t first, std::size_t i) { return values[i] == values[first]; },
        [&](std::size_t first, std::size_t last) { runs.emplace_back(first, last); });
    return runs;
}

} // namespace

TEST(EqualRunsTest, EveryIndexFallsInExactlyOneRunOfEqualNeighbours) {
    const struct {
        std::vector<int> values;
        TRuns runs;
    } cases[] = {
        {{}, {}},
        {{7}, {{0, 1}}},
        {{7, 7, 7}, {{0, 3}}},
        {{1, 2, 3}, {{0, 1}, {1, 2}, {2, 3}}},
        {{1, 1, 2, 3, 3, 3}, {{0, 2}, {2, 3}, {3, 6}}},
        {{1, 2, 1}, {{0, 1}, {1, 2}, {2, 3}}}, // only neighbours make a run
    };
    // In {1,1,2,3,3,3} the runs are [0,2), [2,3) and [3,6). Each run ends where the next begins,
    // and the last ends at the size, 6. An empty vector gives no runs.
    for (const auto& c : cases)
        EXPECT_EQ(RunsOf(c.values), c.runs) << ::testing::PrintToString(c.values);
}

TEST(EqualRunsTest, SizeRunsFollowTheFileSize) {
    TDuplicateFile a{}, b{}, c{}, d{};
    a.FileSize = b.FileSize = 10;
    c.FileSize = 20;
    d.FileSize = 30;
    TRuns runs;
    // a and b share size 10 and make [0,2), while c and d each stand alone, so a run follows equal
    // FileSize values of neighbouring records.
    ForEachSizeRun({&a, &b, &c, &d},
                   [&](std::size_t first, std::size_t last) { runs.emplace_back(first, last); });
    EXPECT_EQ(runs, (TRuns{{0, 2}, {2, 3}, {3, 4}}));
}
