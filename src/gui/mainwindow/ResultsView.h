// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTableView>

class TFileListModel;
class TResultsDelegate;

/// The results list `vtfile`: a flat report view over TFileListModel with fixed 40-pixel
/// rows, a 22-pixel header of captioned, sizable columns that cannot sort, a vertical scroll
/// bar only, single selection and hot tracking of the row under the mouse. A right click
/// selects the row under the mouse before the context menu opens.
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

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;

private:
    void PaintEmptyList();
    void SetHotRow(int Row);

    TFileListModel* FModel = nullptr;
    TResultsDelegate* FDelegate;
    bool FFitting = false;
    bool FUserSized = false;
    int FHotRow = -1;
};
