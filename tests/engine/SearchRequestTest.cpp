// SPDX-License-Identifier: GPL-3.0-or-later
// The search request: the size range each mode takes, and the positional entry point
// handing every list to the field of the same meaning.
#include "engine/SearchRequest.h"

#include "SearchTree.h"

#include <gtest/gtest.h>

namespace {

struct TRangeCase {
    TDuplicateType Mode;
    std::int64_t Min, Max;
    std::int64_t Begin, End;
};

class SizeRangeTest : public ::testing::TestWithParam<TRangeCase> {};

TEST_P(SizeRangeTest, FollowsTheMode) {
    const TRangeCase& c = GetParam();
    const TSizeRange range = SizeRangeForMode(c.Mode, c.Min, c.Max);
    EXPECT_EQ(range.Begin, c.Begin);
    EXPECT_EQ(range.End, c.End);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SizeRangeTest,
    testing::Values(
        // by name, the limits as given, also "not set"
        TRangeCase{dtFileName, -1, -1, -1, -1}, TRangeCase{dtFileName, 0, 99, 0, 99},
        TRangeCase{dtFileName, 5, 99, 5, 99},
        // the digest modes never take empty files
        TRangeCase{dtMd5Part, -1, -1, 1, -1}, TRangeCase{dtMd5Part, 0, 7, 1, 7},
        TRangeCase{dtMd5, 1, 1, 1, 1}, TRangeCase{dtMd5, 4096, -1, 4096, -1},
        // empty files only, whatever the limits
        TRangeCase{dtDataSize, -1, -1, 0, 0}, TRangeCase{dtDataSize, 100, 200, 0, 0}));

using Groups = std::vector<std::vector<std::string>>;

Groups Result(const TSearchHolper& holder) {
    Groups groups;
    for (const auto& group : *holder.DuplicateResult()) {
        groups.emplace_back();
        for (const TDuplicateFile* file : group)
            groups.back().push_back(file->FileName());
    }
    return groups;
}

TEST(SearchRequestTest, PositionalFormPassesEachListToItsField) {
    // Every list changes the result, so a list in another's place shows.
    TSearchTree tree;
    const std::string content = TSearchTree::Bytes(300, 1);
    for (const char* name : {"in/a.jpg", "in/b.jpg", "in/c.txt", "in/d.txt", "in/skip.jpg",
                             "in/off/e.jpg", "out/f.jpg"})
        tree.Write(name, content);
    TSearchRequest request;
    request.Mode = dtMd5;
    request.Locations = {tree.Path("in")};
    request.IncludeMasks = {"*.jpg"};
    request.ExcludeFolders = {tree.Path("in/off")};
    request.ExcludeMasks = {"skip*"};
    request.BeginSize = 300;
    request.EndSize = 300;

    TSearchHolper holder;
    ASSERT_EQ(holder.FindDuplicateFiles(nullptr, request), 0u);
    holder.WaitForSearch();
    const Groups expected{{tree.Path("in/a.jpg"), tree.Path("in/b.jpg")}};
    EXPECT_EQ(Result(holder), expected);

    ASSERT_EQ(holder.FindDuplicateFiles(nullptr, request.Mode, request.Locations,
                                        request.IncludeMasks, request.ExcludeFolders,
                                        request.ExcludeMasks, request.BeginSize, request.EndSize),
              0u);
    holder.WaitForSearch();
    EXPECT_EQ(Result(holder), expected);

    // The size range is honoured at both ends.
    request.BeginSize = 301;
    request.EndSize = -1;
    ASSERT_EQ(holder.FindDuplicateFiles(nullptr, request), 0u);
    holder.WaitForSearch();
    EXPECT_TRUE(Result(holder).empty());
}

} // namespace
