// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinDialog.h"

#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/SkinFrame.h"

#include <QGuiApplication>
#include <QScreen>

// The dialog has no window-system frame, so the TSkinFrame draws its face. By default the caption
// bar has only a close button and the dialog cannot be resized.
TSkinDialog::TSkinDialog(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint), FFrame(new TSkinFrame(this)) {
    setModal(true);
    FFrame->CaptionBar()->SetButtons(TCaptionBar::cbClose);
    FFrame->SetResizable(false);
}

TSkinDialog::~TSkinDialog() = default;

TCaptionBar* TSkinDialog::CaptionBar() const {
    return FFrame->CaptionBar();
}

QWidget* TSkinDialog::ClientArea() const {
    return FFrame->ClientArea();
}

void TSkinDialog::SetResizable(bool Resizable) {
    FFrame->SetResizable(Resizable);
}

// The parent's top-level window is used only while it is visible; otherwise the primary screen's
// free area. If neither gives a valid rectangle, the dialog stays where it is.
void TSkinDialog::CenterOnParent() {
    QRect Area;
    if (const QWidget* Owner = parentWidget(); Owner && Owner->window()->isVisible()) {
        Area = Owner->window()->geometry();
    } else if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
        Area = Screen->availableGeometry();
    }
    if (Area.isValid()) {
        QRect Target(QPoint(), size());
        Target.moveCenter(Area.center());
        move(Target.topLeft());
    }
}

void TSkinDialog::showEvent(QShowEvent* Event) {
    // This runs on every show, using the dialog's size at that moment.
    CenterOnParent();
    QDialog::showEvent(Event);
}
