// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QPoint>

/// The screen-region capture window: it covers the primary screen with a frozen picture of
/// it, the user drags a rectangle with the left button, and the window ends accepted with
/// that part of the picture as PNG (NewPng). Escape or a right click cancel; a drag without
/// width or height keeps it open. Shown modally, on the GUI thread.
class TFrmCatch final : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCatch(QWidget* Parent = nullptr);

    /// Takes the picture of the primary screen and shows the window modally.
    int exec() override;
    /// The same over a picture of the caller's (tests, and screens that cannot be grabbed).
    int ExecOn(const QImage& Frozen);

    const QByteArray& NewPng() const { return FNewPng; }
    const QImage& Frozen() const { return FFrozen; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    /// The rectangle between the start point and Point, in picture pixels.
    QRect Selection(const QPoint& Point) const;
    QPoint ToImage(const QPoint& Point) const;

    QImage FFrozen;
    QImage FShown;
    QByteArray FNewPng;
    QPoint FStart;
    bool FSelecting = false;
};
