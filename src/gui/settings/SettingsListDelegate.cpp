// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/SettingsListDelegate.h"

#include "gui/settings/SettingsList.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinPainter.h"

#include <QPainter>

namespace {

// kInset and kRemoveSide must match SettingsList's kInset and kRemoveWidth, because that class
// computes the tick-box and remove-button rectangles used for hit-testing.
constexpr int kInset = 8;
constexpr int kIconSide = 20;
constexpr int kAddSide = 20;
constexpr int kRemoveSide = 16;

// The tint of the add entry under the mouse: colour 0x00F8F2EC at half strength.
QColor AddTint(const QColor& Base) {
    const QColor tint(0xEC, 0xF2, 0xF8);
    // Each channel is averaged with the tint. Example: a base red of 255 and the tint's 0xEC (236)
    // give (255 + 236) / 2 = 245.
    return QColor((Base.red() + tint.red()) / 2, (Base.green() + tint.green()) / 2,
                  (Base.blue() + tint.blue()) / 2);
}

QListWidgetItem* EntryOf(const TSettingsList* List, const QModelIndex& Index) {
    // This relies on the model's rows matching the list's items one to one; an out-of-range row
    // gives null, which the callers check.
    return List->item(Index.row());
}

} // namespace

// The list becomes the delegate's parent. FList is kept to read the hover, pressed and focus state
// that the list tracks.
TSettingsListDelegate::TSettingsListDelegate(TSettingsList* List)
    : QAbstractItemDelegate(List), FList(List) {}

QSize TSettingsListDelegate::sizeHint(const QStyleOptionViewItem& Option,
                                      const QModelIndex&) const {
    // Every row has the same height, which matches setUniformItemSizes in the list.
    return {Option.rect.width(), RowHeight};
}

void TSettingsListDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                  const QModelIndex& Index) const {
    // save and restore keep the antialiasing, font and pen set here from carrying over into the
    // next row.
    Painter->save();
    Painter->setRenderHint(QPainter::Antialiasing);
    PaintBackground(*Painter, Option, Index);
    if (Index.data(TSettingsList::erTag).toInt() == etAdd)
        PaintAddEntry(*Painter, Option, Index);
    else
        PaintEntry(*Painter, Option, Index);
    const bool current = FList->hasFocus() && FList->currentIndex() == Index;
    if (current)
        SkinPainter::PaintFocusRing(*Painter, QRectF(Option.rect).adjusted(1, 1, -1, -1), 4);
    Painter->restore();
}

void TSettingsListDelegate::PaintBackground(QPainter& Painter, const QStyleOptionViewItem& Option,
                                            const QModelIndex& Index) const {
    const TSkinPalette& palette = TImgData::Instance().Palette();
    const QListWidgetItem* entry = EntryOf(FList, Index);
    const bool hot = entry && entry == FList->HotItem();
    // Precedence: the selection colour while focused, then the panel colour under the mouse, then
    // the window colour.
    QColor fill = palette.Window;
    // The current entry stands out while the list has the keyboard; otherwise a list of
    // ticks shows no selection of its own.
    if ((Option.state & QStyle::State_Selected) && FList->hasFocus())
        fill = palette.Selection;
    else if (hot)
        fill = palette.Panel;
    const bool add = Index.data(TSettingsList::erTag).toInt() == etAdd;
    // The add entry's tint goes on top of whichever fill was chosen, and it stays while the add
    // entry is held down even if the mouse moves off it.
    if (add && (hot || entry == FList->PressedItem()))
        fill = AddTint(fill);
    Painter.fillRect(Option.rect, fill);
}

void TSettingsListDelegate::PaintEntry(QPainter& Painter, const QStyleOptionViewItem& Option,
                                       const QModelIndex& Index) const {
    const TImgData& skin = TImgData::Instance();
    const QRect row = Option.rect;
    const QRect box = TSettingsList::TickBoxRect(row);
    PaintTickBox(Painter, box, Index.data(Qt::CheckStateRole).toInt() == Qt::Checked);
    // Example: for a row starting at x 0, the tick box covers 8..23 and the icon starts at 32;
    // with an icon, the text starts at 52 + 8 = 60.
    int left = box.right() + 1 + kInset;
    const QVariant icon = Index.data(TSettingsList::erIcon);
    if (icon.isValid()) {
        const QRect iconRect(left, row.top() + (row.height() - kIconSide) / 2, kIconSide,
                             kIconSide);
        Painter.drawPixmap(iconRect, skin.Pixmap(static_cast<TSkinGlyph>(icon.toInt()),
                                                 iconRect.size(), FList->devicePixelRatioF()));
        left = iconRect.right() + 1 + kInset;
    }
    int right = row.right() - kInset;
    if (TSettingsList::IsCustom(Index.data(TSettingsList::erTag).toInt())) {
        PaintRemoveButton(Painter, Option, Index);
        // The text stops kInset before the button. Example: in a 0..199 row, the button starts at
        // 176, so the text ends at 168.
        right = TSettingsList::RemoveButtonRect(row).left() - kInset;
    }
    PaintText(Painter, Option, QRect(left, row.top(), right - left, row.height()),
              Index.data(Qt::DisplayRole).toString());
}

void TSettingsListDelegate::PaintAddEntry(QPainter& Painter, const QStyleOptionViewItem& Option,
                                          const QModelIndex& Index) const {
    const QRect row = Option.rect;
    const QListWidgetItem* entry = EntryOf(FList, Index);
    TGlyphState state = TGlyphState::gsNormal;
    // The pressed state takes precedence over hover, so a held add picture is drawn pressed even
    // while the mouse is still over it.
    if (entry && entry == FList->PressedItem())
        state = TGlyphState::gsPressed;
    else if (entry && entry == FList->HotItem())
        state = TGlyphState::gsHover;
    // The add picture sits where the other entries have their tick box, a little larger.
    const QRect picture(row.left() + kInset - 2, row.top() + (row.height() - kAddSide) / 2,
                        kAddSide, kAddSide);
    Painter.drawPixmap(picture,
                       TImgData::Instance().StatePixmap(TSkinGlyph::sgAdd, state, picture.size(),
                                                        FList->devicePixelRatioF()));
    const int left = picture.right() + 1 + kInset;
    // The option is copied, so the link colour affects only this entry's text.
    QStyleOptionViewItem link = Option;
    link.palette.setColor(QPalette::Text, TImgData::Instance().Palette().Link);
    PaintText(Painter, link, QRect(left, row.top(), row.right() - kInset - left, row.height()),
              Index.data(Qt::DisplayRole).toString());
}

void TSettingsListDelegate::PaintTickBox(QPainter& Painter, const QRect& Box, bool Ticked) const {
    const TImgData& skin = TImgData::Instance();
    const TSkinPalette& palette = skin.Palette();
    // When ticked, the fill and the border share the primary colour.
    const QColor fill = Ticked ? palette.Primary : palette.Field;
    const QColor line = Ticked ? palette.Primary : palette.FieldBorder;
    SkinPainter::PaintField(Painter, QRectF(Box), fill, line, 3.5);
    if (Ticked)
        Painter.drawPixmap(Box, skin.Pixmap(TSkinGlyph::sgCheck, Box.size(),
                                            FList->devicePixelRatioF(), palette.OnAccent));
}

void TSettingsListDelegate::PaintRemoveButton(QPainter& Painter, const QStyleOptionViewItem& Option,
                                              const QModelIndex& Index) const {
    const TImgData& skin = TImgData::Instance();
    const TSkinPalette& palette = skin.Palette();
    const QListWidgetItem* entry = EntryOf(FList, Index);
    // Three states: quiet grey, red under the mouse, darker red while held down.
    QColor ink = palette.ScrollHandle;
    // The held-down state takes precedence over hover, so a pressed button stays dark red while
    // the mouse is still on it.
    if (entry && entry == FList->MouseDownItem())
        ink = palette.DestructivePressed;
    else if (entry && entry == FList->MouseInItem())
        ink = palette.DestructiveHover;
    const QRect area = TSettingsList::RemoveButtonRect(Option.rect);
    // In a 32-pixel row, the 16-pixel picture sits 8 pixels below the top. Horizontally it fills
    // the button area exactly, because both are 16 wide.
    const QRect picture(area.left() + (area.width() - kRemoveSide) / 2,
                        area.top() + (area.height() - kRemoveSide) / 2, kRemoveSide, kRemoveSide);
    Painter.drawPixmap(picture, skin.Pixmap(TSkinGlyph::sgRemove, picture.size(),
                                            FList->devicePixelRatioF(), ink));
}

void TSettingsListDelegate::PaintText(QPainter& Painter, const QStyleOptionViewItem& Option,
                                      const QRect& Area, const QString& Text) const {
    Painter.setFont(Option.font);
    Painter.setPen(Option.palette.color(QPalette::Text));
    // Paths are told apart by their beginning and their end, pattern lists by their start.
    const Qt::TextElideMode mode = Text.startsWith(u'/') ? Qt::ElideMiddle : Qt::ElideRight;
    // The text is elided to fit Area's width, so narrow rows show it shortened rather than
    // overlapping the remove button.
    const QString shown = Option.fontMetrics.elidedText(Text, mode, Area.width());
    Painter.drawText(Area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}
