// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinStyleSheet.h"

#include "gui/toolkit/SkinMetrics.h"
#include "gui/toolkit/SkinPalette.h"

#include <QColor>
#include <utility>
#include <vector>

namespace {

// Placeholders are filled longest first, so "$primaryHover" is never read as "$primary".
const char* const Template = R"(
QToolTip {
    color: $onAccent; background: $tooltip; border: 0px; padding: 4px 8px;
}
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox {
    color: $text; background: $field; border: 1px solid $fieldBorder;
    border-radius: $radiuspx; padding: 0px 8px; min-height: $fieldInnerpx;
    selection-background-color: $primary; selection-color: $onAccent;
}
QPlainTextEdit, QTextEdit { padding: 4px; }
QLineEdit:hover, QPlainTextEdit:hover, QTextEdit:hover, QSpinBox:hover {
    border-color: $primaryHover;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus {
    border: 1px solid $focus;
}
QLineEdit[readOnly="true"] { background: $fieldReadOnly; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QSpinBox:disabled {
    color: $disabledText; background: $fieldReadOnly; border-color: $border;
}
QComboBox QAbstractItemView, QComboBox QAbstractItemView:focus {
    color: $text; background: $window; border: 1px solid $border; outline: 0px;
    padding: 4px 0px; selection-background-color: $menuHot; selection-color: $menuHotText;
}
QComboBox QAbstractItemView::item {
    min-height: 28px; padding: 0px 8px; border: 0px; color: $text; background: transparent;
}
QComboBox QAbstractItemView::item:hover,
QComboBox QAbstractItemView::item:selected { background: $menuHot; color: $menuHotText; }
QMenu {
    color: $text; background: $window; border: 1px solid $border; padding: 6px 0px;
}
QMenu::item { padding: 7px 32px 7px 16px; background: transparent; }
QMenu::item:selected { background: $menuHot; color: $menuHotText; }
QMenu::item:disabled { color: $disabledText; background: transparent; }
QMenu::separator { height: 1px; background: $border; margin: 5px 10px; }
QMenu::indicator { width: 14px; height: 14px; left: 6px; }
QMenu::right-arrow { width: 10px; height: 10px; right: 8px; }
QAbstractItemView {
    color: $text; background: $window; border: 1px solid $border; outline: 0px;
    selection-background-color: $selection; selection-color: $text;
    alternate-background-color: $panel;
}
QAbstractItemView:focus { border-color: $focus; }
QAbstractItemView:disabled { color: $disabledText; }
QHeaderView { background: $panel; border: 0px; }
QHeaderView::section {
    color: $textSecondary; background: $panel; border: 0px;
    border-right: 1px solid $border; border-bottom: 1px solid $border;
    padding: 0px $rowPaddingpx; min-height: $headerHeightpx;
}
QHeaderView::section:last { border-right: 0px; }
QScrollBar:vertical { background: transparent; width: 12px; margin: 0px; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 0px; }
QScrollBar::handle:vertical {
    background: $scrollHandle; border-radius: 3px; min-height: 32px; margin: 2px 3px;
}
QScrollBar::handle:horizontal {
    background: $scrollHandle; border-radius: 3px; min-width: 32px; margin: 3px 2px;
}
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: $scrollHandleHover; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QAbstractScrollArea::corner { background: transparent; border: 0px; }
)";

// Opaque colours become #rrggbb. Any other alpha is written as rgba() with all four channels as
// 0..255 integers.
QString Hex(const QColor& Colour) {
    return Colour.alpha() == 255 ? Colour.name(QColor::HexRgb)
                                 : QStringLiteral("rgba(%1, %2, %3, %4)")
                                       .arg(Colour.red())
                                       .arg(Colour.green())
                                       .arg(Colour.blue())
                                       .arg(Colour.alpha());
}

} // namespace

// Each placeholder is replaced everywhere in the template by plain substring replacement, in the
// order of the list. Names are written with "px" glued on: for "$radiuspx", "$radius" becomes "6"
// and the sheet reads "6px".
QString BuildSkinStyleSheet(const TSkinPalette& P, const TSkinMetrics& M) {
    // Longer names must come before their prefixes: $primaryHover before $primary, $textSecondary
    // before $text, and the $field… names before $field. A new placeholder that starts with an
    // existing name must be placed above it. $fieldInner gives 30 px, so a field with its 1 px
    // borders totals 32. $headerHeight gives 21 px, leaving room for the section's bottom border.
    const std::vector<std::pair<const char*, QString>> Values{
        {"$primaryHover", Hex(P.PrimaryHover)},
        {"$primary", Hex(P.Primary)},
        {"$onAccent", Hex(P.OnAccent)},
        {"$tooltip", Hex(P.TextStrong)},
        {"$textSecondary", Hex(P.TextSecondary)},
        {"$text", Hex(P.Text)},
        {"$fieldReadOnly", Hex(P.FieldReadOnly)},
        {"$fieldBorder", Hex(P.FieldBorder)},
        {"$fieldInner", QString::number(M.FieldHeight - 2 * M.BorderWidth)},
        {"$field", Hex(P.Field)},
        {"$focus", Hex(P.FocusRing)},
        {"$disabledText", Hex(P.DisabledText)},
        {"$window", Hex(P.Window)},
        {"$border", Hex(P.Border)},
        {"$menuHotText", Hex(P.MenuHotText)},
        {"$menuHot", Hex(P.MenuHot)},
        {"$selection", Hex(P.Selection)},
        {"$panel", Hex(P.Panel)},
        {"$scrollHandleHover", Hex(P.ScrollHandleHover)},
        {"$scrollHandle", Hex(P.ScrollHandle)},
        {"$radius", QString::number(M.Radius)},
        {"$rowPadding", QString::number(M.RowPadding)},
        {"$headerHeight", QString::number(M.HeaderHeight - M.BorderWidth)},
    };
    // The template holds only ASCII, so reading it as Latin-1 keeps every character.
    QString Sheet = QString::fromLatin1(Template);
    for (const auto& [Name, Value] : Values) {
        Sheet.replace(QLatin1String(Name), Value);
    }
    return Sheet;
}
