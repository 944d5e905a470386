// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinCheckBox.h"

#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinPainter.h"

#include <QEvent>
#include <QPainter>

TSkinCheckBox::TSkinCheckBox(QWidget* Parent) : TSkinCheckBox(QString(), Parent) {}

TSkinCheckBox::TSkinCheckBox(const QString& Caption, QWidget* Parent) : QCheckBox(Caption, Parent) {
    setCursor(Qt::PointingHandCursor);
}

// Width is the box, plus one grid gap and the caption's advance when there is a caption, plus 4
// pixels for the 2-pixel inset paintEvent gives the box; height is the larger of box + 8 and a
// text line + 8. For example, box 16, grid 8 and a 50-pixel caption give a width of 16 + 58 + 4 =
// 78.
QSize TSkinCheckBox::sizeHint() const {
    const TSkinMetrics& M = TImgData::Instance().Metrics();
    const int Text = text().isEmpty() ? 0 : M.Grid + fontMetrics().horizontalAdvance(text());
    return {M.CheckBoxSize + Text + 4, qMax(M.CheckBoxSize + 8, fontMetrics().height() + 8)};
}

// A layout never gets a size smaller than the one sizeHint computes.
QSize TSkinCheckBox::minimumSizeHint() const {
    return sizeHint();
}

// The whole widget, caption included, takes the click, not only the box.
bool TSkinCheckBox::hitButton(const QPoint& Pos) const {
    return rect().contains(Pos);
}

// FHover follows Enter and Leave and triggers a repaint; the event still goes on to QCheckBox.
bool TSkinCheckBox::event(QEvent* Event) {
    if (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave) {
        FHover = Event->type() == QEvent::Enter;
        update();
    }
    return QCheckBox::event(Event);
}

void TSkinCheckBox::paintEvent(QPaintEvent*) {
    const TImgData& Skin = TImgData::Instance();
    const TSkinPalette& P = Skin.Palette();
    const TSkinMetrics& M = Skin.Metrics();
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    const int Side = M.CheckBoxSize;
    const QRectF Box(2, (height() - Side) / 2, Side, Side);
    // A partially checked box also counts as on, so it is filled blue and gets the dash drawn
    // below.
    const bool On = checkState() != Qt::Unchecked;
    QColor Fill = On ? (FHover || isDown() ? P.PrimaryHover : P.Primary) : P.Field;
    QColor Line = On ? Fill : (FHover ? P.PrimaryHover : P.FieldBorder);
    // Disabled colours override the hover and pressed colours, and the border takes the fill
    // colour.
    if (!isEnabled()) {
        Fill = On ? P.DisabledText : P.Disabled;
        Line = Fill;
    }
    SkinPainter::PaintField(Painter, Box, Fill, Line, 3.5);
    if (checkState() == Qt::Checked) {
        const QPixmap Tick =
            Skin.Pixmap(TSkinGlyph::sgCheck, QSize(Side, Side), devicePixelRatioF(), P.OnAccent);
        Painter.drawPixmap(Box.toRect(), Tick);
    } else if (checkState() == Qt::PartiallyChecked) {
        // The dash is 2 pixels high and inset 4 pixels on each side of the box.
        Painter.fillRect(QRectF(Box.left() + 4, Box.center().y() - 1, Side - 8, 2), P.OnAccent);
    }
    if (hasFocus()) {
        SkinPainter::PaintFocusRing(Painter, Box.adjusted(-3, -3, 3, 3), 5);
    }
    if (!text().isEmpty()) {
        Painter.setPen(isEnabled() ? P.Text : P.DisabledText);
        // The caption starts one grid gap right of the box and is elided to the width left over.
        const QRect TextRect(int(Box.right()) + M.Grid, 0, width() - int(Box.right()) - M.Grid,
                             height());
        Painter.drawText(TextRect, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, TextRect.width()));
    }
}
