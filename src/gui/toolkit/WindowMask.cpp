// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/WindowMask.h"

#include "gui/toolkit/ImgData.h"

#include <QEvent>
#include <QPainter>

// The mask is a child of the target's top-level window, not of Target itself, so it can cover the
// whole window.
TWindowMask::TWindowMask(QWidget* Target) : QWidget(Target->window()), FTarget(Target->window()) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    hide();
    // The filter keeps the mask's geometry in step when the window is resized.
    FTarget->installEventFilter(this);
}

TWindowMask::~TWindowMask() {
    FTarget->removeEventFilter(this);
}

void TWindowMask::Cover() {
    // The rect is in the window's own coordinates, which are the child mask's coordinates; raise()
    // puts the mask above its sibling widgets.
    setGeometry(FTarget->rect());
    raise();
    show();
}

void TWindowMask::Uncover() {
    hide();
}

bool TWindowMask::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FTarget && Event->type() == QEvent::Resize) {
        setGeometry(FTarget->rect());
    }
    return QWidget::eventFilter(Watched, Event);
}

void TWindowMask::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.fillRect(rect(), TImgData::Instance().Palette().Mask);
}
