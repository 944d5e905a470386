// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/results/SelectionRules.h"

#include "AppTestSupport.h"
#include "engine/PictureHash.h"

#include <functional>
#include <gtest/gtest.h>
#include <span>

namespace {

/// One row: its group, creation and modification time, and whether it starts checked.
struct TRowSpec {
    std::uint32_t Group;
    TDateTime Create;
    TDateTime Last;
    bool Checked = false;
};

struct TKeepOneCase {
    const char* Name;
    std::vector<TRowSpec> Rows;
    TKeepOneRule Rule;
    std::vector<bool> Expected; ///< check flags afterwards
};

class KeepOneTest : public testing::TestWithParam<TKeepOneCase> {};

// Every row gets the same path "/f", so only its group and its two times can set it apart for the
// rule under test.
TEST_P(KeepOneTest, ChecksAllButTheKeeperOfEachGroup) {
    const TKeepOneCase& c = GetParam();
    TRecords records;
    std::vector<TItemRow> rows;
    for (const TRowSpec& row : c.Rows)
        rows.push_back(Row(records.Fake("/f", row.Create, row.Last), row.Group, row.Checked));
    // The two-argument form. With krLastCreate, group 0 has creation times 3, 5 and 4, so its
    // second row is kept and the other two are ticked; group 1 has 2 and 1, so its first row is
    // kept and its second is ticked.
    KeepOne(rows, c.Rule);
    std::vector<bool> checked;
    for (const TItemRow& row : rows)
        checked.push_back(row.Checked);
    EXPECT_EQ(checked, c.Expected);
}

// The generator names each instance after Name, so every Name in the table must be unique and
// usable as a test name.
INSTANTIATE_TEST_SUITE_P(
    Rules, KeepOneTest,
    testing::Values(
        TKeepOneCase{"LatestCreation",
                     {{0, 3, 1}, {0, 5, 1}, {0, 4, 9}, {1, 2, 2}, {1, 1, 3}},
                     krLastCreate,
                     {true, false, true, false, true}},
        TKeepOneCase{"EarliestCreation",
                     {{0, 3, 1}, {0, 5, 1}, {0, 4, 9}, {1, 2, 2}, {1, 1, 3}},
                     krFirstCreate,
                     {false, true, true, true, false}},
        TKeepOneCase{"LatestWrite",
                     {{0, 3, 1}, {0, 5, 1}, {0, 4, 9}, {1, 2, 2}, {1, 1, 3}},
                     krLastWrite,
                     {true, true, false, true, false}},
        TKeepOneCase{"EarliestWrite",
                     {{0, 3, 1}, {0, 5, 1}, {0, 4, 9}, {1, 2, 2}, {1, 1, 3}},
                     krFirstWrite,
                     {false, true, true, false, true}},
        // Equal times: both directions keep the upper file.
        TKeepOneCase{"EqualTimesLatest", {{0, 7, 7}, {0, 7, 7}}, krLastCreate, {false, true}},
        TKeepOneCase{"EqualTimesEarliest", {{0, 7, 7}, {0, 7, 7}}, krFirstCreate, {false, true}},
        TKeepOneCase{
            "OneFileGroups", {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}}, krLastWrite, {false, false, false}},
        // A manual selection is replaced, not merged.
        TKeepOneCase{"ReplacesManualSelection",
                     {{0, 1, 1, true}, {0, 2, 2, false}, {1, 1, 1, false}, {1, 2, 2, true}},
                     krFirstWrite,
                     {false, true, false, true}},
        // Group 1 was emptied by a deletion: groups 0 and 2 stand side by side (and would
        // carry the same band colour), yet each keeps one file.
        TKeepOneCase{"GroupEmptiedByDeletion",
                     {{0, 1, 1}, {0, 2, 2}, {2, 3, 3}, {2, 4, 4}},
                     krLastCreate,
                     {true, false, true, false}}),
    [](const testing::TestParamInfo<TKeepOneCase>& testInfo) { return testInfo.param.Name; });

// Each function must accept an empty list, and AllItemsChecked gives false there, so an empty list
// never counts as all ticked.
TEST(SelectionRulesTest, EmptyListChangesNothingAndLeavesDeleteDisabled) {
    std::vector<TItemRow> rows;
    KeepOne(rows, krLastCreate);
    InvertSelection(rows);
    EXPECT_FALSE(AllItemsChecked(rows));
    EXPECT_FALSE(DeleteButtonEnabled(GetCheckedCount(rows), false));
    EXPECT_EQ(GroupsLosingAllCopies(rows), 0u);
}

// Ticked, unticked, ticked becomes only the middle row ticked after one inversion, and a second
// inversion brings back the first state.
TEST(SelectionRulesTest, InvertTwiceRestoresAndTheDeleteButtonFollows) {
    TRecords records;
    std::vector<TItemRow> rows = {Row(records.Fake("/a"), 0, true), Row(records.Fake("/b"), 0),
                                  Row(records.Fake("/c"), 1, true)};
    InvertSelection(rows);
    EXPECT_EQ(GetCheckedCount(rows), 1u);
    EXPECT_TRUE(rows[1].Checked);
    InvertSelection(rows);
    EXPECT_TRUE(rows[0].Checked && !rows[1].Checked && rows[2].Checked);
    // With two rows ticked the button is enabled, yet passing true as the second argument disables
    // it whatever the count.
    EXPECT_TRUE(DeleteButtonEnabled(GetCheckedCount(rows), false));
    EXPECT_FALSE(DeleteButtonEnabled(GetCheckedCount(rows), true));
    rows[0].Checked = rows[2].Checked = false;
    // With no row ticked the button stays disabled.
    EXPECT_FALSE(DeleteButtonEnabled(GetCheckedCount(rows), false));
}

TEST(SelectionRulesTest, CountsGroupsThatWouldLoseEveryCopy) {
    TRecords records;
    const auto* f = records.Fake("/f");
    // Group 0 keeps one, group 1 loses both, group 2 (one row left) loses its last, group 3
    // keeps its only row.
    std::vector<TItemRow> rows = {Row(f, 0, true), Row(f, 0),       Row(f, 1, true),
                                  Row(f, 1, true), Row(f, 2, true), Row(f, 3)};
    EXPECT_EQ(GroupsLosingAllCopies(rows), 2u);
    EXPECT_FALSE(AllItemsChecked(rows));
    // Once every row is ticked, each of the four groups counts, so the result equals the number of
    // groups.
    for (TItemRow& row : rows)
        row.Checked = true;
    EXPECT_TRUE(AllItemsChecked(rows));
    EXPECT_EQ(GroupsLosingAllCopies(rows), 4u);
}

// The numeric value of the rule equals its menu tag for 1, 2, 4 and 5, while tags 3 and 0 make
// KeepOneRuleOfTag return false and select no rule.
TEST(SelectionRulesTest, MenuTagsMapToRules) {
    TKeepOneRule rule{};
    for (int tag : {1, 2, 4, 5}) {
        ASSERT_TRUE(KeepOneRuleOfTag(tag, rule));
        EXPECT_EQ(static_cast<int>(rule), tag);
    }
    EXPECT_FALSE(KeepOneRuleOfTag(3, rule));
    EXPECT_FALSE(KeepOneRuleOfTag(0, rule));
}

/// One row for the rules that look at paths and flags: its group, full path, times, and
/// flags: 'c' checked before, 'h' hidden, 'p' protected.
struct TFlagRow {
    std::uint32_t Group;
    const char* Path;
    // The faked record uses Last for both its creation and its modification time; cases about
    // paths or folders leave it at 0.
    TDateTime Last = 0;
    const char* Flags = "";
};

// Apply receives the whole row list, so one case type can cover KeepOne with a tie-break,
// TickFolder, TickAllButFirst and InvertSelection.
struct TRuleCase {
    const char* Name;
    std::vector<TFlagRow> Rows;
    std::function<void(std::span<TItemRow>)> Apply;
    std::vector<bool> Expected; ///< check flags afterwards
};

class RuleTest : public testing::TestWithParam<TRuleCase> {};

TEST_P(RuleTest, TicksWhatTheRuleSaysAndNeverAHiddenOrProtectedRow) {
    const TRuleCase& c = GetParam();
    TRecords records;
    std::vector<TItemRow> rows;
    for (const TFlagRow& flagged : c.Rows) {
        const std::string flags = flagged.Flags;
        // Each flag letter is looked for anywhere in Flags, so "hc" and "ch" mean the same thing.
        TItemRow row = Row(records.Fake(flagged.Path, flagged.Last, flagged.Last), flagged.Group,
                           flags.find('c') != std::string::npos);
        row.Hidden = flags.find('h') != std::string::npos;
        row.Protected = flags.find('p') != std::string::npos;
        rows.push_back(row);
    }
    c.Apply(rows);
    std::vector<bool> checked;
    for (const TItemRow& row : rows) {
        checked.push_back(row.Checked);
        // This is checked in every case, not only the ones about hidden or protected rows: no
        // function may leave such a row ticked, and the file name shows which row broke the rule.
        EXPECT_FALSE(row.Checked && (row.Hidden || row.Protected)) << row.DupFile->FileName();
    }
    EXPECT_EQ(checked, c.Expected);
}

// Both rules are captured by value, so the lambda still holds them after this call returns and the
// table stores it.
auto Keep(TKeepOneRule rule, TKeepOneRule tieBreak) {
    return [=](std::span<TItemRow> rows) { KeepOne(rows, rule, tieBreak); };
}

// The folder is always a string literal, so copying the pointer into the lambda keeps it valid for
// the whole test run.
auto InFolder(const char* folder, bool tick, bool withSubfolders) {
    return [=](std::span<TItemRow> rows) { TickFolder(rows, folder, tick, withSubfolders); };
}

// Worked traces. In PathTieBrokenByDate, the three four-character paths tie, so the latest write
// among them (8, /b/x) is kept, and /long/x is ticked even though 9 is the latest time of all. In
// TickFolderOnly, /dx/x starts like /d but is not inside it, and /d/y, ticked before, stays
// ticked. In AllButFirst, the one-row group 1 loses its earlier tick.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleTest,
    testing::Values(
        TRuleCase{"KeepsTheProtectedFile",
                  {{0, "/a/x", 9}, {0, "/keep/x", 1, "p"}, {0, "/b/x", 5}},
                  Keep(krInProtected, krLastWrite),
                  {true, false, true}},
        // Two protected copies: both stay, the tie-break only picks which one is "kept".
        TRuleCase{"SeveralProtectedFiles",
                  {{0, "/keep/x", 1, "p"}, {0, "/keep/y", 2, "p"}, {0, "/b/x", 5}},
                  Keep(krInProtected, krFirstWrite),
                  {false, false, true}},
        TRuleCase{"NoProtectedFileFallsBackToTheTieBreak",
                  {{0, "/a/x", 1}, {0, "/b/x", 7}, {0, "/c/x", 3}},
                  Keep(krInProtected, krLastWrite),
                  {true, false, true}},
        TRuleCase{"ShortestPath",
                  {{0, "/aa/x", 1},
                   {0, "/a/x", 1},
                   {0, "/aaa/x", 1},
                   {1, "/q/long/y", 1},
                   {1, "/q/y", 1}},
                  Keep(krShortestPath, krLastWrite),
                  {true, false, true, true, false}},
        TRuleCase{"LongestPath",
                  {{0, "/aa/x", 1}, {0, "/a/x", 1}, {0, "/aaa/x", 1}},
                  Keep(krLongestPath, krLastWrite),
                  {true, true, false}},
        TRuleCase{"PathTieBrokenByDate",
                  {{0, "/a/x", 3}, {0, "/b/x", 8}, {0, "/c/x", 5}, {0, "/long/x", 9}},
                  Keep(krShortestPath, krLastWrite),
                  {true, false, true, true}},
        TRuleCase{"EqualUnderBothRulesKeepsTheUpperRow",
                  {{0, "/long/x", 4}, {0, "/b/x", 4}, {0, "/c/x", 2}},
                  Keep(krLastWrite, krLastWrite),
                  {false, true, true}},
        // The keeper is chosen among the shown rows; a hidden one is never ticked, even when
        // it was before.
        TRuleCase{"HiddenRowsAreNeitherKeptNorTicked",
                  {{0, "/a/x", 9, "hc"}, {0, "/b/x", 5}, {0, "/c/x", 3}},
                  Keep(krLastWrite, krLastWrite),
                  {false, false, true}},
        TRuleCase{"ProtectedRowLeftUntickedWhereTheRuleWouldTickIt",
                  {{0, "/keep/x", 1, "pc"}, {0, "/b/x", 5}, {0, "/c/x", 3}},
                  Keep(krLastWrite, krLastWrite),
                  {false, false, true}},
        TRuleCase{"AllHiddenTicksNothing",
                  {{0, "/a/x", 1, "h"}, {0, "/b/x", 2, "hc"}},
                  Keep(krFirstWrite, krFirstWrite),
                  {false, false}},
        TRuleCase{"TwoArgumentKeepOneSkipsHiddenRows",
                  {{0, "/a/x", 9, "h"}, {0, "/b/x", 5}, {0, "/c/x", 7}},
                  [](std::span<TItemRow> rows) { KeepOne(rows, krLastWrite); },
                  {false, true, false}},
        TRuleCase{"TickFolderOnly",
                  {{0, "/d/x"}, {0, "/d/sub/x"}, {0, "/dx/x"}, {1, "/d/y", 0, "c"}, {1, "/e/y"}},
                  InFolder("/d", true, false),
                  {true, false, false, true, false}},
        TRuleCase{"TickFolderWithSubfolders",
                  {{0, "/d/x"}, {0, "/d/sub/x"}, {0, "/dx/x"}, {1, "/e/y", 0, "c"}},
                  InFolder("/d/", true, true),
                  {true, true, false, true}},
        TRuleCase{"UntickFolderWithSubfolders",
                  {{0, "/d/x", 0, "c"}, {0, "/d/sub/x", 0, "c"}, {0, "/dx/x", 0, "c"}},
                  InFolder("/d", false, true),
                  {false, false, true}},
        TRuleCase{"TickFolderSkipsHiddenAndProtected",
                  {{0, "/d/x", 0, "h"}, {0, "/d/y", 0, "p"}, {0, "/d/z"}},
                  InFolder("/d", true, false),
                  {false, false, true}},
        TRuleCase{"AllButFirst",
                  {{0, "/a/x"}, {0, "/b/x"}, {0, "/c/x"}, {1, "/a/y", 0, "c"}, {2, "/z"}},
                  [](std::span<TItemRow> rows) { TickAllButFirst(rows); },
                  {false, true, true, false, false}},
        TRuleCase{"AllButFirstShownRow",
                  {{0, "/a/x", 0, "h"}, {0, "/b/x"}, {0, "/c/x", 0, "p"}, {0, "/d/x"}},
                  [](std::span<TItemRow> rows) { TickAllButFirst(rows); },
                  {false, false, false, true}},
        TRuleCase{"InvertLeavesHiddenAndProtectedUnticked",
                  {{0, "/a/x", 0, "h"}, {0, "/b/x", 0, "p"}, {0, "/c/x"}, {0, "/d/x", 0, "c"}},
                  [](std::span<TItemRow> rows) { InvertSelection(rows); },
                  {false, false, true, false}}),
    [](const testing::TestParamInfo<TRuleCase>& testInfo) { return testInfo.param.Name; });

// Tags 7 to 10 also equal the rule values, while 6 and 11 on either side select nothing.
TEST(SelectionRulesTest, NewMenuTagsMapToRulesAndTheSeparatorsDoNot) {
    TKeepOneRule rule{};
    for (int tag : {7, 8, 9, 10}) {
        ASSERT_TRUE(KeepOneRuleOfTag(tag, rule));
        EXPECT_EQ(static_cast<int>(rule), tag);
    }
    EXPECT_FALSE(KeepOneRuleOfTag(6, rule));
    EXPECT_FALSE(KeepOneRuleOfTag(11, rule));
}

// The largest picture stays: most pixels, then most bytes, then the latest modification.
TEST(SelectionRulesTest, KeepsTheLargestPicture) {
    // The test packs width and height into the Md5 field through TPictureInfo, so the
    // largest-picture rule has to read the size from there.
    struct TPicture {
        std::uint32_t Width, Height;
        std::int64_t Bytes;
        TDateTime Last;
    };
    // Each case pairs pictures with the index expected to stay. First: 480,000, 12,000,000 and
    // 3,000,000 pixels, so row 1 wins despite fewer bytes and an older time. Second: all have
    // 12,000,000 pixels, since 3000 by 4000 counts the same as 4000 by 3000, so 70000 bytes picks
    // row 1. Third: pixels and bytes are equal, so the latest time, 5, picks row 1.
    const std::vector<std::pair<std::vector<TPicture>, std::size_t>> cases = {
        {{{800, 600, 90000, 1}, {4000, 3000, 50000, 1}, {2000, 1500, 900000, 9}}, 1},
        {{{4000, 3000, 50000, 1}, {3000, 4000, 70000, 1}, {4000, 3000, 60000, 1}}, 1},
        {{{4000, 3000, 50000, 1}, {4000, 3000, 50000, 5}, {4000, 3000, 50000, 2}}, 1},
    };
    for (const auto& [pictures, keeper] : cases) {
        TRecords records;
        std::vector<TItemRow> rows;
        for (const TPicture& p : pictures) {
            // Fake hands back a const record; the cast lets the test set the size and the packed
            // picture data on it before the rows are built.
            auto* file = const_cast<TDuplicateFile*>(records.Fake("/p.jpg", 0, p.Last));
            file->FileSize = p.Bytes;
            file->Md5 = TPictureInfo{0x1234, p.Width, p.Height}.Packed();
            rows.push_back(Row(file, 0));
        }
        KeepOne(rows, krLargestPicture, krLastWrite);
        // In the single group, only the keeper stays unticked and every other row must be ticked.
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].Checked, i != keeper) << "row " << i << " keeper " << keeper;
    }
}

} // namespace
