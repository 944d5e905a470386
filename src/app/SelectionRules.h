// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ItemRow.h"

#include <cstddef>
#include <span>

/// The rules of the Keep-one menu, by the tags of its entries (3 is the separator).
enum TKeepOneRule : int {
    krLastCreate = 1,  ///< keep the file with the latest creation time
    krFirstCreate = 2, ///< keep the file with the earliest creation time
    krLastWrite = 4,   ///< keep the file with the latest modification time
    krFirstWrite = 5,  ///< keep the file with the earliest modification time
};

/// The Keep-one rule of a menu tag; false for the separator and unknown tags.
bool KeepOneRuleOfTag(int Tag, TKeepOneRule& Rule);

/// Checks every row except one per group, the keeper that Rule picks; whatever was checked
/// before is replaced. Equal times never displace the keeper, so the upper of equal files
/// stays. A group of one row ends unchecked.
void KeepOne(std::span<TItemRow> Rows, TKeepOneRule Rule);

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
