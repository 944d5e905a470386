// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PathList.h"
#include "engine/TextCompare.h"
#include "engine/WildcardMask.h"

#include <gtest/gtest.h>

// Matching folds ASCII letters only: "photo.JPG" fits "*.jpg" and "Report" fits "report", while
// "É*" misses "été". '?' takes one whole character, so the two bytes of "é" count as one. The last
// mask, with many stars against forty 'a' and no 'b', must still come back false.
TEST(WildcardMask, MatchesLikeTheShellMatcher) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.jpg", "photo.JPG", true},
        {"*.jpg", "photo.jpeg", false},
        {"*", "", true},
        {"*.*", "noext", true},
        {"*.*", "a.b", true},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", "\xC3\xA9.txt", true}, // one character
        {"*tmp*", "my.TMP.file", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"***x", "abcx", true},
        {"report", "Report", true},
        {"\xC3\x89*", "\xC3\xA9t\xC3\xA9", false},
        {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TWildcardMask(c.mask).Matches(c.name), c.match) << c.mask << " " << c.name;
}

// A path inside another listed one is dropped, and duplicates collapse. The survivors come out
// sorted, since {"/b", "/a", "/b"} gives {"/a", "/b"}. "/database" is no child of "/data" because
// the prefix must end at a separator.
TEST(PathList, RemoveNestedPathsKeepsOneWalkPerTree) {
    struct Case {
        std::vector<std::string> in, out;
    } cases[] = {
        {{"/data/old", "/data"}, {"/data"}},
        {{"/data", "/database"}, {"/data", "/database"}},
        {{"/data/", "/data"}, {"/data"}},
        {{"/home/x/Documents", "/"}, {"/"}},
        {{"/b", "/a", "/b"}, {"/a", "/b"}},
        {{"/Data", "/data"}, {"/Data", "/data"}}, // Linux names differ by case
        {{}, {}},
    };
    // The reference is not const because RemoveNestedPaths rewrites the vector in place.
    for (auto& c : cases) {
        RemoveNestedPaths(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(TextCompare, FoldsAsciiLettersOnly) {
    EXPECT_EQ(CompareText("ABC", "abc"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_NE(CompareText("\xC3\x89", "\xC3\xA9"), 0);
    // '_' is 0x5F and 'B' is 0x42, so the result is positive only when letters compare in upper
    // case; in lower case, 'b' is 0x62 and the sign would flip.
    EXPECT_GT(CompareText("a_", "aB"), 0); // '_' sorts after the upper-case letters
}
