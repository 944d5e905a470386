// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinWindow.h"

#include "gui/toolkit/SkinAccessible.h"
#include "gui/toolkit/SkinFrame.h"

TSkinWindow::TSkinWindow(QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::FramelessWindowHint), FFrame(new TSkinFrame(this)) {
    // A plain widget is a "client" area to a screen reader; this one is a window.
    SetAccessibleRole(this, QAccessible::Window);
}

TSkinWindow::~TSkinWindow() = default;

TCaptionBar* TSkinWindow::CaptionBar() const {
    return FFrame->CaptionBar();
}

QWidget* TSkinWindow::ClientArea() const {
    return FFrame->ClientArea();
}

void TSkinWindow::SetResizable(bool Resizable) {
    FFrame->SetResizable(Resizable);
}
