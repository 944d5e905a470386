// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/ResultsDelegate.h"

#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinPainter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Pixels between the check box's right edge and the start of the file name.
constexpr int kTextGap = 8; // between the check box and the file name

// Blends each channel linearly: Amount 0 gives Base and 1 gives Tint. For example, red 1.0 toward
// 0.0 at 0.07 gives 0.93. The result is opaque whatever the inputs' alpha.
QColor Mix(const QColor& Base, const QColor& Tint, qreal Amount) {
    return QColor::fromRgbF(Base.redF() + (Tint.redF() - Base.redF()) * Amount,
                            Base.greenF() + (Tint.greenF() - Base.greenF()) * Amount,
                            Base.blueF() + (Tint.blueF() - Base.blueF()) * Amount);
}

// The whole row under the mouse is hot, not only the cell.
bool IsHot(const QStyleOptionViewItem& Option, const QModelIndex& Index) {
    // Outside a TResultsView only the hovered cell lights, through State_MouseOver.
    const auto* view = qobject_cast<const TResultsView*>(Option.widget);
    return view ? view->HotRow() == Index.row() : bool(Option.state & QStyle::State_MouseOver);
}

Qt::TextElideMode ElideFor(int Column) {
    // A folder is best known by its beginning and its end.
    return Column == TFileListModel::colFolderName ? Qt::ElideMiddle : Qt::ElideRight;
}

} // namespace

TResultsDelegate::TResultsDelegate(QObject* Parent) : QStyledItemDelegate(Parent) {}

// Both painting and hit-testing in editorEvent use this rect, so clicks land exactly on the drawn
// box. It is centred vertically: a cell at top 100, height 24 with a 16-pixel box gives top 104.
QRect TResultsDelegate::CheckRect(const QRect& Cell) {
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    const int size = metrics.CheckBoxSize;
    return {Cell.left() + metrics.CheckMargin, Cell.top() + (Cell.height() - size) / 2, size, size};
}

// Each row draws its part of the group bracket at left + 2, and adjacent rows join into one. In a
// 24-pixel row the first row draws a stub at y 12 plus a line from 12 to 23. Inside rows draw the
// full height. The last row draws from the top to 12 plus a stub. Other positions draw nothing.
QList<QLine> TResultsDelegate::BracketLines(const QRect& Cell, int GroupPosition) {
    const int top = Cell.top();
    const int bottom = Cell.top() + Cell.height(); // first pixel below the row
    const int half = Cell.height() / 2;
    const int x = Cell.left() + 2;
    const int x2 = CheckRect(Cell).left() - 1; // up to the check box, not into it
    switch (GroupPosition) {
    case TFileListModel::GroupFirst:
        return {QLine(x, top + half, x2, top + half), QLine(x, top + half, x, bottom - 1)};
    case TFileListModel::GroupInside:
        return {QLine(x, top, x, bottom - 1)};
    case TFileListModel::GroupLast:
        return {QLine(x, top, x, bottom - half), QLine(x, bottom - half, x2, bottom - half)};
    default:
        return {};
    }
}

// This equals the text's left offset from the cell in paint: box.right() + 1 is left + CheckMargin
// + CheckBoxSize, then kTextGap is added.
int TResultsDelegate::NameIndent() {
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    return metrics.CheckMargin + metrics.CheckBoxSize + kTextGap;
}

void TResultsDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                             const QModelIndex& Index) const {
    // save/restore keeps the font, pen, brush and render hints set below from leaking into the
    // next cell's painting.
    Painter->save();
    PaintBackground(*Painter, Option, Index);
    const TSkinMetrics& metrics = TImgData::Instance().Metrics();
    // Text inset by RowPadding on the left and 4 pixels on the right; the name column moves its
    // left edge past the check box below.
    QRect text = Option.rect.adjusted(metrics.RowPadding, 0, -4, 0);
    if (Index.column() == TFileListModel::colFileName) {
        const QRect box = CheckRect(Option.rect);
        const bool checked = Index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        // Protected and changed rows get the padlock instead of a check box, whatever their check
        // state.
        if (Index.data(TFileListModel::ProtectedRole).toBool() ||
            Index.data(TFileListModel::ChangedRole).toBool())
            PaintLockedBox(*Painter, box);
        else
            PaintCheckBox(*Painter, box, checked, IsHot(Option, Index));
        // PaintCheckBox turns antialiasing on; switching it off keeps the 1-pixel bracket lines
        // sharp so they meet across rows.
        Painter->setRenderHint(QPainter::Antialiasing, false);
        Painter->setPen(QPen(TImgData::Instance().Palette().Bracket, 1));
        Painter->drawLines(
            BracketLines(Option.rect, Index.data(TFileListModel::GroupPositionRole).toInt()));
        text.setLeft(box.right() + 1 + kTextGap);
    }
    PaintText(*Painter, Option, Index, text);
    Painter->restore();
}

void TResultsDelegate::PaintBackground(QPainter& Painter, const QStyleOptionViewItem& Option,
                                       const QModelIndex& Index) const {
    const TSkinPalette& palette = TImgData::Instance().Palette();
    // The model's band colour is the base; a selection replaces it, and the hot row is only tinted
    // 7% toward Primary.
    QColor fill = Index.data(TFileListModel::BandColorRole).value<QColor>();
    if (Option.state & QStyle::State_Selected)
        fill = palette.Selection;
    else if (IsHot(Option, Index))
        fill = Mix(fill, palette.Primary, 0.07);
    Painter.fillRect(Option.rect, fill);
}

void TResultsDelegate::PaintCheckBox(QPainter& Painter, const QRect& Box, bool Checked,
                                     bool Hot) const {
    const TImgData& skin = TImgData::Instance();
    const TSkinPalette& palette = skin.Palette();
    Painter.setRenderHint(QPainter::Antialiasing, true);
    // The border is Primary when checked or hot, else FieldBorder. The fill is Primary only when
    // checked, with the check glyph drawn on it in OnAccent.
    const QColor line = Checked ? palette.Primary : (Hot ? palette.Primary : palette.FieldBorder);
    SkinPainter::PaintField(Painter, QRectF(Box), Checked ? palette.Primary : palette.Field, line,
                            3);
    if (!Checked)
        return;
    // The glyph pixmap is made at the device's pixel ratio so it stays sharp on scaled screens;
    // without a device, 1.0 is used.
    const qreal dpr = Painter.device() ? Painter.device()->devicePixelRatioF() : 1.0;
    Painter.drawPixmap(Box, skin.Pixmap(TSkinGlyph::sgCheck, Box.size(), dpr, palette.OnAccent));
}

void TResultsDelegate::PaintLockedBox(QPainter& Painter, const QRect& Box) const {
    // A greyed box with a padlock: the row cannot be ticked.
    const TSkinPalette& palette = TImgData::Instance().Palette();
    Painter.setRenderHint(QPainter::Antialiasing, true);
    SkinPainter::PaintField(Painter, QRectF(Box), palette.FieldReadOnly, palette.Disabled, 3);
    // The padlock sits in an inner area inset 22% at the sides, 18% at the top and 20% at the
    // bottom. The body takes its lower 55%, and the shackle spans the middle 60% of the width.
    const QRectF area = QRectF(Box).adjusted(Box.width() * 0.22, Box.height() * 0.18,
                                             -Box.width() * 0.22, -Box.height() * 0.2);
    const QRectF body(area.left(), area.top() + area.height() * 0.45, area.width(),
                      area.height() * 0.55);
    const QRectF shackle(area.left() + area.width() * 0.2, area.top(), area.width() * 0.6,
                         area.height() * 0.9);
    Painter.setPen(QPen(palette.DisabledText, 1.4));
    Painter.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree: 0 to 180*16 draws the upper half of the ellipse.
    // The two legs then run from its middle height down to the body.
    Painter.drawArc(shackle, 0, 180 * 16);
    Painter.drawLine(QPointF(shackle.left(), shackle.center().y()),
                     QPointF(shackle.left(), body.top()));
    Painter.drawLine(QPointF(shackle.right(), shackle.center().y()),
                     QPointF(shackle.right(), body.top()));
    Painter.setBrush(palette.DisabledText);
    Painter.drawRoundedRect(body, 1, 1);
}

void TResultsDelegate::PaintText(QPainter& Painter, const QStyleOptionViewItem& Option,
                                 const QModelIndex& Index, const QRect& TextRect) const {
    QString text = Index.data(Qt::DisplayRole).toString();
    QFont font = Option.font;
    QColor ink = Option.palette.color(QPalette::Active, QPalette::Text);
    // Only the name column carries the warning mark, and the whole text turns Destructive.
    if (Index.column() == TFileListModel::colFileName &&
        !Index.data(TFileListModel::FailedRole).toString().isEmpty()) {
        // The reason is in the row's tooltip; the mark says there is one.
        text = QStringLiteral("\u26A0 ") + text;
        ink = TImgData::Instance().Palette().Destructive;
    }
    // A changed row is set in italics at alpha 140 of 255 in every column.
    if (Index.data(TFileListModel::ChangedRole).toBool()) {
        font.setItalic(true);
        ink.setAlpha(140);
    }
    Painter.setFont(font);
    Painter.setPen(ink);
    const QString shown =
        Option.fontMetrics.elidedText(text, ElideFor(Index.column()), TextRect.width());
    Painter.drawText(TextRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

QSize TResultsDelegate::sizeHint(const QStyleOptionViewItem& Option,
                                 const QModelIndex& Index) const {
    Q_UNUSED(Option);
    Q_UNUSED(Index);
    // Every row has the skin's fixed height; width 0 leaves column widths to the header.
    return {0, TImgData::Instance().Metrics().RowHeight};
}

bool TResultsDelegate::editorEvent(QEvent* Event, QAbstractItemModel* Model,
                                   const QStyleOptionViewItem& Option, const QModelIndex& Index) {
    if (!Index.isValid() || !(Index.flags() & Qt::ItemIsEnabled))
        return false;
    // Keys toggle the name column's check whichever cell has focus.
    const QModelIndex first = Index.siblingAtColumn(TFileListModel::colFileName);
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Swallow presses on the box so that a double click does not also open the file.
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        // A single press passes through so selection still moves. Only a double click inside the
        // box is consumed, so the view does not also treat it as opening the file.
        return Index.column() == TFileListModel::colFileName &&
               CheckRect(Option.rect).contains(mouse->position().toPoint()) &&
               Event->type() == QEvent::MouseButtonDblClick;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        // Only a left-button release inside the name cell's box toggles; every other release goes
        // to the view.
        if (mouse->button() != Qt::LeftButton || Index.column() != TFileListModel::colFileName ||
            !CheckRect(Option.rect).contains(mouse->position().toPoint()))
            return false;
        return ToggleCheck(Model, first);
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        return ToggleCheck(Model, first);
    }
    default:
        return false;
    }
}

bool TResultsDelegate::ToggleCheck(QAbstractItemModel* Model, const QModelIndex& Index) {
    // Any state but Checked, a partial one included, becomes Checked. The event counts as handled
    // only if the model accepts the new value.
    const bool checked = Index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    return Model->setData(Index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
