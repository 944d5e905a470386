// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/web/FrmCatch.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// Colour of the one-pixel selection outline drawn into the picture.
const QColor kOutline(0, 248, 248);
// The selection is shaded with black at alpha 26 of 255.
const QColor kShade(0, 0, 0, 26);

} // namespace

TFrmCatch::TFrmCatch(QWidget* Parent) : QDialog(Parent) {
    // setWindowFlags replaces the flags QDialog set: a frameless window above all others.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setCursor(Qt::CrossCursor);
    setObjectName(QStringLiteral("FrmCatch"));
}

int TFrmCatch::exec() {
    // The primary screen is grabbed whole (window id 0); ExecOn later sizes the dialog to that
    // same screen.
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage frozen;
    if (screen)
        frozen = screen->grabWindow(0).toImage();
    if (frozen.isNull() && screen) {
        // Some platforms cannot grab the screen; the user still sees a surface to drag on.
        frozen =
            QImage(screen->geometry().size() * screen->devicePixelRatio(), QImage::Format_RGB32);
        frozen.fill(Qt::gray);
    }
    return ExecOn(frozen);
}

int TFrmCatch::ExecOn(const QImage& Frozen) {
    // Converted to RGB32 so every copy that gets painted on has one known format.
    FFrozen = Frozen.convertToFormat(QImage::Format_RGB32);
    FShown = FFrozen;
    // Emptied at each run, so after a rejected run no earlier picture is left.
    FNewPng.clear();
    FSelecting = false;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    return QDialog::exec();
}

QPoint TFrmCatch::ToImage(const QPoint& Point) const {
    if (width() <= 0 || height() <= 0)
        return Point;
    // Maps widget coordinates to image pixels with integer scaling: with a 1920-wide dialog over a
    // 3840-wide grab, x 100 becomes 200.
    return {Point.x() * FFrozen.width() / width(), Point.y() * FFrozen.height() / height()};
}

QRect TFrmCatch::Selection(const QPoint& Point) const {
    const QPoint end = ToImage(Point);
    // Normalised, so dragging in any direction gives the same rectangle; both corners are
    // included.
    return QRect(QPoint(std::min(FStart.x(), end.x()), std::min(FStart.y(), end.y())),
                 QPoint(std::max(FStart.x(), end.x()), std::max(FStart.y(), end.y())));
}

void TFrmCatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), FShown);
}

void TFrmCatch::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape)
        reject();
    else
        QDialog::keyPressEvent(Event);
}

void TFrmCatch::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton || Event->button() == Qt::MiddleButton) {
        FStart = ToImage(Event->position().toPoint());
        // A middle press only moves the start point and ends any selection in progress; a new left
        // press is needed to select again.
        FSelecting = Event->button() == Qt::LeftButton;
    }
}

void TFrmCatch::mouseMoveEvent(QMouseEvent* Event) {
    if (!FSelecting || !(Event->buttons() & Qt::LeftButton))
        return;
    const QRect area = Selection(Event->position().toPoint());
    // Each move starts again from a clean copy of the grab, so earlier outlines do not pile up.
    FShown = FFrozen;
    QPainter painter(&FShown);
    // The outline runs from corner to corner; the shade starts one pixel inside it.
    painter.setPen(kOutline);
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topRight(), area.bottomRight());
    painter.drawLine(area.bottomRight(), area.bottomLeft());
    painter.drawLine(area.bottomLeft(), area.topLeft());
    painter.fillRect(QRect(area.topLeft() + QPoint(1, 1), area.bottomRight() - QPoint(1, 1)),
                     kShade);
    painter.end();
    update();
}

void TFrmCatch::mouseReleaseEvent(QMouseEvent* Event) {
    // A right-button release cancels the whole capture.
    if (Event->button() == Qt::RightButton) {
        reject();
        return;
    }
    if (Event->button() != Qt::LeftButton || !FSelecting)
        return;
    FSelecting = false;
    // The overlay is removed even when the selection proves too small and the dialog stays open.
    FShown = FFrozen;
    update();
    const QRect drag = Selection(Event->position().toPoint());
    // The far corner is where the mouse was released: it is not part of the picture.
    const QRect area(drag.topLeft(), QSize(drag.width() - 1, drag.height() - 1));
    if (area.width() <= 0 || area.height() <= 0)
        return;
    // The PNG bytes are written into FNewPng before accept(), so they are there once exec returns.
    QBuffer buffer(&FNewPng);
    buffer.open(QIODevice::WriteOnly);
    FFrozen.copy(area).save(&buffer, "PNG");
    accept();
}
