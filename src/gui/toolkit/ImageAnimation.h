// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinGlyph.h"

#include <QTimer>
#include <QWidget>

/// The scan animation: an idle picture, a running animation and a finished picture.
class TImageAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TImageAnimation(QWidget* Parent = nullptr);

    /// Shows the idle picture (first frame) and stops any running animation.
    void ShowIdle();
    /// Runs the animation.
    void Start();
    /// Stops the animation and shows the finished picture, or for a scan that did not
    /// complete the idle one.
    void Stop(bool Completed = true);
    /// The finished picture for a run that did all it was asked, else the error picture.
    void ShowOutcome(bool Succeeded);
    TAnimState State() const { return FState; }
    int Frame() const { return FFrame; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void NextFrame();

    TAnimState FState = TAnimState::asIdle;
    int FFrame = 0;
    QTimer FTimer;
};
