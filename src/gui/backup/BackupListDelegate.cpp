// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/backup/BackupListDelegate.h"

#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinPainter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Also counted in sizeHint, so the measured width matches where paint starts the text.
constexpr int kTextGap = 8; // between the check box and the text

// The check state lives in column 0, whichever cell got the event; the model's answer decides
// whether the event counts as handled.
bool ToggleCheck(QAbstractItemModel* Model, const QModelIndex& Index) {
    const QModelIndex first = Index.siblingAtColumn(0);
    const bool checked = first.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    return Model->setData(first, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace

TBackupListDelegate::TBackupListDelegate(QObject* Parent) : QStyledItemDelegate(Parent) {}

QRect TBackupListDelegate::CheckRect(const QRect& Cell) {
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    const int size = metrics.CheckBoxSize;
    // Centred vertically: a 24-pixel cell with a 16-pixel box puts the box 4 pixels down.
    return {Cell.left() + metrics.CheckMargin, Cell.top() + (Cell.height() - size) / 2, size, size};
}

void TBackupListDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                const QModelIndex& Index) const {
    const TImgData& skin = TImgData::Instance();
    const TSkinPalette& palette = skin.Palette();
    // Saved and restored, since fill, font and pen change the shared painter.
    Painter->save();
    const bool hot = Option.state & QStyle::State_MouseOver;
    // Rows alternate bands. Hover moves each channel 7% toward Primary: red 0.9 against 0.1
    // becomes 0.844.
    QColor fill = Index.row() % 2 ? palette.Band1 : palette.Band2;
    if (Option.state & QStyle::State_Selected)
        fill = palette.Selection;
    else if (hot)
        fill = QColor::fromRgbF(fill.redF() + (palette.Primary.redF() - fill.redF()) * 0.07,
                                fill.greenF() + (palette.Primary.greenF() - fill.greenF()) * 0.07,
                                fill.blueF() + (palette.Primary.blueF() - fill.blueF()) * 0.07);
    Painter->fillRect(Option.rect, fill);
    // The 4-pixel right inset is matched by the +4 in sizeHint.
    QRect text = Option.rect.adjusted(skin.Metrics().RowPadding, 0, -4, 0);
    if (Index.column() == 0) {
        const QRect box = CheckRect(Option.rect);
        const bool checked = Index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        SkinPainter::PaintCheckBox(*Painter, QRectF(box), checked, hot);
        // Text starts after the box, as sizeHint adds CheckMargin, box and gap in place of the
        // left padding.
        text.setLeft(box.right() + 1 + kTextGap);
    }
    Painter->setFont(Option.font);
    Painter->setPen(palette.Text);
    // Text longer than the cell is cut with an ellipsis on the right.
    const QString shown = Option.fontMetrics.elidedText(Index.data(Qt::DisplayRole).toString(),
                                                        Qt::ElideRight, text.width());
    Painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    Painter->restore();
}

QSize TBackupListDelegate::sizeHint(const QStyleOptionViewItem& Option,
                                    const QModelIndex& Index) const {
    // Wide enough for the text (and the box), so that the columns can be fitted to it; the
    // padding on both sides keeps the last column's text off the window's edge.
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    // Width is the text plus two paddings plus 4; for column 0 the left padding is swapped for
    // margin, box and gap.
    int width = Option.fontMetrics.horizontalAdvance(Index.data(Qt::DisplayRole).toString()) +
                2 * metrics.RowPadding + 4;
    if (Index.column() == 0)
        width += metrics.CheckMargin + metrics.CheckBoxSize + kTextGap - metrics.RowPadding;
    return {width, metrics.RowHeight};
}

bool TBackupListDelegate::editorEvent(QEvent* Event, QAbstractItemModel* Model,
                                      const QStyleOptionViewItem& Option,
                                      const QModelIndex& Index) {
    // Nothing toggles on invalid or disabled items.
    if (!Index.isValid() || !(Index.flags() & Qt::ItemIsEnabled))
        return false;
    switch (Event->type()) {
    case QEvent::MouseButtonDblClick: {
        // A double click on the box is two toggles, not an activation of the row.
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        // Consumed only on the box, so a double click elsewhere still reaches the view.
        return Index.column() == 0 && CheckRect(Option.rect).contains(mouse->position().toPoint());
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        // Only a left-button release on the box toggles; presses pass on, so selection works as
        // usual.
        if (mouse->button() != Qt::LeftButton || Index.column() != 0 ||
            !CheckRect(Option.rect).contains(mouse->position().toPoint()))
            return false;
        return ToggleCheck(Model, Index);
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        // Space toggles from any column, as ToggleCheck always acts on column 0.
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        return ToggleCheck(Model, Index);
    }
    default:
        return false;
    }
}
