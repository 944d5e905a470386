// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class TCaptionBar;
class TSkinFrame;

/// A frameless top-level window with the skin's caption bar. Content goes into ClientArea().
/// Alt+F4 closes it also under window managers that leave frameless windows alone; Esc does
/// nothing (a main window is not dismissed by a stray key).
class TSkinWindow : public QWidget {
    Q_OBJECT
public:
    explicit TSkinWindow(QWidget* Parent = nullptr);
    ~TSkinWindow() override;

    TCaptionBar* CaptionBar() const;
    QWidget* ClientArea() const;
    TSkinFrame* Frame() const { return FFrame; }
    void SetResizable(bool Resizable);

private:
    TSkinFrame* FFrame;
};
