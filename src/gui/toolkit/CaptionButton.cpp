// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/CaptionButton.h"

#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinPainter.h"

#include <QEvent>
#include <QPainter>

TCaptionButton::TCaptionButton(TSkinGlyph Glyph, QWidget* Parent)
    : QAbstractButton(Parent), FGlyph(Glyph) {
    // As on other desktops the caption buttons are not in the tab order; the keyboard has
    // Alt+F4 and F10 (the menu) instead.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void TCaptionButton::SetGlyph(TSkinGlyph Glyph) {
    FGlyph = Glyph;
    update();
}

void TCaptionButton::SetDanger(bool Danger) {
    FDanger = Danger;
    update();
}

void TCaptionButton::SetBadgeCount(int Count) {
    FBadgeCount = Count;
    update();
}

QSize TCaptionButton::sizeHint() const {
    const TSkinMetrics& M = TImgData::Instance().Metrics();
    return {M.CaptionButtonWidth, M.CaptionHeight};
}

bool TCaptionButton::event(QEvent* Event) {
    // The glyph says nothing to a screen reader: the button's hint is its name.
    if (Event->type() == QEvent::ToolTipChange)
        setAccessibleName(toolTip());
    return QAbstractButton::event(Event);
}

void TCaptionButton::enterEvent(QEnterEvent* Event) {
    FHover = true;
    update();
    QAbstractButton::enterEvent(Event);
}

void TCaptionButton::leaveEvent(QEvent* Event) {
    FHover = false;
    update();
    QAbstractButton::leaveEvent(Event);
}

void TCaptionButton::paintEvent(QPaintEvent*) {
    const TImgData& Skin = TImgData::Instance();
    const TSkinPalette& P = Skin.Palette();
    QPainter Painter(this);
    QColor Fill = Qt::transparent;
    QColor Ink = isEnabled() ? P.Text : P.DisabledText;
    if (isEnabled() && (FHover || isDown())) {
        if (FDanger) {
            Fill = isDown() ? P.CloseHover.darker(115) : P.CloseHover;
            Ink = P.OnAccent;
        } else {
            Fill = isDown() ? P.CaptionPressed : P.CaptionHover;
        }
    }
    Painter.fillRect(rect(), Fill);
    const bool Small = FGlyph == TSkinGlyph::sgMenu || FGlyph == TSkinGlyph::sgMinimize ||
                       FGlyph == TSkinGlyph::sgMaximize || FGlyph == TSkinGlyph::sgRestore ||
                       FGlyph == TSkinGlyph::sgClose;
    const int Side = Small ? Skin.Metrics().CaptionGlyph : Skin.Metrics().GlyphSize + 2;
    const QSize GlyphSize(Side, Side);
    const QPixmap Picture = Skin.Pixmap(FGlyph, GlyphSize, devicePixelRatioF(), Ink);
    const QRect Target(QPoint((width() - Side) / 2, (height() - Side) / 2), GlyphSize);
    Painter.drawPixmap(Target, Picture);
    // The dot sits 10 px in from the right and 6 px down, as the news badge always has; a
    // count needs more room and moves to the corner.
    const QRectF Corner = FBadgeCount > 0 ? QRectF(rect()).adjusted(0, 3, -3, 0)
                                          : QRectF(rect()).adjusted(0, 6, -10, 0);
    SkinPainter::PaintBadge(Painter, Corner, FBadgeCount);
    if (hasFocus()) {
        SkinPainter::PaintFocusRing(Painter, QRectF(rect()).adjusted(2, 2, -2, -2), 4);
    }
}
