#pragma once

#include <QTreeView>

class TFileListModel;
class TResultsDelegate;

/// The results list `vtfile`: a flat report view over TFileListModel with fixed 40-pixel
/// rows, a 22-pixel header of captioned, sizable columns that cannot sort, a vertical scroll
/// bar only, single selection and hot tracking. A right click selects the row under the
/// mouse before the context menu opens.
class TResultsView final : public QTreeView {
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

    /// Column widths: at least the design's (150, 300, 80, 120, 120), the size and date
    /// columns as wide as their texts in the current font, and the room left over shared by
    /// the name and folder columns, until the user sizes a column by hand.
    void FitColumns();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void PaintEmptyList();

    TFileListModel* FModel = nullptr;
    TResultsDelegate* FDelegate;
    bool FFitting = false;
    bool FUserSized = false;
};
