// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIconEngine>

/// Renders one SVG picture afresh for each size and device-pixel ratio an icon is asked for,
/// so icons stay sharp on any screen.
class TSkinIconEngine final : public QIconEngine {
public:
    explicit TSkinIconEngine(QByteArray Svg, QByteArray DisabledSvg = {});

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override;
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override;
    QPixmap scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State,
                         qreal Scale) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    const QByteArray& SourceFor(QIcon::Mode Mode) const;

    QByteArray FSvg;
    QByteArray FDisabledSvg;
};
