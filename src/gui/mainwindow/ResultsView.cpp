// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/ResultsView.h"

#include "config/AppConfig.h"
#include "config/TextFormat.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/ResultsDelegate.h"
#include "gui/toolkit/ImgData.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>

namespace {

using TWidths = std::array<int, TFileListModel::colCount>;
constexpr TWidths kColumnWidths = {150, 300, 80, 120, 120, 90, 70};
// Room for the check box and a line of text; the bracket still fits left of the box.
constexpr int kCompactRowHeight = 22;

// Texts as wide as the widest a column usually shows.
const double kWideDate = 45285.99896; // 2023-12-25 23:58:30
constexpr std::int64_t kWideSize = 1073741823;
const char* const kWideDimensions = "12000 \u00D7 9000";

} // namespace

TResultsView::TResultsView(QWidget* Parent)
    : QTableView(Parent), FDelegate(new TResultsDelegate(this)) {
    setObjectName(QStringLiteral("vtfile"));
    setItemDelegate(FDelegate);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Sorting is the model's own, by group; the view's would call sort() on every reset.
    setSortingEnabled(false);
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(TImgData::Instance().Metrics().RowHeight);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setFrameShape(QFrame::NoFrame);
    // The panels above and below draw the separators; a frame would box the list in.
    setStyleSheet(QStringLiteral("#vtfile { border: none; }"));

    QHeaderView* head = horizontalHeader();
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(false);
    connect(head, &QHeaderView::sectionClicked, this, &TResultsView::HeaderClicked);
    head->setSectionsMovable(false);
    head->setStretchLastSection(false);
    connect(head, &QHeaderView::sectionResized, this, [this] {
        if (!FFitting)
            FUserSized = true;
    });
    head->setHighlightSections(false);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    head->setFixedHeight(TImgData::Instance().Metrics().HeaderHeight);
}

void TResultsView::SetFileModel(TFileListModel* Model) {
    FModel = Model;
    setModel(Model);
    for (int column = 0; column < TFileListModel::colCount; ++column)
        horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
    FUserSized = false;
    ShowPictureColumns(Model->Pictures());
    connect(Model, &TFileListModel::PicturesChanged, this, &TResultsView::ShowPictureColumns);
    // The name column follows the names listed.
    connect(Model, &QAbstractItemModel::modelReset, this, &TResultsView::FitColumns);
    connect(Model, &QAbstractItemModel::rowsInserted, this, &TResultsView::FitColumns);
    FitColumns();
}

void TResultsView::FitColumns() {
    if (!FModel || FUserSized)
        return;
    const int padding = 2 * TImgData::Instance().Metrics().RowPadding + 4;
    TWidths widths = kColumnWidths;
    auto fit = [&](int column, const std::string& text) {
        const int needed = fontMetrics().horizontalAdvance(QString::fromStdString(text)) + padding;
        widths[static_cast<std::size_t>(column)] =
            std::max(widths[static_cast<std::size_t>(column)], needed);
    };
    fit(TFileListModel::colFileSize, FormatFileSize(kWideSize));
    // Measured in the list's own conventions: a Japanese time ("3時58分56秒") is wider.
    const std::string wideDate = DateTimeText(kWideDate, FModel->DisplayLocale());
    fit(TFileListModel::colLastDate, wideDate);
    fit(TFileListModel::colCreateDate, wideDate);
    fit(TFileListModel::colDimensions, kWideDimensions);
    // The short picture columns as wide as their captions too, the sort mark beside them.
    for (int column : {TFileListModel::colDimensions, TFileListModel::colSimilarity})
        fit(column,
            FModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString() +
                "  ");
    int used = 0;
    for (int column = 0; column < TFileListModel::colCount; ++column)
        if (!isColumnHidden(column))
            used += widths[static_cast<std::size_t>(column)];
    int spare = viewport()->width() - used;
    if (spare >= 0) {
        // The names first, as far as the longest of the first rows needs and two fifths
        // of the list at most: a name cut short is what makes rows look alike.
        const int box = TResultsDelegate::NameIndent() + 4;
        int longest = 0;
        for (int row = 0; row < std::min(FModel->rowCount(), 500); ++row)
            longest = std::max(
                longest, fontMetrics().horizontalAdvance(
                             FModel->index(row, TFileListModel::colFileName).data().toString()));
        int& name = widths[TFileListModel::colFileName];
        const int wanted = std::min(longest + box, viewport()->width() * 2 / 5);
        const int more = std::clamp(wanted - name, 0, spare);
        name += more;
        spare -= more;
        name += spare / 3;
        widths[TFileListModel::colFolderName] += spare - spare / 3;
    } else {
        // Narrow (the preview beside it, a small window): the folder, shortened in the
        // middle, gives way first, then the name; the sizes and dates stay in view, and the
        // whole path is in every row's tool tip.
        int shortage = -spare;
        for (const auto& [column, floor] :
             {std::pair{TFileListModel::colFolderName, 120}, {TFileListModel::colFileName, 100}}) {
            int& width = widths[static_cast<std::size_t>(column)];
            const int given = std::min(shortage, std::max(0, width - floor));
            width -= given;
            shortage -= given;
        }
    }
    FFitting = true;
    for (int column = 0; column < TFileListModel::colCount; ++column)
        horizontalHeader()->resizeSection(column, widths[static_cast<std::size_t>(column)]);
    FFitting = false;
}

void TResultsView::ShowPictureColumns(bool On) {
    if (!FModel)
        return;
    // Hiding and showing resize the sections: that is no sizing by hand.
    FFitting = true;
    // Copies made by a mail, a messenger or an export were all created lately: the creation
    // time tells pictures apart less than their sizes do, and gives its room to them.
    setColumnHidden(TFileListModel::colCreateDate, On);
    for (int column : {TFileListModel::colDimensions, TFileListModel::colSimilarity})
        setColumnHidden(column, !On);
    FFitting = false;
    // An order by a column no longer shown would go on without a mark on the header.
    const int sorted = FModel->SortColumn();
    if (sorted >= 0 && sorted < TFileListModel::colCount && isColumnHidden(sorted)) {
        ApplyOrder(TFileListModel::SortNone, Qt::AscendingOrder);
        emit OrderChanged(TFileListModel::SortNone, Qt::AscendingOrder);
    }
    FitColumns();
}

void TResultsView::resizeEvent(QResizeEvent* Event) {
    QTableView::resizeEvent(Event);
    FitColumns();
}

void TResultsView::changeEvent(QEvent* Event) {
    QTableView::changeEvent(Event);
    if (Event->type() == QEvent::FontChange)
        FitColumns();
    // The settings window is modal: the list's window is active again once it has closed.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() &&
        AppConfig.CompactRows != FCompact)
        SetCompactRows(AppConfig.CompactRows);
}

void TResultsView::showEvent(QShowEvent* Event) {
    QTableView::showEvent(Event);
    if (AppConfig.CompactRows != FCompact)
        SetCompactRows(AppConfig.CompactRows);
}

bool TResultsView::viewportEvent(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        SetHotRow(rowAt(static_cast<QHoverEvent*>(Event)->position().toPoint().y()));
        break;
    case QEvent::HoverLeave:
        SetHotRow(-1);
        break;
    default:
        break;
    }
    return QTableView::viewportEvent(Event);
}

void TResultsView::SetHotRow(int Row) {
    if (Row == FHotRow)
        return;
    // Repaint the row that loses the tint and the one that gains it, nothing else.
    for (int row : {FHotRow, Row})
        if (row >= 0)
            viewport()->update(
                QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
    FHotRow = Row;
}

void TResultsView::paintEvent(QPaintEvent* Event) {
    QTableView::paintEvent(Event);
    if (FModel && FModel->rowCount() == 0)
        PaintEmptyList();
}

void TResultsView::PaintEmptyList() {
    // A quiet picture, so that the empty list on the start screen does not look broken.
    const QSize size(128, 128);
    QPainter painter(viewport());
    painter.setOpacity(0.18);
    const QRect area = viewport()->rect();
    const QPoint corner(area.center().x() - size.width() / 2,
                        area.center().y() - size.height() / 2);
    painter.drawPixmap(
        corner, TImgData::Instance().ScanFrame(TAnimState::asIdle, 0, size, devicePixelRatioF()));
}

QRect TResultsView::RowCellRect(int Row) const {
    return FModel ? visualRect(FModel->index(Row, 0)) : QRect();
}

int TResultsView::SelectedRow() const {
    if (!selectionModel())
        return -1;
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row()))
        return current.row();
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> TResultsView::SelectedRows() const {
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TResultsView::SetCompactRows(bool Compact) {
    FCompact = Compact;
    verticalHeader()->setDefaultSectionSize(Compact ? kCompactRowHeight
                                                    : TImgData::Instance().Metrics().RowHeight);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

int TResultsView::SelectedCount() const {
    return selectionModel() ? static_cast<int>(selectionModel()->selectedRows().size()) : 0;
}

void TResultsView::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::RightButton) {
        // The menu acts on the selection: a right click inside it keeps it.
        const QModelIndex index = indexAt(Event->position().toPoint());
        if (index.isValid() && selectionModel()->isRowSelected(index.row())) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            Event->accept();
            return;
        }
        if (index.isValid())
            setCurrentIndex(index);
    }
    QTableView::mousePressEvent(Event);
}

void TResultsView::HeaderClicked(int Column) {
    if (!FModel)
        return;
    int column = Column;
    Qt::SortOrder order = Qt::AscendingOrder;
    if (FModel->SortColumn() == Column) {
        if (FModel->SortOrder() == Qt::AscendingOrder)
            order = Qt::DescendingOrder;
        else
            column = TFileListModel::SortNone; // a third click: the order found
    }
    ApplyOrder(column, order);
    emit OrderChanged(column, order);
}

void TResultsView::ApplyOrder(int Column, Qt::SortOrder Order) {
    if (!FModel)
        return;
    FModel->sort(Column, Order);
    QHeaderView* head = horizontalHeader();
    const bool onHeader = Column >= 0 && Column < TFileListModel::colCount;
    head->setSortIndicatorShown(onHeader);
    if (onHeader)
        head->setSortIndicator(Column, Order);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

int TResultsView::AnchorRow() const {
    if (!FModel || FAnchorIndex < 0 ||
        static_cast<std::size_t>(FAnchorIndex) >= FModel->IndexCount())
        return -1;
    return FModel->RowOfIndex(static_cast<std::size_t>(FAnchorIndex));
}

void TResultsView::ToggleRow(int Row, bool Range) {
    if (!FModel || Row < 0 || Row >= FModel->rowCount())
        return;
    const int anchor = Range ? AnchorRow() : -1;
    if (anchor >= 0) {
        FModel->SetCheckedRange(anchor, Row, FModel->IsChecked(anchor));
    } else {
        FModel->SetChecked(Row, !FModel->IsChecked(Row));
        FAnchorIndex = static_cast<std::int64_t>(FModel->IndexOfRow(Row));
    }
}

void TResultsView::mouseReleaseEvent(QMouseEvent* Event) {
    const QModelIndex index = indexAt(Event->position().toPoint());
    const bool onBox =
        index.isValid() && Event->button() == Qt::LeftButton &&
        TResultsDelegate::CheckRect(RowCellRect(index.row())).contains(Event->position().toPoint());
    if (onBox && (Event->modifiers() & Qt::ShiftModifier)) {
        ToggleRow(index.row(), true);
        Event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(Event);
    // The delegate ticked the box; later Shift+clicks reach back to it.
    if (onBox && FModel)
        FAnchorIndex = static_cast<std::int64_t>(FModel->IndexOfRow(index.row()));
}

void TResultsView::keyPressEvent(QKeyEvent* Event) {
    if (Event->matches(QKeySequence::SelectAll)) {
        emit TickAllButFirstRequested();
        Event->accept();
        return;
    }
    if ((Event->key() == Qt::Key_Space || Event->key() == Qt::Key_Select) &&
        !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QList<int> selected = SelectedRows();
        if (currentIndex().isValid() && selected.size() > 1 &&
            selected.contains(currentIndex().row()) && !(Event->modifiers() & Qt::ShiftModifier)) {
            // Several rows chosen with Ctrl or Shift: one key ticks or unticks them all.
            const bool tick = !FModel->IsChecked(currentIndex().row());
            for (int row : selected)
                FModel->SetChecked(row, tick);
            FAnchorIndex = static_cast<std::int64_t>(FModel->IndexOfRow(currentIndex().row()));
        } else if (currentIndex().isValid()) {
            ToggleRow(currentIndex().row(), Event->modifiers() & Qt::ShiftModifier);
        }
        Event->accept();
        return;
    }
    QTableView::keyPressEvent(Event);
}

QModelIndex TResultsView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) {
    // Home and End go to the list's ends, not to the row's first and last column.
    if (FModel && FModel->rowCount() > 0 && (Action == MoveHome || Action == MoveEnd)) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        return FModel->index(Action == MoveHome ? 0 : FModel->rowCount() - 1, column);
    }
    return QTableView::moveCursor(Action, Modifiers);
}
