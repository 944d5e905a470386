// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinPainter.h"

#include "gui/toolkit/ImgData.h"

#include <QPainter>
#include <QPainterPath>

namespace SkinPainter {

// Count 0 draws nothing. Any negative count, not only -1, draws a dot BadgeSize wide. Counts above
// 99 show "99+". The save/restore pair returns the caller's pen, brush and font.
void PaintBadge(QPainter& Painter, const QRectF& Rect, int Count) {
    if (Count == 0) {
        return;
    }
    const TImgData& Skin = TImgData::Instance();
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Skin.Palette().Badge);
    if (Count < 0) {
        const qreal Size = Skin.Metrics().BadgeSize;
        Painter.drawEllipse(QRectF(Rect.right() - Size, Rect.top(), Size, Size));
    } else {
        const QString Text = Count > 99 ? QStringLiteral("99+") : QString::number(Count);
        QFont Font = Painter.font();
        Font.setPixelSize(10);
        Font.setBold(true);
        Painter.setFont(Font);
        const qreal Height = Skin.Metrics().BadgeCountSize;
        // The width is at least the height, so a one-digit count gives a circle; longer text
        // widens the pill leftwards from Rect's right edge. For example, a 14 px text advance
        // gives 22 px, wider than the 16 px height.
        const qreal Width = qMax(Height, Painter.fontMetrics().horizontalAdvance(Text) + 8.0);
        const QRectF Pill(Rect.right() - Width, Rect.top(), Width, Height);
        Painter.drawRoundedRect(Pill, Height / 2, Height / 2);
        Painter.setPen(Skin.Palette().OnAccent);
        Painter.drawText(Pill, Qt::AlignCenter, Text);
    }
    Painter.restore();
}

void PaintFocusRing(QPainter& Painter, const QRectF& Rect, qreal Radius) {
    const TImgData& Skin = TImgData::Instance();
    const qreal Width = Skin.Metrics().FocusWidth;
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setBrush(Qt::NoBrush);
    Painter.setPen(QPen(Skin.Palette().FocusRing, Width));
    // Insetting by half the pen width keeps the whole stroke inside Rect: with FocusWidth 2 the
    // centre line sits 1 px in.
    const QRectF Outer = Rect.adjusted(Width / 2, Width / 2, -Width / 2, -Width / 2);
    Painter.drawRoundedRect(Outer, Radius, Radius);
    // A light inner line keeps the ring visible on a blue button.
    Painter.setPen(QPen(Skin.Palette().Window, 1));
    const QRectF Inner = Rect.adjusted(Width + 0.5, Width + 0.5, -Width - 0.5, -Width - 0.5);
    // The inner radius is reduced by the ring width and clamped at zero, so a Radius smaller than
    // the width still gives a valid corner.
    Painter.drawRoundedRect(Inner, qMax(0.0, Radius - Width), qMax(0.0, Radius - Width));
    Painter.restore();
}

void PaintField(QPainter& Painter, const QRectF& Rect, const QColor& Fill, const QColor& Line,
                qreal Radius) {
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    // An invalid Line colour means a fill with no border.
    Painter.setPen(Line.isValid() ? QPen(Line, 1) : QPen(Qt::NoPen));
    Painter.setBrush(Fill);
    // Half-pixel inset keeps the one-pixel line sharp.
    Painter.drawRoundedRect(Rect.adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
    Painter.restore();
}

void PaintCheckBox(QPainter& Painter, const QRectF& Box, bool Checked, bool Hot) {
    const TImgData& skin = TImgData::Instance();
    const TSkinPalette& palette = skin.Palette();
    // The edge turns primary when checked or hot; the fill turns primary only when checked, and
    // only then is the tick drawn.
    const QColor line = Checked || Hot ? palette.Primary : palette.FieldBorder;
    PaintField(Painter, Box, Checked ? palette.Primary : palette.Field, line, 3);
    if (!Checked)
        return;
    // The tick pixmap is rendered at the paint device's pixel ratio, or at 1.0 when the painter
    // has no device, so it matches the screen's density.
    const qreal dpr = Painter.device() ? Painter.device()->devicePixelRatioF() : 1.0;
    const QRect cell = Box.toAlignedRect();
    Painter.drawPixmap(cell, skin.Pixmap(TSkinGlyph::sgCheck, cell.size(), dpr, palette.OnAccent));
}

} // namespace SkinPainter
