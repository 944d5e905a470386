// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinProgressBar.h"

#include "gui/toolkit/ImgData.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

// The animation sweeps from 0 to 1 every 1400 ms and loops forever (-1). Each step only repaints;
// FWaiting and visibility decide whether it runs at all.
TSkinProgressBar::TSkinProgressBar(QWidget* Parent)
    : QProgressBar(Parent), FAnimation(new QVariantAnimation(this)) {
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
    FAnimation->setStartValue(0.0);
    FAnimation->setEndValue(1.0);
    FAnimation->setDuration(1400);
    FAnimation->setLoopCount(-1);
    connect(FAnimation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

TSkinProgressBar::~TSkinProgressBar() = default;

void TSkinProgressBar::SetWaiting(bool Waiting) {
    FWaiting = Waiting;
    UpdateAnimation();
    update();
}

void TSkinProgressBar::UpdateAnimation() {
    // A hidden bar does not animate: no repaint traffic while the result screen shows.
    const bool Run = FWaiting && isVisible();
    if (Run && FAnimation->state() != QAbstractAnimation::Running) {
        FAnimation->start();
    } else if (!Run) {
        FAnimation->stop();
    }
}

void TSkinProgressBar::showEvent(QShowEvent* Event) {
    QProgressBar::showEvent(Event);
    UpdateAnimation();
}

void TSkinProgressBar::hideEvent(QHideEvent* Event) {
    QProgressBar::hideEvent(Event);
    UpdateAnimation();
}

QSize TSkinProgressBar::sizeHint() const {
    // The height always comes from the metrics (6 px by default); 200 px is only the preferred
    // width.
    return {200, TImgData::Instance().Metrics().ProgressHeight};
}

QSize TSkinProgressBar::minimumSizeHint() const {
    return {16, TImgData::Instance().Metrics().ProgressHeight};
}

void TSkinProgressBar::paintEvent(QPaintEvent*) {
    const TSkinPalette& P = TImgData::Instance().Palette();
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    const QRectF Track = rect();
    // Half the height as radius gives a capsule; the clip keeps both the fill and the sliding
    // segment inside its rounded ends.
    const qreal Radius = Track.height() / 2;
    QPainterPath Clip;
    Clip.addRoundedRect(Track, Radius, Radius);
    Painter.setClipPath(Clip);
    Painter.fillRect(Track, P.Track);
    const QColor Fill = isEnabled() ? P.Primary : P.DisabledText;
    const qreal Span = maximum() - minimum();
    // An empty range (maximum equal to minimum) skips the fill, so nothing is divided by zero. For
    // example, range 0..100 with value 25 gives Part 0.25 and fills a quarter of the width.
    if (Span > 0 && value() > minimum()) {
        const qreal Part = qBound(0.0, (value() - minimum()) / Span, 1.0);
        Painter.fillRect(QRectF(Track.left(), Track.top(), Track.width() * Part, Track.height()),
                         Fill);
    }
    // The sweep is painted over the filled part, whatever the value.
    if (FWaiting) {
        // A segment a third of the track long slides from beyond the left edge to beyond
        // the right one.
        const qreal Phase = FAnimation->currentValue().toReal();
        const qreal Length = Track.width() / 3;
        // For example, with a 300 px track, Length is 100; phase 0 puts Left at -100, just off the
        // left edge, and phase 1 puts it at 300, just past the right edge.
        const qreal Left = -Length + (Track.width() + Length) * Phase;
        QLinearGradient Shade(Left, 0, Left + Length, 0);
        // The gradient is transparent at both ends and full hover colour in the middle, so the
        // segment fades in and out.
        QColor Clear = P.PrimaryHover;
        Clear.setAlpha(0);
        Shade.setColorAt(0, Clear);
        Shade.setColorAt(0.5, P.PrimaryHover);
        Shade.setColorAt(1, Clear);
        Painter.fillRect(QRectF(Left, Track.top(), Length, Track.height()), Shade);
    }
}
