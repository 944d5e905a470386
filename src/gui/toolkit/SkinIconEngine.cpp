// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinIconEngine.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

TSkinIconEngine::TSkinIconEngine(QByteArray Svg, QByteArray DisabledSvg)
    : FSvg(std::move(Svg)), FDisabledSvg(std::move(DisabledSvg)) {}

// The disabled picture replaces the normal one only in Disabled mode and only when one was given.
// The icon state is never looked at.
const QByteArray& TSkinIconEngine::SourceFor(QIcon::Mode Mode) const {
    return Mode == QIcon::Disabled && !FDisabledSvg.isEmpty() ? FDisabledSvg : FSvg;
}

// The SVG is parsed again and drawn straight into Rect on every call.
void TSkinIconEngine::paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State) {
    QSvgRenderer Renderer(SourceFor(Mode));
    Renderer.render(Painter, Rect);
}

QPixmap TSkinIconEngine::pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) {
    return scaledPixmap(Size, Mode, State, 1.0);
}

QPixmap TSkinIconEngine::scaledPixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State,
                                      qreal Scale) {
    // The pixmap is sized in device pixels and then tagged with Scale. For example, 16×16 at 1.5
    // renders a 24×24 image that lays out as 16×16. The transparent fill keeps whatever the
    // picture leaves uncovered see-through.
    QPixmap Result(Size * Scale);
    Result.fill(Qt::transparent);
    QPainter Painter(&Result);
    Painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer Renderer(SourceFor(Mode));
    Renderer.render(&Painter, QRectF(QPointF(0, 0), QSizeF(Result.size())));
    // The painter is ended before the pixmap's ratio is set and the pixmap is returned.
    Painter.end();
    Result.setDevicePixelRatio(Scale);
    return Result;
}

QIconEngine* TSkinIconEngine::clone() const {
    // The copy carries both sources, so copied icons render the same pictures.
    return new TSkinIconEngine(FSvg, FDisabledSvg);
}

QString TSkinIconEngine::key() const {
    return QStringLiteral("TSkinIconEngine");
}
