// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinPopupMenu.h"

#include "gui/toolkit/ImgData.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QScreen>

TSkinPopupMenu::TSkinPopupMenu(QWidget* Parent) : QMenu(Parent) {
    setToolTipsVisible(true);
    setSeparatorsCollapsible(false);
    setFont(TImgData::Instance().UiFont());
    // Every trigger is re-emitted with its integer tag read through TagOf, so listeners need not
    // unpack the action data themselves.
    connect(this, &QMenu::triggered, this,
            [this](QAction* Entry) { emit entryClicked(TagOf(Entry), Entry); });
}

QAction* TSkinPopupMenu::AddEntry(const QString& Caption, int Tag) {
    // A "-" caption makes a separator; it still gets the tag, but EntryByTag skips separators.
    QAction* Entry = Caption == QStringLiteral("-") ? addSeparator() : addAction(Caption);
    Entry->setData(Tag);
    return Entry;
}

QAction* TSkinPopupMenu::AddRadioEntry(const QString& Caption, int Tag, bool Checked) {
    // The group is created on the first radio entry and is exclusive. Only radio entries of this
    // menu join it; a submenu has its own group.
    if (!FRadioGroup) {
        FRadioGroup = new QActionGroup(this);
        FRadioGroup->setExclusive(true);
    }
    QAction* Entry = AddEntry(Caption, Tag);
    Entry->setCheckable(true);
    Entry->setChecked(Checked);
    FRadioGroup->addAction(Entry);
    return Entry;
}

TSkinPopupMenu* TSkinPopupMenu::AddSubMenu(const QString& Caption, int Tag) {
    // Parented to this menu, so Clear can dispose of it and EntryByTag can search it.
    auto* Sub = new TSkinPopupMenu(this);
    Sub->setTitle(Caption);
    QAction* Entry = addMenu(Sub);
    Entry->setData(Tag);
    return Sub;
}

void TSkinPopupMenu::Clear() {
    // Submenus and the radio group are children of this menu; clear() alone would leave
    // them behind.
    // Ask the entries for their submenus before clear() deletes the entries.
    QList<QMenu*> Subs;
    for (QAction* Entry : actions())
        if (QMenu* Sub = Entry->menu())
            Subs.append(Sub);
    clear();
    for (QMenu* Sub : Subs)
        Sub->deleteLater();
    if (FRadioGroup) {
        FRadioGroup->deleteLater();
        // Cleared so the next AddRadioEntry builds a fresh group instead of using one pending
        // deletion.
        FRadioGroup = nullptr;
    }
}

int TSkinPopupMenu::TagOf(const QAction* Entry) {
    // A null entry, or data that does not convert to an int, gives 0.
    return Entry ? Entry->data().toInt() : 0;
}

// Searches depth-first in menu order, and the first match wins. A submenu's own entry is tested
// before its contents, and duplicate tags resolve to the earliest one.
QAction* TSkinPopupMenu::EntryByTag(int Tag) const {
    for (QAction* Entry : actions()) {
        if (!Entry->isSeparator() && TagOf(Entry) == Tag) {
            return Entry;
        }
        if (auto* Sub = qobject_cast<TSkinPopupMenu*>(Entry->menu())) {
            if (QAction* Found = Sub->EntryByTag(Tag)) {
                return Found;
            }
        }
    }
    return nullptr;
}

bool TSkinPopupMenu::MayOpen() {
    // With no hook installed the menu may always open.
    return !FBeforePopup || FBeforePopup();
}

bool TSkinPopupMenu::PopupAt(QPoint Global) {
    if (!MayOpen()) {
        return false;
    }
    popup(Global);
    return true;
}

bool TSkinPopupMenu::PopupUpward(QPoint Global) {
    if (!MayOpen()) {
        return false;
    }
    // Polishing first makes sizeHint include the style sheet's padding. For example, a 200 px menu
    // asked for at y = 500 opens with its top at 300.
    ensurePolished();
    popup(QPoint(Global.x(), Global.y() - sizeHint().height()));
    return true;
}

bool TSkinPopupMenu::PopupBelow(QWidget* Anchor) {
    if (!MayOpen()) {
        return false;
    }
    ensurePolished();
    const QSize Size = sizeHint();
    QPoint Target = Anchor->mapToGlobal(QPoint(0, Anchor->height()));
    // A menu under a button at the right of a window opens leftward, inside the window.
    const QWidget* Window = Anchor->window();
    const int WindowRight = Window->mapToGlobal(QPoint(Window->width(), 0)).x();
    // Flips leftward so the menu's right edge meets the anchor's right edge. For example, with the
    // window's right edge at 1000, a target x of 900 and a 200 px menu, the menu would end at
    // 1100, so x becomes the anchor's right minus 200.
    if (Target.x() + Size.width() > WindowRight) {
        Target.setX(Anchor->mapToGlobal(QPoint(Anchor->width(), 0)).x() - Size.width());
    }
    const QScreen* Screen = Anchor->screen();
    // When the menu would pass the bottom of the screen's available area, it opens above the
    // anchor. If the anchor has no screen, no vertical flip is made.
    if (Screen && Target.y() + Size.height() > Screen->availableGeometry().bottom()) {
        Target.setY(Anchor->mapToGlobal(QPoint(0, 0)).y() - Size.height());
    }
    popup(Target);
    return true;
}

bool TSkinPopupMenu::PopupAbove(QWidget* Anchor) {
    // The anchor's top-left corner becomes the menu's bottom-left corner, through the same hook
    // check as PopupUpward.
    return PopupUpward(Anchor->mapToGlobal(QPoint(0, 0)));
}
