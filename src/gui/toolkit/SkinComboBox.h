// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

/// A skinned drop-down list: flat field with a chevron; the list pops up in the skin's colours.
class TSkinComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TSkinComboBox(QWidget* Parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    /// Opens the list right under the box, or above it when the screen has no room below.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    bool FHover = false;
};
