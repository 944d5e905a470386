// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/results/SelectionRules.h"

#include "app/deletion/ProtectedFolders.h"
#include "engine/PictureHash.h"

#include <string>

namespace {

// The four rules that read a file time; only these may break a tie in Displaces, so a path,
// protection or picture rule passed as TieBreak is ignored.
bool IsDateRule(TKeepOneRule Rule) {
    return Rule == krLastCreate || Rule == krFirstCreate || Rule == krLastWrite ||
           Rule == krFirstWrite;
}

bool Untouchable(const TItemRow& Row) {
    return Row.Hidden || Row.Protected;
}

// krLastCreate and krFirstCreate read the creation time; every other rule that reaches here reads
// the modification time.
TDateTime RuleTime(const TItemRow& Row, TKeepOneRule Rule) {
    return Rule == krLastCreate || Rule == krFirstCreate ? Row.DupFile->CreateTime
                                                         : Row.DupFile->LastTime;
}

// Pixels, then bytes; a record without a picture's size counts as none.
std::pair<std::uint64_t, std::int64_t> PictureSize(const TItemRow& Row) {
    // A record whose digest field does not unpack as a picture gives (0, bytes), so it loses to
    // any real picture and otherwise compares by bytes alone; pairs compare pixels first, so
    // 100x100 at 9 MB beats 90x90 at 20 MB, and the width is widened to 64 bits before the
    // multiply.
    TPictureInfo info;
    if (!TPictureInfo::Unpack(Row.DupFile->Md5, info) || !info.IsPicture())
        return {0, Row.DupFile->FileSize};
    return {std::uint64_t{info.Width} * info.Height, Row.DupFile->FileSize};
}

// Counted in bytes: the folder's length plus the name's length up to its NUL.
std::size_t PathLength(const TItemRow& Row) {
    return Row.DupFile->FolderLength() + std::char_traits<char>::length(Row.DupFile->Name);
}

// Below 0 when Candidate is the better keeper under Rule, above 0 when Keeper is, 0 when
// Rule cannot tell them apart.
int Compare(const TItemRow& Candidate, const TItemRow& Keeper, TKeepOneRule Rule) {
    switch (Rule) {
    case krInProtected:
        return Candidate.Protected == Keeper.Protected ? 0 : (Candidate.Protected ? -1 : 1);
    case krLargestPicture: {
        const auto mine = PictureSize(Candidate), kept = PictureSize(Keeper);
        return mine == kept ? 0 : (mine > kept ? -1 : 1);
    }
    case krShortestPath:
    case krLongestPath: {
        const std::size_t mine = PathLength(Candidate);
        const std::size_t kept = PathLength(Keeper);
        if (mine == kept)
            return 0;
        // Under krShortestPath, 20 against 30 makes mine < kept true, which matches the rule test,
        // so -1 and the candidate wins; under krLongestPath the same numbers give 1.
        return (mine < kept) == (Rule == krShortestPath) ? -1 : 1;
    }
    default: {
        const TDateTime mine = RuleTime(Candidate, Rule);
        const TDateTime kept = RuleTime(Keeper, Rule);
        if (mine == kept)
            return 0;
        // later holds when the candidate's time is after the keeper's; the two Last rules prefer
        // later times, the First rules earlier ones.
        const bool later = kept < mine;
        return later == (Rule == krLastCreate || Rule == krLastWrite) ? -1 : 1;
    }
    }
}

// Strictly better only: among rows equal under both rules the one nearest the top stays.
bool Displaces(const TItemRow& Candidate, const TItemRow& Keeper, TKeepOneRule Rule,
               TKeepOneRule TieBreak) {
    const int first = Compare(Candidate, Keeper, Rule);
    if (first != 0)
        return first < 0;
    // With TieBreak equal to Rule, as the one-rule KeepOne passes it, this second comparison is 0
    // again, so a tie never replaces the keeper.
    return IsDateRule(TieBreak) && Compare(Candidate, Keeper, TieBreak) < 0;
}

// Calls Visit(begin, end) for each group's run of rows.
template <typename TVisit> void ForEachGroup(std::span<TItemRow> Rows, TVisit&& Visit) {
    std::size_t first = 0;
    while (first < Rows.size()) {
        std::size_t end = first;
        // A group is a run of adjacent rows with one Group value; the same value met again after
        // another group starts a new run.
        while (end < Rows.size() && Rows[end].Group == Rows[first].Group)
            ++end;
        Visit(first, end);
        first = end;
    }
}

} // namespace

bool KeepOneRuleOfTag(int Tag, TKeepOneRule& Rule) {
    switch (Tag) {
    case krLastCreate:
    case krFirstCreate:
    case krLastWrite:
    case krFirstWrite:
    case krInProtected:
    case krShortestPath:
    case krLongestPath:
    case krLargestPicture:
        Rule = static_cast<TKeepOneRule>(Tag);
        return true;
    default:
        return false;
    }
}

void KeepOne(std::span<TItemRow> Rows, TKeepOneRule Rule) {
    KeepOne(Rows, Rule, Rule);
}

void KeepOne(std::span<TItemRow> Rows, TKeepOneRule Rule, TKeepOneRule TieBreak) {
    ForEachGroup(Rows, [&](std::size_t Begin, std::size_t End) {
        // End means no keeper yet, so the first shown row becomes the keeper and only a strictly
        // better row replaces it; hidden rows never compete, but protected rows do and can be the
        // keeper.
        std::size_t keeper = End;
        for (std::size_t i = Begin; i < End; ++i) {
            Rows[i].Checked = false;
            if (Rows[i].Hidden)
                continue;
            if (keeper == End || Displaces(Rows[i], Rows[keeper], Rule, TieBreak))
                keeper = i;
        }
        // When every row of a group is hidden, keeper stays End, but every row is then untouchable
        // and ends unchecked.
        for (std::size_t i = Begin; i < End; ++i)
            Rows[i].Checked = i != keeper && !Untouchable(Rows[i]);
    });
}

void TickFolder(std::span<TItemRow> Rows, std::string_view Folder, bool Tick, bool WithSubfolders) {
    // Both folder texts pass through the same normalisation so that they compare in one form.
    const std::string folder = NormalPathLexically(Folder);
    const std::vector<std::string> below{folder};
    for (TItemRow& row : Rows) {
        const std::string own = NormalPathLexically(row.DupFile->FolderPath());
        const bool inside = WithSubfolders ? InProtectedFolder(own, below) : own == folder;
        // An untouchable row is unchecked even when it lies outside Folder, so stale ticks on
        // hidden or protected rows are cleared wherever they are.
        if (Untouchable(row))
            row.Checked = false;
        else if (inside)
            row.Checked = Tick;
    }
}

void TickAllButFirst(std::span<TItemRow> Rows) {
    ForEachGroup(Rows, [&](std::size_t Begin, std::size_t End) {
        bool firstSeen = false;
        for (std::size_t i = Begin; i < End; ++i) {
            const bool shown = !Rows[i].Hidden;
            // firstSeen turns true at the group's first shown row even when that row is protected,
            // so that row still counts as the one kept; hidden, shown A, shown B leaves A
            // unchecked and B checked.
            Rows[i].Checked = shown && firstSeen && !Rows[i].Protected;
            firstSeen = firstSeen || shown;
        }
    });
}

void InvertSelection(std::span<TItemRow> Rows) {
    // A checked untouchable row becomes unchecked and an unchecked one stays so.
    for (TItemRow& row : Rows)
        row.Checked = !row.Checked && !Untouchable(row);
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

std::size_t GroupsLosingAllCopies(std::span<const TItemRow> Rows) {
    std::size_t groups = 0;
    std::size_t first = 0;
    while (first < Rows.size()) {
        bool allChecked = true;
        std::size_t end = first;
        // Hidden rows count too: a group is counted only when every row of its run, shown or not,
        // is checked.
        for (; end < Rows.size() && Rows[end].Group == Rows[first].Group; ++end)
            allChecked = allChecked && Rows[end].Checked;
        groups += allChecked ? 1 : 0;
        first = end;
    }
    return groups;
}
