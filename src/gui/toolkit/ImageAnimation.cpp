// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/ImageAnimation.h"

#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinAccessible.h"

#include <QPainter>

TImageAnimation::TImageAnimation(QWidget* Parent) : QWidget(Parent) {
    const int Side = TImgData::Instance().Metrics().AnimationSize;
    setFixedSize(Side, Side);
    SetAccessibleRole(this, QAccessible::Animation);
    // 50 ms per frame; with FramesRunning() at 36, one lens circle takes 1.8 s.
    FTimer.setInterval(50);
    connect(&FTimer, &QTimer::timeout, this, &TImageAnimation::NextFrame);
}

void TImageAnimation::ShowIdle() {
    FTimer.stop();
    FState = TAnimState::asIdle;
    // Each state starts from frame 0, and ScanFrame caches by state and frame, so non-running
    // states share one cached picture per size.
    FFrame = 0;
    update();
}

void TImageAnimation::Start() {
    FState = TAnimState::asRunning;
    FFrame = 0;
    FTimer.start();
    update();
}

void TImageAnimation::Stop(bool Completed) {
    FTimer.stop();
    // asStopped is drawn like idle by ScanFrame: lens at rest and no check badge.
    FState = Completed ? TAnimState::asFinished : TAnimState::asStopped;
    FFrame = 0;
    update();
}

void TImageAnimation::ShowOutcome(bool Succeeded) {
    FTimer.stop();
    FState = Succeeded ? TAnimState::asFinished : TAnimState::asFailed;
    FFrame = 0;
    update();
}

void TImageAnimation::NextFrame() {
    // Wraps at FramesRunning(): after frame 35 comes frame 0.
    FFrame = (FFrame + 1) % TImgData::Instance().FramesRunning();
    update();
}

QSize TImageAnimation::sizeHint() const {
    const int Side = TImgData::Instance().Metrics().AnimationSize;
    return {Side, Side};
}

void TImageAnimation::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    const QSize Side = size();
    // Failure shows the error glyph instead of a scan frame, since ScanFrame itself has no failed
    // face.
    if (FState == TAnimState::asFailed) {
        Painter.drawPixmap(
            rect(), TImgData::Instance().Pixmap(TSkinGlyph::sgMsgError, Side, devicePixelRatioF()));
        return;
    }
    Painter.drawPixmap(rect(),
                       TImgData::Instance().ScanFrame(FState, FFrame, Side, devicePixelRatioF()));
}
