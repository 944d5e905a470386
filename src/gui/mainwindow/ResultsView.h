// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTableView>
#include <cstdint>

class TFileListModel;
class TResultsDelegate;

/// The results list `vtfile`: a flat report view over TFileListModel with fixed 40-pixel
/// rows (22 with compact rows), a 22-pixel header of captioned, sizable columns, a vertical
/// scroll bar only, and hot tracking of the row under the mouse. Ctrl+click and Shift+click
/// away from the boxes select several rows for the context menu; a right click selects the
/// row under the mouse before the menu opens, unless that row is already part of the
/// selection.
///
/// A header click sorts by its column, ascending, then descending, then back to the order
/// found. Space ticks or unticks the focused row, Shift+Space and Shift+click on a box give
/// the rows from the last one ticked by hand to this one that row's state, Space on several
/// selected rows gives them all the focused row's new state, Home and End go to
/// the first and last row, Ctrl+A asks for every file but the first of each group.
///
/// A table view, not a tree: with fixed row heights it keeps nothing per row, so a million
/// rows cost no layout time and no memory in the view.
class TResultsView final : public QTableView {
    Q_OBJECT
public:
    explicit TResultsView(QWidget* Parent = nullptr);

    void SetFileModel(TFileListModel* Model);
    TFileListModel* FileModel() const { return FModel; }
    /// The first cell of Row in viewport coordinates.
    QRect RowCellRect(int Row) const;
    /// The focused row when it is selected, else the first selected row, or -1.
    int SelectedRow() const;
    int SelectedCount() const;
    /// The selected rows, in list order.
    QList<int> SelectedRows() const;
    /// Rows of 22 pixels instead of 40 (the setting "CompactRows").
    void SetCompactRows(bool Compact);
    bool CompactRows() const { return FCompact; }
    /// The row under the mouse, or -1.
    int HotRow() const { return FHotRow; }

    /// Column widths: at least 150, 300, 80, 120 and 120 pixels (90 and 70 for the picture
    /// columns when shown), the size, date and picture columns as wide as their texts in the
    /// current font, and the room left over shared by the name and folder columns, until the
    /// user sizes a column by hand.
    void FitColumns();

    /// Shows the dimension and similarity columns in place of the creation time (the
    /// similar-pictures mode), or the other way round. Hiding the column the list is sorted
    /// by returns to the order found.
    void ShowPictureColumns(bool On);

    /// Sorts the list (TFileListModel::sort's keys) and shows it on the header.
    void ApplyOrder(int Column, Qt::SortOrder Order);
    /// The row the next Shift+Space or Shift+click reaches back to, or -1.
    int AnchorRow() const;

signals:
    /// A header click changed the order.
    void OrderChanged(int Column, Qt::SortOrder Order);
    /// Ctrl+A: tick every file but the first of each group.
    void TickAllButFirstRequested();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;

private:
    void PaintEmptyList();
    void SetHotRow(int Row);
    void HeaderClicked(int Column);
    /// Ticks or unticks Row by hand; with Range, the rows back to the anchor as well.
    void ToggleRow(int Row, bool Range);

    TFileListModel* FModel = nullptr;
    TResultsDelegate* FDelegate;
    bool FFitting = false;
    bool FUserSized = false;
    bool FCompact = false;
    int FHotRow = -1;
    /// Index (load order) of the row last ticked or unticked by hand; survives sorting.
    std::int64_t FAnchorIndex = -1;
};
