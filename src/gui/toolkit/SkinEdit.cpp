// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinEdit.h"

#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinPopupMenu.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>

TSkinEdit::TSkinEdit(QWidget* Parent) : QLineEdit(Parent) {
    setMinimumHeight(TImgData::Instance().Metrics().FieldHeight);
}

void TSkinEdit::contextMenuEvent(QContextMenuEvent* Event) {
    const TSkinTexts& Texts = TImgData::Instance().Texts();
    const bool Writable = !isReadOnly();
    const bool Selected = hasSelectedText();
    // The connections below pick actions by their position in Menu.actions(), and the two "-"
    // entries take positions 1 and 6. Adding or reordering entries means changing those indexes.
    TSkinPopupMenu Menu(this);
    Menu.AddEntry(Texts.Undo, 0)->setEnabled(Writable && isUndoAvailable());
    Menu.AddEntry(QStringLiteral("-"), 0);
    // Cut and Copy need Normal echo mode, so hidden text such as a password never reaches the
    // clipboard.
    Menu.AddEntry(Texts.Cut, 0)->setEnabled(Writable && Selected && echoMode() == Normal);
    Menu.AddEntry(Texts.Copy, 0)->setEnabled(Selected && echoMode() == Normal);
    // Paste is offered only while the clipboard holds non-empty text.
    const bool CanPaste = !QGuiApplication::clipboard()->text().isEmpty();
    Menu.AddEntry(Texts.Paste, 0)->setEnabled(Writable && CanPaste);
    Menu.AddEntry(Texts.Delete, 0)->setEnabled(Writable && Selected);
    Menu.AddEntry(QStringLiteral("-"), 0);
    Menu.AddEntry(Texts.SelectAll, 0)->setEnabled(!text().isEmpty());
    const QList<QAction*> Entries = Menu.actions();
    connect(Entries[0], &QAction::triggered, this, &QLineEdit::undo);
    connect(Entries[2], &QAction::triggered, this, &QLineEdit::cut);
    connect(Entries[3], &QAction::triggered, this, &QLineEdit::copy);
    connect(Entries[4], &QAction::triggered, this, &QLineEdit::paste);
    connect(Entries[5], &QAction::triggered, this, [this] { del(); });
    connect(Entries[7], &QAction::triggered, this, &QLineEdit::selectAll);
    // exec blocks until the menu closes, and a chosen entry's slot runs before it returns; the
    // menu lives on the stack and goes away with this call.
    Menu.exec(Event->globalPos());
}
