// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinComboBox.h"

#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/ShownOrigin.h"
#include "gui/toolkit/SkinPainter.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

TSkinComboBox::TSkinComboBox(QWidget* Parent) : QComboBox(Parent) {
    // The styled delegate lets the style sheet give the drop-down rows their height and
    // colours.
    setItemDelegate(new QStyledItemDelegate(this));
    setCursor(Qt::PointingHandCursor);
    // A new language brings new items: the box asks its layout again for their width.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

QSize TSkinComboBox::sizeHint() const {
    // Measured with the box's own font against the room paintEvent leaves the text, so that
    // the longest item shows whole in every language and at every scale.
    const TSkinMetrics& M = TImgData::Instance().Metrics();
    int Widest = 0;
    for (int i = 0; i < count(); ++i)
        Widest = qMax(Widest, fontMetrics().horizontalAdvance(itemText(i)));
    const int Chrome = (M.Grid + 2) + (M.Grid + 4) + M.GlyphSize + M.Grid;
    return {qMax(Widest + Chrome + 1, 120), M.FieldHeight};
}

QSize TSkinComboBox::minimumSizeHint() const {
    // Never narrower than its longest item: a cut mode name reads as a different mode.
    return sizeHint();
}

void TSkinComboBox::showPopup() {
    QComboBox::showPopup();
    QWidget* Popup = view() ? view()->window() : nullptr;
    if (!Popup || Popup == window() || !Popup->isVisible())
        return;
    // Placed from where the box is at this moment, as the display server has it: under a
    // plain window manager Qt may still believe a newly placed dialog is at the screen's
    // corner, and the list would open there.
    QPoint Origin = mapToGlobal(QPoint(0, 0));
    if (const std::optional<QPoint> Shown = ShownOrigin(window()))
        Origin += *Shown - window()->mapToGlobal(QPoint(0, 0));
    const QRect Field(Origin, size());
    QRect Target(Field.bottomLeft() + QPoint(0, 1), Popup->size());
    Target.setWidth(qMax(Target.width(), Field.width()));
    if (const QScreen* Where = screen()) {
        const QRect Room = Where->availableGeometry();
        if (Target.bottom() > Room.bottom() &&
            Field.top() - Room.top() > Room.bottom() - Field.bottom())
            Target.moveBottom(Field.top() - 1);
        if (Target.right() > Room.right())
            Target.moveRight(Room.right());
        if (Target.left() < Room.left())
            Target.moveLeft(Room.left());
        if (Target.top() < Room.top())
            Target.setTop(Room.top());
        if (Target.bottom() > Room.bottom())
            Target.setBottom(Room.bottom());
    }
    Popup->setGeometry(Target);
}

bool TSkinComboBox::event(QEvent* Event) {
    if (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave) {
        FHover = Event->type() == QEvent::Enter;
        update();
    }
    return QComboBox::event(Event);
}

void TSkinComboBox::paintEvent(QPaintEvent*) {
    const TImgData& Skin = TImgData::Instance();
    const TSkinPalette& P = Skin.Palette();
    const TSkinMetrics& M = Skin.Metrics();
    QPainter Painter(this);
    const QColor Line = !isEnabled() ? P.Border
                        : hasFocus() ? P.FocusRing
                        : FHover     ? P.PrimaryHover
                                     : P.FieldBorder;
    SkinPainter::PaintField(Painter, rect(), isEnabled() ? P.Field : P.FieldReadOnly, Line,
                            M.Radius);
    if (hasFocus()) {
        SkinPainter::PaintFocusRing(Painter, rect(), M.Radius);
    }
    const int Chevron = M.GlyphSize;
    const QRect ArrowRect(width() - Chevron - M.Grid, (height() - Chevron) / 2, Chevron, Chevron);
    Painter.drawPixmap(ArrowRect, Skin.Pixmap(TSkinGlyph::sgChevronDown, QSize(Chevron, Chevron),
                                              devicePixelRatioF(),
                                              isEnabled() ? P.TextSecondary : P.DisabledText));
    const QRect TextRect(M.Grid + 2, 0, ArrowRect.left() - M.Grid - 4, height());
    Painter.setPen(isEnabled() ? P.Text : P.DisabledText);
    Painter.drawText(TextRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, TextRect.width()));
}
