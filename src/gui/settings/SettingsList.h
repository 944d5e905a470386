// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinGlyph.h"

#include <QListWidget>
#include <optional>

/// Kinds of the entries of the settings window's lists; the numbers are the entries' tags.
enum TEntryTag {
    etBuiltIn = 0,       ///< a location of the system or a built-in file-type list
    etAdd = 120,         ///< the add entry at the end of the location list
    etCustomPath = 121,  ///< a scan location the user added
    etCustomKey = 122,   ///< a name pattern the user added
    etCustomFolder = 123 ///< a folder the user excluded
};

/// The list box of the settings window: entries with a text, a stored value, a tick, an icon
/// and a tag, 32 pixels high. Entries of the custom kinds carry a remove button at their right
/// end; the add entry has no tick box and asks for a new entry when clicked.
///
/// Keyboard: Space ticks or unticks the current entry (or clicks the add entry), Enter clicks
/// the add entry, Delete removes a custom entry.
class TSettingsList final : public QListWidget {
    Q_OBJECT
public:
    enum TEntryRole { erValue = Qt::UserRole + 1, erTag, erIcon };

    explicit TSettingsList(QWidget* Parent = nullptr);
    ~TSettingsList() override;

    /// Appends an entry, or inserts it before Row when Row is in the list.
    QListWidgetItem* AddEntry(const QString& Text, const QString& Value, bool Ticked,
                              std::optional<TSkinGlyph> Icon, int Tag, int Row = -1);
    void RemoveEntry(QListWidgetItem* Entry);

    static QString Value(const QListWidgetItem* Entry);
    static int Tag(const QListWidgetItem* Entry);
    static bool Ticked(const QListWidgetItem* Entry);
    static void SetTicked(QListWidgetItem* Entry, bool Ticked);
    static std::optional<TSkinGlyph> Icon(const QListWidgetItem* Entry);
    static bool IsCustom(int Tag);
    static bool HasTickBox(int Tag) { return Tag != etAdd; }

    /// The remove button's area in an entry's rectangle: the full height, 16 pixels wide,
    /// ending 8 pixels inside the right edge.
    static QRect RemoveButtonRect(const QRect& EntryRect);
    /// The tick box of an entry's rectangle.
    static QRect TickBoxRect(const QRect& EntryRect);

    /// The entry whose remove button is under the mouse, and the one whose remove button is
    /// held down (or null).
    QListWidgetItem* MouseInItem() const { return FMouseInItem; }
    QListWidgetItem* MouseDownItem() const { return FMouseDownItem; }
    /// The entry under the mouse, and the add entry while it is held down.
    QListWidgetItem* HotItem() const { return FHotItem; }
    QListWidgetItem* PressedItem() const { return FPressedItem; }

signals:
    /// The add entry was clicked (mouse, Space or Enter).
    void addEntryClicked();

protected:
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;

private:
    QListWidgetItem* RemoveButtonAt(QPoint Pos) const;
    void TrackMouse(QPoint Pos);
    void ForgetMouse();
    void ForgetEntries();
    void Toggle(QListWidgetItem* Entry);
    void Redraw(QListWidgetItem* Entry);

    QListWidgetItem* FMouseInItem = nullptr;
    QListWidgetItem* FMouseDownItem = nullptr;
    QListWidgetItem* FHotItem = nullptr;
    QListWidgetItem* FPressedItem = nullptr;
};
