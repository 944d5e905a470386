// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ItemRow.h"
#include "engine/DuplicateFile.h"
#include "gui/mainwindow/FileItemData.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <span>
#include <vector>

/// The rows of the results list: one row per file of the engine's result, the groups one
/// after another, each group in its band colour. Texts are made when a row is shown, so a
/// million rows load in a few milliseconds.
///
/// The rows point into the engine's records: empty the model before the next search starts.
class TFileListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colFileName, colFolderName, colFileSize, colLastDate, colCreateDate, colCount };
    enum TRole {
        GroupRole = Qt::UserRole + 1, ///< the row's group number (uint)
        BandColorRole,                ///< the row's band colour (QColor)
        /// Where the row stands in its group: GroupSingle, GroupFirst, GroupInside, GroupLast.
        GroupPositionRole,
    };
    enum TGroupPosition { GroupSingle, GroupFirst, GroupInside, GroupLast };

    explicit TFileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    /// Band colours (0x00BBGGRR) for the groups loaded from now on: even groups take the first.
    void SetGroupColors(std::uint32_t Color1, std::uint32_t Color2);
    void SetHeaderTexts(const QStringList& Texts);

    /// Appends every group of Result in one batch; returns the number of rows added.
    int LoadResults(const TDuplicateResult& Result);
    /// Appends the rows of one group.
    void AddGroupItems(const TDuplicateGroup& Group);
    /// Removes every row; the group count starts again at 0.
    void ClearFileList();

    int GetCheckedCount() const { return FCheckedCount; }
    bool IsChecked(int Row) const;
    void SetChecked(int Row, bool Checked);
    /// Number of groups appended since the last clear (the window's FCount).
    std::uint32_t GroupsAdded() const { return FGroupsAdded; }
    const TFileItemData& ItemData(int Row) const { return FRows[static_cast<std::size_t>(Row)]; }
    TGroupPosition GroupPosition(int Row) const;

    /// The rows as the selection rules, the deletion and the export take them, in list order.
    std::vector<TItemRow> ItemRows() const;
    /// Takes over the check flags of Rows (one per row, in list order) in one batch, so the
    /// view repaints once.
    void ApplyChecks(std::span<const TItemRow> Rows);
    /// Sets a row's outcome of its last deletion attempt.
    void SetDeleted(int Row, bool Deleted);
    /// Removes every row whose deletion succeeded, last to first; the number removed.
    int RemoveDeletedItems();

signals:
    /// The number of checked rows changed; btnDel follows it.
    void CheckedCountChanged(int Count);

private:
    void AppendGroup(const TDuplicateGroup& Group);
    QString DisplayText(const TFileItemData& Item, int Column) const;
    bool SameGroup(int Row, int Other) const;
    void ChangeCheckedCount(int Delta);

    std::vector<TFileItemData> FRows;
    QStringList FHeaders;
    std::uint32_t FColor1 = 15461355;
    std::uint32_t FColor2 = 16711422;
    std::uint32_t FGroupsAdded = 0;
    int FCheckedCount = 0;
};

/// A colour of the configuration (0x00BBGGRR, red in the low byte) as a QColor.
QColor ColorFromRef(std::uint32_t Ref);
