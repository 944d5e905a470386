// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

/// A colour swatch of the system page: a rounded field in its colour. A mouse button pressed
/// over it, or Space while it has the focus, asks for another colour.
class TColorSwatch final : public QWidget {
    Q_OBJECT
public:
    explicit TColorSwatch(QWidget* Parent = nullptr);

    QColor Color() const { return FColor; }
    void SetColor(const QColor& Color);

    QSize sizeHint() const override;

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    QColor FColor = Qt::white;
    bool FHover = false;
};
