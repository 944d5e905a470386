// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTableView>
#include <cstdint>

class TFileListModel;
class TResultsDelegate;

/// The results list `vtfile`: a flat report view over TFileListModel with fixed 40-pixel
/// rows, a 22-pixel header of captioned, sizable columns, a vertical scroll bar only, single
/// selection and hot tracking of the row under the mouse. A right click selects the row under
/// the mouse before the context menu opens.
///
/// A header click sorts by its column, ascending, then descending, then back to the order
/// found. Space ticks or unticks the focused row, Shift+Space and Shift+click on a box give
/// the rows from the last one ticked by hand to this one that row's state, Home and End go to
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
    /// The selected row, or -1.
    int SelectedRow() const;
    int SelectedCount() const;
    /// The row under the mouse, or -1.
    int HotRow() const { return FHotRow; }

    /// Column widths: at least 150, 300, 80, 120 and 120 pixels, the size and date
    /// columns as wide as their texts in the current font, and the room left over shared by
    /// the name and folder columns, until the user sizes a column by hand.
    void FitColumns();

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
    int FHotRow = -1;
    /// Index (load order) of the row last ticked or unticked by hand; survives sorting.
    std::int64_t FAnchorIndex = -1;
};
