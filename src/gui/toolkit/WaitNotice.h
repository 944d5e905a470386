// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

/// The floating wait notice: a small card with a spinner and a text, centred over its owner
/// window, kept above it, shown without taking the keyboard focus.
class TWaitNotice : public QWidget {
    Q_OBJECT
public:
    explicit TWaitNotice(QWidget* Owner);

    void ShowNotice(const QString& Text);
    void SetText(const QString& Text);
    QString Text() const;
    void CloseNotice();

    /// A question asked during the wait comes on top: the notice gives up its place above
    /// every window and waits behind it, still shown, until StepForward.
    void StepBack();
    void StepForward();
    bool SteppedBack() const { return FSteppedBack; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void PlaceOverOwner();
    void SetOnTop(bool OnTop);

    QWidget* FOwner;
    QLabel* FText;
    QTimer FSpin;
    int FAngle = 0;
    bool FSteppedBack = false;
};
