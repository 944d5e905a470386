// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProgressBar>

class QVariantAnimation;

/// A thin skinned progress bar with range and position, and a waiting animation (a sliding
/// segment) that can be switched on and off independently of the position.
class TSkinProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TSkinProgressBar(QWidget* Parent = nullptr);
    ~TSkinProgressBar() override;

    void SetWaiting(bool Waiting);
    bool Waiting() const { return FWaiting; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void UpdateAnimation();

    bool FWaiting = false;
    QVariantAnimation* FAnimation;
};
