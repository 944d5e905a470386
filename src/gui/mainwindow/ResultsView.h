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

protected:
    void mousePressEvent(QMouseEvent* Event) override;

private:
    void ApplyColumnWidths();

    TFileListModel* FModel = nullptr;
    TResultsDelegate* FDelegate;
};
