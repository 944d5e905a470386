#include "gui/mainwindow/ResultsView.h"

#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/ResultsDelegate.h"
#include "gui/toolkit/ImgData.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <array>

namespace {

constexpr std::array<int, TFileListModel::colCount> kColumnWidths = {150, 300, 80, 120, 120};

} // namespace

TResultsView::TResultsView(QWidget* Parent)
    : QTreeView(Parent), FDelegate(new TResultsDelegate(this)) {
    setObjectName(QStringLiteral("vtfile"));
    setItemDelegate(FDelegate);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    // Every row has the delegate's height: the view lays out a million rows without asking.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setFrameShape(QFrame::NoFrame);

    QHeaderView* head = header();
    head->setSectionsClickable(false);
    head->setSectionsMovable(false);
    head->setStretchLastSection(true);
    head->setHighlightSections(false);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    head->setFixedHeight(TImgData::Instance().Metrics().HeaderHeight);
}

void TResultsView::SetFileModel(TFileListModel* Model) {
    FModel = Model;
    setModel(Model);
    ApplyColumnWidths();
}

void TResultsView::ApplyColumnWidths() {
    for (int column = 0; column < TFileListModel::colCount; ++column) {
        header()->setSectionResizeMode(column, QHeaderView::Interactive);
        header()->resizeSection(column, kColumnWidths[static_cast<std::size_t>(column)]);
    }
}

QRect TResultsView::RowCellRect(int Row) const {
    return FModel ? visualRect(FModel->index(Row, 0)) : QRect();
}

int TResultsView::SelectedRow() const {
    const QModelIndexList rows =
        selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int TResultsView::SelectedCount() const {
    return selectionModel() ? static_cast<int>(selectionModel()->selectedRows().size()) : 0;
}

void TResultsView::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(Event->position().toPoint());
        if (index.isValid())
            setCurrentIndex(index);
    }
    QTreeView::mousePressEvent(Event);
}
