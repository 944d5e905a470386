// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

/// A translucent dark layer over a window while a modal window of it is open (the About
/// window). Cover() puts it on, Uncover() or the destructor takes it off.
class TWindowMask final : public QWidget {
    Q_OBJECT
public:
    explicit TWindowMask(QWidget* Target);
    ~TWindowMask() override;

    void Cover();
    void Uncover();

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* FTarget;
};
