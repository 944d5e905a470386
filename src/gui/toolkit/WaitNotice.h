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

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void PlaceOverOwner();

    QWidget* FOwner;
    QLabel* FText;
    QTimer FSpin;
    int FAngle = 0;
};
