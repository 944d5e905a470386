// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/results/ItemRow.h"
#include "app/results/ResultsOrder.h"
#include "engine/DuplicateFile.h"
#include "engine/FolderGroups.h"
#include "platform/LocaleInfo.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

/// The rows of the results list: one row per file of the engine's result, the groups one
/// after another, each group in its band colour. Texts are made when a row is shown, so a
/// million rows load in a few milliseconds.
///
/// The rows are kept in the order they were loaded (their "index", the order the selection
/// rules, the deletion run and the export take); what the view shows is a permutation of
/// those indexes, by group, so that sorting and filtering move four bytes per row and a group
/// always stays together. Row numbers of the item-model interface are shown rows.
///
/// The rows point into the engine's records: empty the model before the next search starts.
class TFileListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    /// The last two stand for the similar-pictures mode alone: a picture's pixels and how
    /// alike it is to its group's reference; empty in every other mode.
    enum TColumn {
        colFileName,
        colFolderName,
        colFileSize,
        colLastDate,
        colCreateDate,
        colDimensions,
        colSimilarity,
        colCount
    };
    /// Sort keys: a column, or the space a group's extra copies take.
    static constexpr int SortByWasted = TResultsOrder::skWasted;
    /// The order the search delivered (by size, ascending), with no column sorted.
    static constexpr int SortNone = TResultsOrder::skNone;
    enum TRole {
        GroupRole = Qt::UserRole + 1, ///< the row's group number (uint)
        BandColorRole,                ///< the row's band colour (QColor)
        /// Where the row stands in its group: GroupSingle, GroupFirst, GroupInside, GroupLast.
        GroupPositionRole,
        ProtectedRole, ///< the file lies in a protected folder (bool)
        FailedRole,    ///< why the last deletion or replacement failed (QString, or empty)
        ChangedRole,   ///< the file changed or vanished since the result was saved (bool)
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
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    /// Band colours (0x00BBGGRR) for the groups loaded from now on: even groups take the first.
    void SetGroupColors(std::uint32_t Color1, std::uint32_t Color2);
    void SetHeaderTexts(const QStringList& Texts);
    /// Sizes and dates from now on in the conventions of LocaleName (empty: the user's own),
    /// with the size units of the current language file. Until the first call both follow
    /// the user's locale with the units untranslated.
    void SetDisplayLocale(const std::string& LocaleName);
    const std::string& DisplayLocale() const { return FLocaleName; }

    /// Rows stand for folders (the folder mode) with these contents, or for files (null). The
    /// last column then shows each folder's number of files, and sorts by it.
    void SetFolderContents(const TFolderContents* Contents);
    const TFolderContents* FolderContents() const { return FFolders; }

    /// Rows stand for pictures of the similar-pictures mode, whose records hold their size
    /// and hash: the dimension and similarity columns show and sort them. Each group's first
    /// row in load order is its reference, the picture the others are measured against.
    void SetPictures(bool On);
    bool Pictures() const { return FPictures; }
    /// The reference of the group of the shown row Row: the picture it is measured against
    /// (the row's own record for the reference itself); null outside the pictures mode.
    const TDuplicateFile* ReferenceOf(int Row) const;
    /// The picture after the reference in the group of the shown row Row, in load order;
    /// null outside the pictures mode or for a group of one.
    const TDuplicateFile* SecondOfGroup(int Row) const;

    /// Appends every group of Result in one batch; returns the number of rows added.
    int LoadResults(const TDuplicateResult& Result);
    /// Appends the rows of one group.
    void AddGroupItems(const TDuplicateGroup& Group);
    /// Removes every row; the group count starts again at 0. Sort order and filter stay.
    void ClearFileList();
    /// Whether rows may be ticked at all: not in a list of files that have no copy.
    void SetTicking(bool On) { FTicking = On; }

    /// Shown rows checked. Hidden rows keep their ticks but never count: no run acts on them.
    int GetCheckedCount() const { return FCheckedCount; }
    bool IsChecked(int Row) const;
    /// Protected and changed rows refuse a tick.
    void SetChecked(int Row, bool Checked);
    /// Ticks or unticks the shown rows From..To (either order), as Shift+click does.
    void SetCheckedRange(int From, int To, bool Checked);
    /// Number of groups appended since the last clear (the window's FCount).
    std::uint32_t GroupsAdded() const { return FGroupsAdded; }
    /// The shown row Row.
    const TFileItemData& ItemData(int Row) const { return FRows[IndexOfRow(Row)]; }
    TGroupPosition GroupPosition(int Row) const;
    /// The index (load order) of the shown row Row, and the shown row of an index or -1.
    std::size_t IndexOfRow(int Row) const { return FShown.View[static_cast<std::size_t>(Row)]; }
    int RowOfIndex(std::size_t Index) const;
    /// Every row in load order, hidden ones too.
    std::size_t IndexCount() const { return FRows.size(); }
    const TFileItemData& ItemAt(std::size_t Index) const { return FRows[Index]; }

    /// The rows as the selection rules, the deletion and the export take them: every row, in
    /// load order, with Hidden and Protected set.
    std::vector<TItemRow> ItemRows() const;
    /// Takes over the check flags of Rows (one per row, in load order) in one batch, so the
    /// view repaints once. Protected and changed rows end unchecked; hidden rows keep their
    /// own ticks unless TakeHidden (a saved result restores every tick).
    void ApplyChecks(std::span<const TItemRow> Rows, bool TakeHidden = false);
    /// The shown rows in the order shown, and their check flags back in that order.
    std::vector<TItemRow> ShownItemRows() const;
    void ApplyShownChecks(std::span<const TItemRow> Rows);
    /// Sets the outcome of the last deletion attempt of the row at Index (load order).
    void SetDeleted(std::size_t Index, bool Deleted);
    /// Marks the row at Index (load order) as failed with a reason shown on the row; an empty
    /// reason clears the mark.
    void SetFailure(std::size_t Index, const QString& Reason);
    /// Marks the row at Index as changed since the result was saved; it is never ticked.
    void SetChanged(std::size_t Index, bool Changed);
    /// Removes every row whose deletion succeeded, then every group left with one file; the
    /// number of rows removed.
    int RemoveDeletedItems();

    /// Shows only rows whose full path contains Text (any case), or, when Text holds '*' or
    /// '?', whose full path or name matches it as a wildcard mask. Groups left without a
    /// shown row disappear. Hidden rows keep their ticks, out of every run until shown again.
    void SetFilter(const QString& Text);
    const QString& Filter() const { return FFilterText; }
    /// Marks the rows in these folders as protected; they are unticked.
    void SetProtectedFolders(const std::vector<std::string>& Folders);
    const std::vector<std::string>& ProtectedFolders() const { return FProtectedFolders; }
    int SortColumn() const { return FOrder.SortKey(); }
    Qt::SortOrder SortOrder() const {
        return FOrder.Descending() ? Qt::DescendingOrder : Qt::AscendingOrder;
    }

    TResultTotals Totals() const;

signals:
    /// The number of checked rows changed; btnDel follows it.
    void CheckedCountChanged(int Count);
    /// The totals changed: the checks, the filter or the rows.
    void TotalsChanged();
    /// The rows became pictures of the similar-pictures mode, or stopped being them.
    void PicturesChanged(bool On);

private:
    void AppendGroup(const TDuplicateGroup& Group);
    QString DisplayText(const TFileItemData& Item, int Column) const;
    QString SizeText(std::int64_t Size) const;
    bool SameGroup(int Row, int Other) const;
    void ChangeCheckedCount(int Delta);
    bool Tickable(const TFileItemData& Item) const;
    bool FilterHides(const TFileItemData& Item) const { return FOrder.Hides(*Item.DupFile); }
    /// Removes the groups of one row; the number removed.
    int RemoveLoneRows();
    /// Counts the ticked rows anew, shown and hidden apart.
    void RecountChecks();
    /// Each group's reference anew after rows left: its first row left in load order.
    void RecountReferences();
    bool CustomView() const { return FOrder.Custom(); }

    std::vector<TFileItemData> FRows;
    /// The shown rows; their bands are used once sorted or filtered, when the load-time
    /// colours no longer alternate.
    TShownRows FShown;
    TResultsOrder FOrder;
    std::unordered_map<const TDuplicateFile*, QString> FFailures;
    const TFolderContents* FFolders = nullptr;
    bool FPictures = false;
    /// Per group number, its reference picture; filled in the pictures mode only.
    std::vector<const TDuplicateFile*> FReferences;
    QStringList FHeaders;
    bool FLocalized = false;
    std::string FLocaleName;
    platform::TNumberSeparators FSeparators;
    /// Bytes, KB, MB, GB in the language of the list.
    std::uint32_t FColor1 = 15461355;
    std::uint32_t FColor2 = 16711422;
    std::uint32_t FGroupsAdded = 0;
    int FCheckedCount = 0;
    bool FTicking = true;
    std::int64_t FHiddenChecked = 0;
    std::int64_t FCheckedBytes = 0;
    QString FFilterText;
    std::vector<std::string> FProtectedFolders;
};

/// A colour of the configuration (0x00BBGGRR, red in the low byte) as a QColor.
QColor ColorFromRef(std::uint32_t Ref);

/// A picture's dimensions as its record of the similar-pictures mode holds them,
/// "4032 × 3024"; empty for a record without them.
QString PictureDimensionsText(const TDuplicateFile& File);
