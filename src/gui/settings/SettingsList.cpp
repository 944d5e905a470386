// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/SettingsList.h"

#include "config/LangText.h"
#include "gui/settings/SettingsListDelegate.h"
#include "gui/toolkit/ImgData.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <utility>

namespace {

// These must equal the delegate's kInset and remove-button size, because RemoveButtonRect and
// TickBoxRect are used for hit-testing here and for drawing there.
constexpr int kInset = 8;
constexpr int kRemoveWidth = 16;
constexpr int kTickSide = 16;

} // namespace

TSettingsList::TSettingsList(QWidget* Parent) : QListWidget(Parent) {
    setItemDelegate(new TSettingsListDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Uniform sizes fit the delegate, which gives every row the fixed RowHeight.
    setUniformItemSizes(true);
    // Mouse tracking delivers moves while no button is held, and TrackMouse needs those to keep
    // the hot entry and the remove-button hover up to date.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    // clear() and takeItem() delete entries this list may still point at.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, &TSettingsList::ForgetEntries);
    // Any row removal clears all four pointers, even for an unrelated row; the next mouse move
    // sets the hover state again.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &TSettingsList::ForgetEntries);
}

TSettingsList::~TSettingsList() {
    // The base class empties the model after this part of the list is gone.
    disconnect(model(), nullptr, this, nullptr);
}

// Only the pointers are reset here. The callers repaint when they need to: ForgetMouse repaints
// the whole viewport, and the model signals repaint the rows they remove.
void TSettingsList::ForgetEntries() {
    FMouseInItem = nullptr;
    FMouseDownItem = nullptr;
    FHotItem = nullptr;
    FPressedItem = nullptr;
}

QListWidgetItem* TSettingsList::AddEntry(const QString& Text, const QString& Value, bool Ticked,
                                         std::optional<TSkinGlyph> Icon, int Tag, int Row) {
    auto* entry = new QListWidgetItem(Text);
    entry->setData(erValue, Value);
    entry->setData(erTag, Tag);
    if (Icon)
        entry->setData(erIcon, static_cast<int>(*Icon));
    // The tick lives in the check-state role so that screen readers announce it; the list
    // toggles it itself, so the item is not user-checkable in Qt's sense.
    if (HasTickBox(Tag))
        entry->setData(Qt::CheckStateRole, Ticked ? Qt::Checked : Qt::Unchecked);
    // ItemIsEditable is left out, so typing never opens an editor on an entry.
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Any Row outside 0..count()-1 appends. This covers the default of -1 and also Row equal to
    // count().
    if (Row >= 0 && Row < count())
        insertItem(Row, entry);
    else
        addItem(entry);
    return entry;
}

void TSettingsList::RemoveEntry(QListWidgetItem* Entry) {
    // takeItem fires rowsAboutToBeRemoved, so ForgetEntries clears the tracking pointers before
    // the entry is deleted.
    if (Entry)
        delete takeItem(row(Entry));
}

QString TSettingsList::Value(const QListWidgetItem* Entry) {
    // Entry must not be null. The same holds for every static accessor below.
    return Entry->data(erValue).toString();
}

int TSettingsList::Tag(const QListWidgetItem* Entry) {
    return Entry->data(erTag).toInt();
}

bool TSettingsList::Ticked(const QListWidgetItem* Entry) {
    // The add entry has no check state, so it always reports as unticked.
    return Entry->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TSettingsList::SetTicked(QListWidgetItem* Entry, bool Ticked) {
    // This does nothing for the add entry, so it never gains a tick.
    if (HasTickBox(Tag(Entry)))
        Entry->setData(Qt::CheckStateRole, Ticked ? Qt::Checked : Qt::Unchecked);
}

std::optional<TSkinGlyph> TSettingsList::Icon(const QListWidgetItem* Entry) {
    // An entry added without an icon has no erIcon data, so the QVariant is invalid and the result
    // is nullopt.
    const QVariant icon = Entry->data(erIcon);
    if (!icon.isValid())
        return std::nullopt;
    return static_cast<TSkinGlyph>(icon.toInt());
}

bool TSettingsList::IsCustom(int Tag) {
    return Tag == etCustomPath || Tag == etCustomKey || Tag == etCustomFolder;
}

QRect TSettingsList::RemoveButtonRect(const QRect& EntryRect) {
    // Example: for an entry from x 0 to 199, the button starts at 199 - 8 - 16 + 1 = 176 and
    // covers 176..191, leaving 8 pixels at the right.
    return {EntryRect.right() - kInset - kRemoveWidth + 1, EntryRect.top(), kRemoveWidth,
            EntryRect.height()};
}

QRect TSettingsList::TickBoxRect(const QRect& EntryRect) {
    // Example: for a 32-pixel row at top 0, the box covers x 8..23 and y 8..23, centred
    // vertically.
    return {EntryRect.left() + kInset, EntryRect.top() + (EntryRect.height() - kTickSide) / 2,
            kTickSide, kTickSide};
}

QListWidgetItem* TSettingsList::RemoveButtonAt(QPoint Pos) const {
    QListWidgetItem* entry = itemAt(Pos);
    // Only custom entries have a remove button, so a point in that area of a built-in or add entry
    // returns null.
    if (entry && IsCustom(Tag(entry)) && RemoveButtonRect(visualItemRect(entry)).contains(Pos))
        return entry;
    return nullptr;
}

void TSettingsList::Redraw(QListWidgetItem* Entry) {
    if (Entry)
        viewport()->update(visualItemRect(Entry));
}

void TSettingsList::TrackMouse(QPoint Pos) {
    QListWidgetItem* hot = itemAt(Pos);
    // Both the old and the new hot entry are repainted, so the highlight moves instead of leaving
    // a trail.
    if (hot != FHotItem) {
        Redraw(FHotItem);
        FHotItem = hot;
        Redraw(hot);
    }
    QListWidgetItem* in = RemoveButtonAt(Pos);
    // Remove-button hover is tracked apart from the hot entry, because moving within one entry can
    // enter or leave its button.
    if (in != FMouseInItem) {
        Redraw(FMouseInItem);
        FMouseInItem = in;
        Redraw(in);
    }
}

void TSettingsList::ForgetMouse() {
    ForgetEntries();
    // The whole viewport is repainted because any row may still show a hover or pressed state.
    viewport()->update();
}

void TSettingsList::Toggle(QListWidgetItem* Entry) {
    // The add entry never toggles; Space and clicks on it emit addEntryClicked instead.
    if (!Entry || !HasTickBox(Tag(Entry)))
        return;
    SetTicked(Entry, !Ticked(Entry));
}

void TSettingsList::mouseMoveEvent(QMouseEvent* Event) {
    TrackMouse(Event->position().toPoint());
    // No rubber-band or drag selection: a list of ticks has one current entry.
    if (!(Event->buttons() & Qt::LeftButton))
        QListWidget::mouseMoveEvent(Event);
}

void TSettingsList::mousePressEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    TrackMouse(pos);
    // Presses of other buttons go to the base class unchanged.
    if (Event->button() != Qt::LeftButton) {
        QListWidget::mousePressEvent(Event);
        return;
    }
    // A press on a remove button is kept from the base class, so neither the selection nor the
    // current entry changes.
    if (FMouseInItem) {
        FMouseDownItem = FMouseInItem;
        Redraw(FMouseDownItem);
        return;
    }
    // FPressedItem is null when the press lands below the last entry.
    FPressedItem = itemAt(pos);
    QListWidget::mousePressEvent(Event);
    Redraw(FPressedItem);
}

void TSettingsList::mouseReleaseEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    TrackMouse(pos);
    if (Event->button() != Qt::LeftButton) {
        QListWidget::mouseReleaseEvent(Event);
        return;
    }
    // std::exchange clears the held-down state before any other handling, so the button is drawn
    // as released.
    if (QListWidgetItem* pressed = std::exchange(FMouseDownItem, nullptr)) {
        // Like any button, the remove button acts only when released over the button that
        // was pressed: sliding onto another entry's button removes nothing.
        if (pressed == FMouseInItem)
            RemoveEntry(pressed);
        else
            Redraw(pressed);
        return;
    }
    // The base handler runs before the click is judged, so the current entry is already updated
    // when the toggle or the signal happens.
    QListWidgetItem* pressed = std::exchange(FPressedItem, nullptr);
    QListWidget::mouseReleaseEvent(Event);
    // A click counts only when the button is released over the entry that was pressed; dragging
    // off it cancels the click.
    if (!pressed || pressed != itemAt(pos))
        return;
    Redraw(pressed);
    if (Tag(pressed) == etAdd)
        emit addEntryClicked();
    else
        Toggle(pressed);
}

void TSettingsList::mouseDoubleClickEvent(QMouseEvent* Event) {
    // A double click is two clicks: the second press toggles again on its release.
    mousePressEvent(Event);
}

void TSettingsList::leaveEvent(QEvent* Event) {
    ForgetMouse();
    QListWidget::leaveEvent(Event);
}

void TSettingsList::keyPressEvent(QKeyEvent* Event) {
    QListWidgetItem* entry = currentItem();
    const int key = Event->key();
    // Only keys without modifiers are handled here; Shift+Space, for example, goes to the base
    // class.
    if (entry && Event->modifiers() == Qt::NoModifier) {
        const bool add = Tag(entry) == etAdd;
        if (key == Qt::Key_Space) {
            if (add)
                emit addEntryClicked();
            else
                Toggle(entry);
            return;
        }
        if (add && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            emit addEntryClicked();
            return;
        }
        if (key == Qt::Key_Delete && IsCustom(Tag(entry))) {
            // The row is read before removal. The entry that followed then moves into this row; if
            // the removed entry was last, count() - 1 selects the new last one, and an emptied
            // list gets -1, which clears the current entry.
            const int next = row(entry);
            RemoveEntry(entry);
            setCurrentRow(qMin(next, count() - 1));
            return;
        }
    }
    // Arrow keys and the other navigation keys keep QListWidget's handling.
    QListWidget::keyPressEvent(Event);
}

// The current entry is drawn as selected only while the list has the keyboard.
void TSettingsList::focusInEvent(QFocusEvent* Event) {
    QListWidget::focusInEvent(Event);
    // A full repaint is needed because the delegate draws both the selection fill and the focus
    // ring only while the list has focus.
    viewport()->update();
}

void TSettingsList::focusOutEvent(QFocusEvent* Event) {
    QListWidget::focusOutEvent(Event);
    viewport()->update();
}

bool TSettingsList::viewportEvent(QEvent* Event) {
    // Leaving towards the scroll bar leaves the list's entries as much as leaving the list.
    if (Event->type() == QEvent::Leave)
        ForgetMouse();
    // Every tooltip event is consumed here, so the base class never shows a tooltip of its own.
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        if (RemoveButtonAt(help->pos())) {
            QToolTip::showText(help->globalPos(),
                               GetLangText(QStringLiteral("Edit"), QStringLiteral("pmdelete"),
                                           QStringLiteral("Delete")),
                               viewport());
            return true;
        }
        // Long paths are elided in the row; the hint shows them whole.
        QListWidgetItem* entry = itemAt(help->pos());
        // 3 × RowHeight = 96 pixels is taken off the row width as an allowance for the tick box,
        // icon and margins. Example: in a 300-pixel row, text wider than 204 pixels gets a hint.
        if (entry && fontMetrics().horizontalAdvance(entry->text()) >
                         visualItemRect(entry).width() - 3 * TSettingsListDelegate::RowHeight) {
            QToolTip::showText(help->globalPos(), entry->text(), viewport());
            return true;
        }
        // Over an empty area or short text, any hint still showing is hidden.
        QToolTip::hideText();
        return true;
    }
    return QListWidget::viewportEvent(Event);
}
