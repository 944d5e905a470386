// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProtectedFolders.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. Its Name becomes the test's suffix through the name generator below.
struct TProtectCase {
    const char* Name;
    const char* Path;
    std::vector<std::string> Folders;
    bool Expected;
};

class ProtectedFolderTest : public testing::TestWithParam<TProtectCase> {};

TEST_P(ProtectedFolderTest, WholeComponentsOfNormalisedPaths) {
    const TProtectCase& c = GetParam();
    EXPECT_EQ(InProtectedFolder(c.Path, c.Folders), c.Expected) << c.Path;
}

// Matching is by whole path components after both sides are normalised. So /a/bc is not inside
// /a/b, and /a/b/../bc/x normalises to /a/bc/x, which is outside it. A relative or empty folder
// never matches, the root matches every absolute path, and case is compared as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectedFolderTest,
    testing::Values(TProtectCase{"FileBelow", "/a/b/c", {"/a/b"}, true},
                    TProtectCase{"DeepBelow", "/a/b/c/d/e", {"/a/b"}, true},
                    TProtectCase{"FolderItself", "/a/b", {"/a/b"}, true},
                    TProtectCase{"SiblingWithSamePrefix", "/a/bc", {"/a/b"}, false},
                    TProtectCase{"SiblingFolderWithSamePrefix", "/a/bc/x", {"/a/b"}, false},
                    TProtectCase{"Parent", "/a", {"/a/b"}, false},
                    TProtectCase{"TrailingSlashesIgnored", "/a/b/c", {"/a/b///"}, true},
                    TProtectCase{"RepeatedSlashesAndDots", "/a/./b//c", {"/a/b"}, true},
                    TProtectCase{"DotDotLeavesTheFolder", "/a/b/../bc/x", {"/a/b"}, false},
                    TProtectCase{"DotDotInTheFolder", "/a/b/c", {"/a/x/../b"}, true},
                    TProtectCase{"DotDotAboveTheRoot", "/../../a/b", {"/a"}, true},
                    TProtectCase{"RootProtectsAll", "/x/y", {"/"}, true},
                    TProtectCase{"RelativeFolderProtectsNothing", "/a/b/c", {"a/b"}, false},
                    TProtectCase{"EmptyFolderProtectsNothing", "/a/b/c", {""}, false},
                    TProtectCase{"NoFolders", "/a/b/c", {}, false},
                    TProtectCase{"AnyOfSeveral", "/a/b/c", {"/z", "", "/a"}, true},
                    TProtectCase{"CaseMatters", "/A/b", {"/a"}, false}),
    [](const testing::TestParamInfo<TProtectCase>& testInfo) { return testInfo.param.Name; });

// Purely textual: a .. above the root stays at /, a leading .. of a relative path is kept, and an
// empty path gives the current folder.
TEST(NormalPathTest, ResolvesDotsAndSlashesLexically) {
    EXPECT_EQ(NormalPathLexically("/"), "/");
    EXPECT_EQ(NormalPathLexically("//"), "/");
    EXPECT_EQ(NormalPathLexically("/a//b/./c/"), "/a/b/c");
    EXPECT_EQ(NormalPathLexically("/a/b/../../.."), "/");
    EXPECT_EQ(NormalPathLexically("a/../../b"), "../b");
    EXPECT_EQ(NormalPathLexically(""), ".");
}

} // namespace
