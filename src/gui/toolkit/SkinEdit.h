// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

/// A skinned one-line edit field whose context menu is the skin's popup menu with the shared
/// edit texts (Undo, Cut, Copy, Paste, Delete, Select all).
class TSkinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TSkinEdit(QWidget* Parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent* Event) override;
};
