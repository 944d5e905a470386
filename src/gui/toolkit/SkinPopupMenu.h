// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <functional>

class QActionGroup;

/// The skin's popup menu. Entries carry a caption, an integer tag and a hint; a caption "-"
/// makes a separator. Disabled entries show grey and cannot be chosen. A before-open hook can
/// cancel the opening, and the menu can open upward from a point or a button.
class TSkinPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TSkinPopupMenu(QWidget* Parent = nullptr);

    /// Appends an entry ("-": a separator) and returns it.
    QAction* AddEntry(const QString& Caption, int Tag);
    /// Appends an entry that checks itself and unchecks the other radio entries of this menu.
    QAction* AddRadioEntry(const QString& Caption, int Tag, bool Checked = false);
    /// Appends a submenu entry; the submenu belongs to this menu.
    TSkinPopupMenu* AddSubMenu(const QString& Caption, int Tag);
    /// Removes every entry and submenu.
    void Clear();
    /// The entry with Tag (searching submenus too), or nullptr.
    QAction* EntryByTag(int Tag) const;
    static int TagOf(const QAction* Entry);

    /// Called before each opening; answering false keeps the menu shut.
    void SetBeforePopup(std::function<bool()> Hook) { FBeforePopup = std::move(Hook); }

    /// Opens with the top-left corner at Global; false when the hook refused.
    bool PopupAt(QPoint Global);
    /// Opens so that the menu's bottom-left corner lies at Global (the menu opens upward).
    bool PopupUpward(QPoint Global);
    /// Opens below Anchor, left-aligned (upward when there is no room below).
    bool PopupBelow(QWidget* Anchor);
    /// Opens above Anchor, its bottom edge on Anchor's top edge.
    bool PopupAbove(QWidget* Anchor);

signals:
    /// An entry was chosen (also entries of submenus).
    void entryClicked(int Tag, QAction* Entry);

private:
    bool MayOpen();

    std::function<bool()> FBeforePopup;
    QActionGroup* FRadioGroup = nullptr;
};
