// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

/// Drawing helpers shared by the skinned controls.
namespace SkinPainter {
/// A red badge whose top-right corner is Rect's top-right corner: nothing for 0, a dot for
/// -1, else a pill with the count.
void PaintBadge(QPainter& Painter, const QRectF& Rect, int Count);
/// The keyboard focus ring around Rect.
void PaintFocusRing(QPainter& Painter, const QRectF& Rect, qreal Radius);
/// Fill and one-pixel border of a rounded field, aligned to the pixel grid.
void PaintField(QPainter& Painter, const QRectF& Rect, const QColor& Fill, const QColor& Line,
                qreal Radius);
/// The check box of a list row: an empty field, blue-edged when Hot, or blue with a tick.
void PaintCheckBox(QPainter& Painter, const QRectF& Box, bool Checked, bool Hot);
} // namespace SkinPainter
