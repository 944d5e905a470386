// SPDX-License-Identifier: GPL-3.0-or-later
// The order and filter of the results list on their own: each sort key orders the rows inside
// every group and the groups by their first row, the filter hides by path or mask, and the
// bands and totals follow what is shown.
#include "app/results/ResultsOrder.h"

#include "engine/DuplicateFile.h"
#include "engine/FileStore.h"
#include "engine/PictureHash.h"

#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct TEntry {
    const char* Path;
    std::int64_t Size;
    double LastTime;
};

/// Three groups that stand in a different order under each sort key; loaded by size, as the
/// search delivers them.
class TRows {
public:
    TRows() {
        const std::vector<std::vector<TEntry>> groups = {
            {{"/home/b/m.txt", 10, 45003}, {"/home/a/z.txt", 10, 45001}},
            {{"/srv/f/y.log", 50, 45002}, {"/srv/g/x.log", 50, 45005}},
            {{"/data/c/a.iso", 100, 45004},
             {"/data/d/b.iso", 100, 45000},
             {"/home/e/c.iso", 100, 45006}},
        };
        for (std::uint32_t g = 0; g < groups.size(); ++g)
            for (const TEntry& entry : groups[g])
                Rows.push_back({&Add(entry), 0, g});
    }

    /// The rows as the filter of Order leaves them.
    void Filter(const TResultsOrder& Order) {
        for (TFileItemData& row : Rows)
            row.Hidden = Order.Hides(*row.DupFile) ? 1 : 0;
    }

    std::string Names(const TShownRows& Shown) const {
        std::string names;
        for (std::uint32_t index : Shown.View)
            names += std::string(Rows[index].DupFile->Name).substr(0, 1);
        return names;
    }

    std::vector<TFileItemData> Rows;

private:
    TDuplicateFile& Add(const TEntry& Entry) {
        const std::string_view path = Entry.Path;
        const std::size_t slash = path.rfind('/');
        TDuplicateFile file{};
        file.FolderEntry = FStore.NewFolder(path.substr(0, slash + 1), 0);
        file.Name = FStore.CopyText(path.substr(slash + 1));
        file.FileSize = Entry.Size;
        file.LastTime = Entry.LastTime;
        file.CreateTime = 46000 - Entry.LastTime;
        return FFiles.emplace_back(file);
    }

    TFileStore FStore;
    std::deque<TDuplicateFile> FFiles;
};

/// Each group's rows stand together and neighbouring groups never share a band.
void ExpectGroupsIntact(const TRows& Rows, const TShownRows& Shown) {
    ASSERT_EQ(Shown.Band.size(), Shown.View.size());
    std::vector<std::uint32_t> seen;
    for (std::size_t row = 0; row < Shown.View.size(); ++row) {
        const std::uint32_t group = Rows.Rows[Shown.View[row]].Group;
        if (row > 0 && group == Rows.Rows[Shown.View[row - 1]].Group) {
            EXPECT_EQ(Shown.Band[row], Shown.Band[row - 1]) << row;
            continue;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), group), 0) << "group " << group << " split";
        seen.push_back(group);
        if (row > 0) {
            EXPECT_NE(Shown.Band[row], Shown.Band[row - 1]) << row;
        }
    }
    EXPECT_EQ(Shown.Groups, static_cast<std::int64_t>(seen.size()));
}

TEST(ResultsOrder, EachKeySortsInsideGroupsThenGroupsByTheirFirstRow) {
    struct TCase {
        int Key;
        bool Descending;
        const char* Names;
    };
    const TCase cases[] = {
        {TResultsOrder::skNone, false, "mzyxabc"},
        {TResultsOrder::skFileName, false, "abcmzxy"},
        {TResultsOrder::skFileName, true, "zmyxcba"},
        {TResultsOrder::skFolderName, false, "abczmyx"},
        {TResultsOrder::skFolderName, true, "xycbamz"},
        // Equal sizes keep the load order: both sorts are stable.
        {TResultsOrder::skFileSize, false, "mzyxabc"},
        {TResultsOrder::skFileSize, true, "abcyxmz"},
        {TResultsOrder::skLastDate, false, "baczmyx"},
        {TResultsOrder::skLastDate, true, "cabxymz"},
        {TResultsOrder::skCreateDate, false, "cabxymz"},
        {TResultsOrder::skWasted, false, "mzyxabc"},
        {TResultsOrder::skWasted, true, "abcyxmz"},
    };
    TRows rows;
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "key " << test.Key << " desc " << test.Descending);
        TResultsOrder order;
        order.SetSort(test.Key, test.Descending);
        const TShownRows shown = order.Arrange(rows.Rows);
        EXPECT_EQ(rows.Names(shown), test.Names);
        ExpectGroupsIntact(rows, shown);
        EXPECT_EQ(shown.Wasted, 10 + 50 + 200);
    }
}

TEST(ResultsOrder, FilterHidesByPathOrMaskAndTheTotalsFollow) {
    struct TCase {
        const char* Text;
        const char* Names;
        std::int64_t Groups;
        std::int64_t Wasted;
    };
    const TCase cases[] = {
        {"", "mzyxabc", 3, 260},
        // ASCII letters in any case; a group left with one file wastes nothing.
        {"HOME", "mzc", 2, 10},
        {"/srv/g", "x", 1, 0},
        // A mask matches the whole path or the name alone.
        {"*.log", "yx", 1, 50},
        {"?.iso", "abc", 1, 200},
        {"/data/*", "ab", 1, 100},
        {"nowhere", "", 0, 0},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Text);
        TRows rows;
        TResultsOrder order;
        order.SetFilter(test.Text);
        EXPECT_EQ(order.Custom(), *test.Text != '\0');
        rows.Filter(order);
        const TShownRows shown = order.Arrange(rows.Rows);
        EXPECT_EQ(rows.Names(shown), test.Names);
        EXPECT_EQ(shown.Groups, test.Groups);
        EXPECT_EQ(shown.Wasted, test.Wasted);
        ExpectGroupsIntact(rows, shown);
    }
}

TEST(ResultsOrder, RecountAfterRowsLeaveMatchesAFreshLayout) {
    TRows rows;
    TResultsOrder order;
    order.SetSort(TResultsOrder::skWasted, true);
    TShownRows shown = order.Arrange(rows.Rows);
    ASSERT_EQ(rows.Names(shown), "abcyxmz");
    // The middle group leaves the view, as after a deletion of its rows.
    shown.View.erase(shown.View.begin() + 3, shown.View.begin() + 5);
    shown.RecountBands(rows.Rows);
    shown.RecountTotals(rows.Rows);
    EXPECT_EQ(rows.Names(shown), "abcmz");
    EXPECT_EQ(shown.Wasted, 210);
    ExpectGroupsIntact(rows, shown);
}

TEST(ResultsOrder, ChecksCountShownAndHiddenApart) {
    TRows rows;
    for (std::size_t i : {0u, 2u, 3u, 6u})
        rows.Rows[i].Checked = 1;
    TResultsOrder order;
    order.SetFilter("*.log");
    rows.Filter(order);
    const TCheckCounts counts = CountChecks(rows.Rows);
    EXPECT_EQ(counts.Checked, 2);
    EXPECT_EQ(counts.CheckedBytes, 100);
    EXPECT_EQ(counts.HiddenChecked, 2);
}

/// Two groups of pictures as the similar-pictures mode delivers them: each led by its
/// reference, the largest, and the copies in no particular order.
class TPictureRows {
public:
    struct TPicture {
        const char* Folder;
        const char* Name;
        std::uint32_t Width;
        std::uint32_t Height;
        TPictureHash Hash;
    };

    TPictureRows() {
        constexpr TPictureHash a = 0x5A5A'F0F0'1234'5678ull & ~TPictureHash{1};
        constexpr TPictureHash b = 0x0F0F'3C3C'8765'4320ull;
        const std::vector<std::vector<TPicture>> groups = {
            {
                {"/photos/", "r", 4032, 3024, a},
                // A quarter-size copy whose hash moved by 4 bits, a half-size one by 1, a
                // turned one: a turned hash is the same picture (100 %).
                {"/photos/copies/", "q", 1008, 756, a ^ 0x1E},
                {"/photos/copies/", "h", 2016, 1512, a ^ 0x2},
                {"/photos/copies/", "t", 3024, 4032, PictureOrientations(a)[4]},
            },
            {
                {"/photos/", "R", 800, 600, b},
                {"/photos/", "P", 800, 600, b ^ 0x6},
            },
        };
        for (std::uint32_t g = 0; g < groups.size(); ++g)
            for (const TPicture& picture : groups[g]) {
                TDuplicateFile file{};
                file.FolderEntry = FStore.NewFolder(picture.Folder, 0);
                file.Name = FStore.CopyText(picture.Name);
                file.FileSize = 1000;
                file.Md5 = TPictureInfo{picture.Hash, picture.Width, picture.Height}.Packed();
                Rows.push_back({&FFiles.emplace_back(file), 0, g});
            }
    }

    std::string Names(const TShownRows& Shown) const {
        std::string names;
        for (std::uint32_t index : Shown.View)
            names += Rows[index].DupFile->Name;
        return names;
    }

    std::vector<TFileItemData> Rows;

private:
    TFileStore FStore;
    std::deque<TDuplicateFile> FFiles;
};

TEST(ResultsOrder, PicturesSortBySimilarityToTheReferenceAndByPixels) {
    TPictureRows rows;
    const auto& files = rows.Rows;
    EXPECT_EQ(PictureSimilarityTo(*files[0].DupFile, *files[0].DupFile), 100);
    EXPECT_EQ(PictureSimilarityTo(*files[0].DupFile, *files[3].DupFile), 100);
    EXPECT_EQ(PictureSimilarityTo(*files[0].DupFile, *files[2].DupFile), 98);
    EXPECT_EQ(PictureSimilarityTo(*files[0].DupFile, *files[1].DupFile), 93);
    EXPECT_EQ(PicturePixels(*files[1].DupFile), 1008u * 756u);

    struct TCase {
        int Key;
        bool Descending;
        const char* Names;
    };
    const TCase cases[] = {
        // Equal similarities keep the load order; the groups follow their first row.
        {TResultsOrder::skSimilarity, false, "qhrtPR"},
        {TResultsOrder::skSimilarity, true, "rthqRP"},
        {TResultsOrder::skDimensions, false, "RPqhrt"},
        {TResultsOrder::skDimensions, true, "rthqRP"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "key " << test.Key << " desc " << test.Descending);
        TResultsOrder order;
        order.SetPictures(true);
        order.SetSort(test.Key, test.Descending);
        EXPECT_EQ(rows.Names(order.Arrange(rows.Rows)), test.Names);
    }
}

TEST(ResultsOrder, SimilarityStaysMeasuredAgainstAHiddenReference) {
    TPictureRows rows;
    TResultsOrder order;
    order.SetPictures(true);
    order.SetSort(TResultsOrder::skSimilarity, false);
    // The filter hides the reference: the copies still sort by how alike they are to it,
    // not to whichever copy happens to be shown first.
    ASSERT_TRUE(order.SetFilter("/copies/"));
    for (TFileItemData& row : rows.Rows)
        row.Hidden = order.Hides(*row.DupFile) ? 1 : 0;
    EXPECT_EQ(rows.Names(order.Arrange(rows.Rows)), "qht");
}

TEST(ResultsOrder, PictureKeysOrderNothingOutsideThePicturesMode) {
    // Other modes keep a digest where a picture keeps its size and hash.
    TPictureRows rows;
    TResultsOrder order;
    for (int key : {int{TResultsOrder::skDimensions}, int{TResultsOrder::skSimilarity}}) {
        order.SetSort(key, true);
        EXPECT_EQ(rows.Names(order.Arrange(rows.Rows)), "rqhtRP");
    }
}

TEST(ResultsOrder, SetSortRefusesUnknownKeysAndReportsNoChange) {
    TResultsOrder order;
    EXPECT_FALSE(order.SetSort(TResultsOrder::skNone, false));
    EXPECT_FALSE(order.SetSort(TResultsOrder::skWasted + 1, false));
    EXPECT_FALSE(order.SetSort(TResultsOrder::skNone - 1, true));
    EXPECT_TRUE(order.SetSort(TResultsOrder::skFileSize, true));
    EXPECT_FALSE(order.SetSort(TResultsOrder::skFileSize, true));
    EXPECT_EQ(order.SortKey(), TResultsOrder::skFileSize);
    EXPECT_TRUE(order.Descending());
    EXPECT_TRUE(order.SetFilter("x"));
    EXPECT_FALSE(order.SetFilter("x"));
}

} // namespace
