// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>

/// A skinned check box: a rounded box that fills blue with a white tick when checked.
class TSkinCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TSkinCheckBox(QWidget* Parent = nullptr);
    explicit TSkinCheckBox(const QString& Caption, QWidget* Parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool hitButton(const QPoint& Pos) const override;
    bool event(QEvent* Event) override;

private:
    bool FHover = false;
};
