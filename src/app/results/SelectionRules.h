// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/results/ItemRow.h"

#include <cstddef>
#include <span>
#include <string_view>

/// The rules of the Keep-one menu, by the tags of its entries (3 and 6 are separators).
enum TKeepOneRule : int {
    krLastCreate = 1,   ///< keep the file with the latest creation time
    krFirstCreate = 2,  ///< keep the file with the earliest creation time
    krLastWrite = 4,    ///< keep the file with the latest modification time
    krFirstWrite = 5,   ///< keep the file with the earliest modification time
    krInProtected = 7,  ///< keep the file in a protected folder
    krShortestPath = 8, ///< keep the file with the shortest full path
    krLongestPath = 9,  ///< keep the file with the longest full path
    /// keep the largest picture: most pixels, then most bytes (similar pictures)
    krLargestPicture = 10,
};

/// The Keep-one rule of a menu tag; false for the separator and unknown tags.
bool KeepOneRuleOfTag(int Tag, TKeepOneRule& Rule);

/// Every rule below leaves hidden rows (filtered out of view) and protected rows unchecked:
/// none of them ever ticks such a row, whatever it held before.

/// Checks every row except one per group, the keeper that Rule picks among the shown rows;
/// whatever was checked before is replaced. Equal times never displace the keeper, so the
/// upper of equal files stays. A group of one shown row ends unchecked.
void KeepOne(std::span<TItemRow> Rows, TKeepOneRule Rule);

/// The same, with TieBreak (one of the four date rules) deciding between rows that Rule finds
/// equal; rows equal under both keep the upper one. krInProtected keeps a protected row and,
/// in a group without one, falls back to TieBreak alone.
void KeepOne(std::span<TItemRow> Rows, TKeepOneRule Rule, TKeepOneRule TieBreak);

/// Checks (Tick) or unchecks every row whose file lies directly in Folder, or anywhere below
/// it WithSubfolders. Other rows keep their state.
void TickFolder(std::span<TItemRow> Rows, std::string_view Folder, bool Tick, bool WithSubfolders);

/// Checks every shown row of each group except the group's first shown row.
void TickAllButFirst(std::span<TItemRow> Rows);

/// Flips every row's check flag.
void InvertSelection(std::span<TItemRow> Rows);

std::size_t GetCheckedCount(std::span<const TItemRow> Rows);

/// True when the list holds at least one row and every row is checked.
bool AllItemsChecked(std::span<const TItemRow> Rows);

/// The Delete button (and the context menu's Delete entry) is enabled exactly when at least
/// one row is checked and no deletion runs.
bool DeleteButtonEnabled(std::size_t CheckedCount, bool DeletionRunning);

/// Number of groups whose every remaining row is checked: deleting the checked rows would
/// leave no copy of those files. The deletion asks before it starts when this is above 0.
std::size_t GroupsLosingAllCopies(std::span<const TItemRow> Rows);
