// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SelectionRules.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

namespace {

/// One row: its group, creation and modification time, and whether it starts checked.
struct TRowSpec {
    std::uint32_t Group;
    // Create and Last are handed to the fake record, and the keep-one rules compare these times.
    // Every row uses the same path "/f", so only Group and the two times tell the rows apart.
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

// Rows are built in the listed order, so Expected[i] is the check flag of the i-th TRowSpec.
// KeepOne rewrites the Checked flags of the vector in place.
TEST_P(KeepOneTest, ChecksAllButTheKeeperOfEachGroup) {
    // A reference into the parameter, which gtest keeps alive for the whole test body.
    const TKeepOneCase& c = GetParam();
    TRecords records;
    std::vector<TItemRow> rows;
    for (const TRowSpec& row : c.Rows)
        rows.push_back(Row(records.Fake("/f", row.Create, row.Last), row.Group, row.Checked));
    KeepOne(rows, c.Rule);
    std::vector<bool> checked;
    for (const TItemRow& row : rows)
        checked.push_back(row.Checked);
    EXPECT_EQ(checked, c.Expected);
}

// Example for LatestCreation: group 0 has creation times 3, 5 and 4, so row 1 is kept and the
// others are checked, giving {true, false, true}. Group 1 has 2 and 1, so row 3 is kept, giving
// {false, true}. For EarliestWrite, rows 0 and 1 tie on write time 1, and the upper row 0 is kept.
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

// An empty list must not count as "all checked": AllItemsChecked is false here, and with no
// checked rows the delete button stays disabled.
TEST(SelectionRulesTest, EmptyListChangesNothingAndLeavesDeleteDisabled) {
    std::vector<TItemRow> rows;
    KeepOne(rows, krLastCreate);
    InvertSelection(rows);
    EXPECT_FALSE(AllItemsChecked(rows));
    EXPECT_FALSE(DeleteButtonEnabled(GetCheckedCount(rows), false));
    EXPECT_EQ(GroupsLosingAllCopies(rows), 0u);
}

// Rows a and c start checked and b does not. One inversion leaves only b checked (count 1), and a
// second inversion brings the original pattern back.
TEST(SelectionRulesTest, InvertTwiceRestoresAndTheDeleteButtonFollows) {
    TRecords records;
    std::vector<TItemRow> rows = {Row(records.Fake("/a"), 0, true), Row(records.Fake("/b"), 0),
                                  Row(records.Fake("/c"), 1, true)};
    InvertSelection(rows);
    EXPECT_EQ(GetCheckedCount(rows), 1u);
    EXPECT_TRUE(rows[1].Checked);
    InvertSelection(rows);
    EXPECT_TRUE(rows[0].Checked && !rows[1].Checked && rows[2].Checked);
    EXPECT_TRUE(DeleteButtonEnabled(GetCheckedCount(rows), false));
    // A true second argument keeps the button disabled even though two rows are checked.
    EXPECT_FALSE(DeleteButtonEnabled(GetCheckedCount(rows), true));
    rows[0].Checked = rows[2].Checked = false;
    // With zero checked rows the button is disabled again.
    EXPECT_FALSE(DeleteButtonEnabled(GetCheckedCount(rows), false));
}

TEST(SelectionRulesTest, CountsGroupsThatWouldLoseEveryCopy) {
    TRecords records;
    const auto* f = records.Fake("/f");
    // Group 0 keeps one, group 1 loses both, group 2 (one row left) loses its last, group 3
    // keeps its only row.
    std::vector<TItemRow> rows = {Row(f, 0, true), Row(f, 0),       Row(f, 1, true),
                                  Row(f, 1, true), Row(f, 2, true), Row(f, 3)};
    // Group 0 still has an unchecked row, group 1 has both rows checked, group 2's single row is
    // checked, and group 3's only row is unchecked. So two groups, 1 and 2, would lose every copy.
    EXPECT_EQ(GroupsLosingAllCopies(rows), 2u);
    EXPECT_FALSE(AllItemsChecked(rows));
    for (TItemRow& row : rows)
        row.Checked = true;
    EXPECT_TRUE(AllItemsChecked(rows));
    // Once every row is checked, all four groups lose every copy.
    EXPECT_EQ(GroupsLosingAllCopies(rows), 4u);
}

// Only tags 1, 2, 4 and 5 map to a rule, and each one maps to the rule whose integer value equals
// the tag. Tags 3 and 0 are refused with false.
TEST(SelectionRulesTest, MenuTagsMapToRules) {
    TKeepOneRule rule{};
    for (int tag : {1, 2, 4, 5}) {
        ASSERT_TRUE(KeepOneRuleOfTag(tag, rule));
        EXPECT_EQ(static_cast<int>(rule), tag);
    }
    EXPECT_FALSE(KeepOneRuleOfTag(3, rule));
    EXPECT_FALSE(KeepOneRuleOfTag(0, rule));
}

} // namespace
