// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SelectionRules.h"

namespace {

TDateTime RuleTime(const TItemRow& Row, TKeepOneRule Rule) {
    // The create rules read CreateTime, and the write rules read LastTime.
    return Rule == krLastCreate || Rule == krFirstCreate ? Row.DupFile->CreateTime
                                                         : Row.DupFile->LastTime;
}

// Strictly later or earlier only: among equal times the row nearest the top stays keeper.
bool Displaces(const TItemRow& Candidate, const TItemRow& Keeper, TKeepOneRule Rule) {
    const TDateTime mine = RuleTime(Candidate, Rule);
    const TDateTime kept = RuleTime(Keeper, Rule);
    // The comparison is strict in both directions, so equal times never move the keeper.
    return Rule == krLastCreate || Rule == krLastWrite ? kept < mine : kept > mine;
}

} // namespace

// Only the tags 1, 2, 4 and 5 are accepted; for any other tag, Rule is left unchanged.
bool KeepOneRuleOfTag(int Tag, TKeepOneRule& Rule) {
    switch (Tag) {
    case krLastCreate:
    case krFirstCreate:
    case krLastWrite:
    case krFirstWrite:
        Rule = static_cast<TKeepOneRule>(Tag);
        return true;
    default:
        return false;
    }
}

// Makes one pass and expects each group's rows to be consecutive. Every row is first checked; at
// the start of a new group, the previous keeper is unchecked and the group's first row becomes
// keeper. Example: under krLastWrite, write times 5, 9, 9 move the keeper to the second row only,
// so the first and third rows stay checked.
void KeepOne(std::span<TItemRow> Rows, TKeepOneRule Rule) {
    if (Rows.empty())
        return;
    std::size_t keeper = 0;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        Rows[i].Checked = true;
        if (Rows[i].Group != Rows[keeper].Group) {
            Rows[keeper].Checked = false;
            keeper = i;
        } else if (Displaces(Rows[i], Rows[keeper], Rule)) {
            keeper = i;
        }
    }
    // The last group has no following group to trigger the uncheck inside the loop, so its keeper
    // is unchecked here.
    Rows[keeper].Checked = false;
}

void InvertSelection(std::span<TItemRow> Rows) {
    for (TItemRow& row : Rows)
        row.Checked = !row.Checked;
}

std::size_t GetCheckedCount(std::span<const TItemRow> Rows) {
    std::size_t count = 0;
    for (const TItemRow& row : Rows)
        count += row.Checked ? 1 : 0;
    return count;
}

bool AllItemsChecked(std::span<const TItemRow> Rows) {
    // An empty list is never all checked.
    return !Rows.empty() && GetCheckedCount(Rows) == Rows.size();
}

bool DeleteButtonEnabled(std::size_t CheckedCount, bool DeletionRunning) {
    return CheckedCount > 0 && !DeletionRunning;
}

// A group is a run of consecutive rows with the same Group, so one group number that appears in
// two separate runs counts twice. Example: checked rows in groups 0, 0, 1 with the middle one
// unchecked give 1.
std::size_t GroupsLosingAllCopies(std::span<const TItemRow> Rows) {
    std::size_t groups = 0;
    std::size_t first = 0;
    while (first < Rows.size()) {
        bool allChecked = true;
        std::size_t end = first;
        for (; end < Rows.size() && Rows[end].Group == Rows[first].Group; ++end)
            allChecked = allChecked && Rows[end].Checked;
        groups += allChecked ? 1 : 0;
        first = end;
    }
    return groups;
}
