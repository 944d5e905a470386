// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/SkinButton.h"

#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinPainter.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace {

// Fill colours for the three interactive states of one button kind.
struct TStateColours {
    QColor Normal, Hover, Pressed;
};

TStateColours FillsOf(TButtonKind Kind, const TSkinPalette& P) {
    switch (Kind) {
    case TButtonKind::bkPrimary:
        return {P.Primary, P.PrimaryHover, P.PrimaryPressed};
    case TButtonKind::bkDestructive:
        return {P.Destructive, P.DestructiveHover, P.DestructivePressed};
    case TButtonKind::bkSecondary:
        return {P.Secondary, P.SecondaryHover, P.SecondaryPressed};
    case TButtonKind::bkTool:
        return {Qt::transparent, P.CaptionHover, P.CaptionPressed};
    case TButtonKind::bkLink:
        break;
    }
    // Links, and any other value, have no fill in any state.
    return {Qt::transparent, Qt::transparent, Qt::transparent};
}

bool IsFilled(TButtonKind Kind) {
    return Kind == TButtonKind::bkPrimary || Kind == TButtonKind::bkDestructive ||
           Kind == TButtonKind::bkSecondary;
}

} // namespace

TSkinButton::TSkinButton(QWidget* Parent)
    : TSkinButton(QString(), TButtonKind::bkSecondary, Parent) {}

TSkinButton::TSkinButton(const QString& Caption, TButtonKind Kind, QWidget* Parent)
    : QPushButton(Caption, Parent), FKind(Kind) {
    // Buttons take the focus from the keyboard only, so a click leaves the focus where the
    // user was typing.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // With auto-default off, the button does not become a dialog's default when it gets the focus.
    setAutoDefault(false);
    if (Parent) {
        // Watches the parent's font changes so a large button can follow them; see eventFilter.
        Parent->installEventFilter(this);
    }
}

void TSkinButton::SetKind(TButtonKind Kind) {
    FKind = Kind;
    // The kind changes padding, least width and caption weight, so the size hint is recomputed.
    updateGeometry();
    update();
}

void TSkinButton::SetGlyph(TSkinGlyph Glyph) {
    FGlyph = Glyph;
    updateGeometry();
    update();
}

void TSkinButton::ClearGlyph() {
    FGlyph.reset();
    updateGeometry();
    update();
}

void TSkinButton::SetLarge(bool Large) {
    FLarge = Large;
    // The font is applied first so that updateGeometry measures with the new size.
    ApplyLargeFont();
    updateGeometry();
}

void TSkinButton::ApplyLargeFont() {
    // Relative to the inherited font, so that a large button follows the language font.
    const QFont Inherited = parentWidget() ? parentWidget()->font() : QApplication::font();
    // A fresh font sets only the size; the face stays inherited.
    QFont Font;
    // pointSizeF() is not positive for a font set in pixels; then the button keeps the inherited
    // size. A 9 pt parent font gives 11 pt.
    if (FLarge && Inherited.pointSizeF() > 0) {
        Font.setPointSizeF(Inherited.pointSizeF() + 2);
    }
    // resolve fills every attribute left unset from Inherited; setFont runs only on a real
    // difference, and a non-large button sets an empty font so that it inherits again.
    if (Font.resolve(Inherited) != font()) {
        setFont(Font);
    }
}

void TSkinButton::changeEvent(QEvent* Event) {
    QPushButton::changeEvent(Event);
    // The filter moves with the button: it comes off the old parent before the change and goes on
    // the new one after.
    if (Event->type() == QEvent::ParentAboutToChange && parentWidget()) {
        parentWidget()->removeEventFilter(this);
    } else if (Event->type() == QEvent::ParentChange && parentWidget()) {
        parentWidget()->installEventFilter(this);
        // The large size is worked out again from the new parent's font.
        ApplyLargeFont();
    }
}

bool TSkinButton::eventFilter(QObject* Watched, QEvent* Event) {
    // Qt sends no font change to a child whose size is set explicitly, so the parent's
    // change is watched instead.
    if (FLarge && Watched == parentWidget() && Event->type() == QEvent::FontChange) {
        // Only large buttons set an explicit size, so only they need the parent's font change.
        ApplyLargeFont();
    }
    return QPushButton::eventFilter(Watched, Event);
}

void TSkinButton::SetBadgeCount(int Count) {
    FBadgeCount = Count;
    update();
}

bool TSkinButton::IsHovered() const {
    // A disabled button never counts as hovered, even with the mouse over it.
    return FHover && isEnabled();
}

QColor TSkinButton::FillColor() const {
    const TSkinPalette& P = TImgData::Instance().Palette();
    if (!isEnabled()) {
        // Disabled filled kinds show the disabled fill; tool and link buttons stay transparent.
        return IsFilled(FKind) ? P.Disabled : QColor(Qt::transparent);
    }
    const TStateColours Fills = FillsOf(FKind, P);
    // Pressed wins over hover.
    if (isDown()) {
        return Fills.Pressed;
    }
    return IsHovered() ? Fills.Hover : Fills.Normal;
}

QColor TSkinButton::TextColor() const {
    const TSkinPalette& P = TImgData::Instance().Palette();
    if (!isEnabled()) {
        return P.DisabledText;
    }
    switch (FKind) {
    case TButtonKind::bkPrimary:
    case TButtonKind::bkDestructive:
        return P.OnAccent;
    case TButtonKind::bkLink:
        // A link's caption colour follows pressed, then hover, then rest.
        return isDown() ? P.PrimaryPressed : (IsHovered() ? P.PrimaryHover : P.Link);
    case TButtonKind::bkSecondary:
    case TButtonKind::bkTool:
        break;
    }
    return P.Text;
}

TGlyphState TSkinButton::GlyphState() const {
    if (!isEnabled()) {
        return TGlyphState::gsDisabled;
    }
    if (isDown()) {
        return TGlyphState::gsPressed;
    }
    return IsHovered() ? TGlyphState::gsHover : TGlyphState::gsNormal;
}

QFont TSkinButton::CaptionFont() const {
    QFont Font = font();
    if (FKind == TButtonKind::bkPrimary || FKind == TButtonKind::bkDestructive) {
        Font.setWeight(QFont::DemiBold);
    }
    Font.setUnderline(FKind == TButtonKind::bkLink && IsHovered());
    return Font;
}

int TSkinButton::ChipWidth() const {
    if (FBadgeCount <= 0) {
        return 0;
    }
    const QFontMetrics Metrics(ChipFont());
    // At least ChipHeight wide, so a short count stays round; wider counts get 5 px on each side
    // of the text.
    return qMax(ChipHeight, Metrics.horizontalAdvance(ChipText()) + 10);
}

QFont TSkinButton::ChipFont() const {
    QFont Font = font();
    Font.setPixelSize(11);
    Font.setBold(true);
    return Font;
}

QString TSkinButton::ChipText() const {
    // Counts above 99 show as "99+".
    return FBadgeCount > 99 ? QStringLiteral("99+") : QString::number(FBadgeCount);
}

int TSkinButton::Padding() const {
    const TSkinMetrics& M = TImgData::Instance().Metrics();
    if (FKind == TButtonKind::bkLink) {
        // Links use half a grid cell; other kinds double their padding when large.
        return M.Grid / 2;
    }
    return FLarge ? 2 * M.ButtonPadding : M.ButtonPadding;
}

int TSkinButton::ContentWidth(int TextWidth) const {
    const TSkinMetrics& M = TImgData::Instance().Metrics();
    int Width = TextWidth;
    // Glyph and chip are each added with one Grid gap when something precedes them: text 50, glyph
    // 16, chip 20 and Grid 8 give 50 + 16 + 8 + 20 + 8 = 102.
    for (const int Part : {FGlyph ? M.GlyphSize : 0, ChipWidth()}) {
        if (Part > 0) {
            Width += Part + (Width > 0 ? M.Grid : 0);
        }
    }
    return Width;
}

QSize TSkinButton::sizeHint() const {
    const TSkinMetrics& M = TImgData::Instance().Metrics();
    const int Height = FLarge ? M.LargeButtonHeight : M.ButtonHeight;
    // A tool button with no caption is square.
    if (FKind == TButtonKind::bkTool && text().isEmpty()) {
        return {Height, Height};
    }
    const int Text = QFontMetrics(CaptionFont()).horizontalAdvance(text());
    // Least widths of 80, or 128 when large; links have none.
    const int Least = FKind == TButtonKind::bkLink ? 0 : (FLarge ? 128 : 80);
    return {qMax(Least, ContentWidth(Text) + 2 * Padding()), Height};
}

QSize TSkinButton::minimumSizeHint() const {
    // A layout cannot shrink the button below its full caption width.
    return sizeHint();
}

void TSkinButton::PaintChip(QPainter& Painter, const QRectF& Chip) const {
    const TSkinPalette& P = TImgData::Instance().Palette();
    // On a coloured button the chip turns white with the button's colour as its text.
    const bool OnColour =
        isEnabled() && (FKind == TButtonKind::bkPrimary || FKind == TButtonKind::bkDestructive);
    Painter.save();
    Painter.setPen(Qt::NoPen);
    // Disabled chips use the disabled text colour; enabled ones on uncoloured buttons use the
    // badge colour.
    Painter.setBrush(OnColour ? P.OnAccent : (isEnabled() ? P.Badge : P.DisabledText));
    Painter.drawRoundedRect(Chip, Chip.height() / 2, Chip.height() / 2);
    Painter.setFont(ChipFont());
    // On a coloured button the count is written in the button's current fill.
    Painter.setPen(OnColour ? FillColor() : P.OnAccent);
    Painter.drawText(Chip, Qt::AlignCenter, ChipText());
    Painter.restore();
}

bool TSkinButton::event(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::Enter:
        // Hover is tracked from Enter and Leave and feeds the fill, caption and glyph colours.
        FHover = true;
        update();
        break;
    case QEvent::Leave:
        FHover = false;
        update();
        break;
    case QEvent::ToolTipChange:
        // A glyph alone says nothing to a screen reader: its hint is its name.
        if (text().isEmpty())
            setAccessibleName(toolTip());
        break;
    default:
        break;
    }
    // Every event still reaches QPushButton.
    return QPushButton::event(Event);
}

void TSkinButton::paintEvent(QPaintEvent*) {
    const TImgData& Skin = TImgData::Instance();
    const TSkinMetrics& M = Skin.Metrics();
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    const QRectF Box = rect();
    const QColor Fill = FillColor();
    // A fully transparent fill, as on tool and link buttons at rest, is not painted.
    if (Fill.alpha() > 0) {
        SkinPainter::PaintField(Painter, Box, Fill, Qt::transparent, M.Radius);
    }

    const QFont Font = CaptionFont();
    Painter.setFont(Font);
    const QFontMetrics Metrics(Font);
    // The usable width keeps at most one Grid of padding on each side.
    const int Room = width() - 2 * qMin(Padding(), M.Grid);
    const int FullText = text().isEmpty() ? 0 : Metrics.horizontalAdvance(text());
    // The caption shrinks by exactly the overflow: width 100 and padding at least 8 with Grid 8
    // give Room 84; text 90 with a 16 px glyph needs 114, so TextWidth becomes 90 - 30 = 60.
    const int TextWidth = qMax(0, FullText - qMax(0, ContentWidth(FullText) - Room));
    // Glyph, caption and chip are centred as one block.
    int X = (width() - ContentWidth(TextWidth)) / 2;
    if (FGlyph) {
        const QSize GlyphSize(M.GlyphSize, M.GlyphSize);
        // Tool buttons use the palette's state colours for their glyph; other kinds ink it with
        // the caption colour.
        const QPixmap Picture =
            FKind == TButtonKind::bkTool
                ? Skin.StatePixmap(*FGlyph, GlyphState(), GlyphSize, devicePixelRatioF())
                : Skin.Pixmap(*FGlyph, GlyphSize, devicePixelRatioF(), TextColor());
        Painter.drawPixmap(QRect(QPoint(X, (height() - M.GlyphSize) / 2), GlyphSize), Picture);
        X += M.GlyphSize + M.Grid;
    }
    if (TextWidth > 0) {
        Painter.setPen(TextColor());
        const QRect TextRect(X, 0, TextWidth, height());
        // Rounded advances can fall a fraction short of the text: elide only what is cut.
        const QString Shown =
            TextWidth >= FullText ? text() : Metrics.elidedText(text(), Qt::ElideRight, TextWidth);
        // Two extra pixels keep a fractional overhang of the last glyph from being clipped.
        Painter.drawText(TextRect.adjusted(0, 0, 2, 0), Qt::AlignVCenter | Qt::AlignLeft, Shown);
        X += TextWidth + M.Grid;
    }
    if (FBadgeCount > 0) {
        // A positive count draws the chip after the caption.
        PaintChip(Painter, QRectF(X, (height() - ChipHeight) / 2.0, ChipWidth(), ChipHeight));
    } else {
        // The dot sits in the top-right corner, inside the rounded edge.
        SkinPainter::PaintBadge(Painter, Box.adjusted(0, 5, -5, 0), FBadgeCount);
    }
    if (hasFocus()) {
        // Drawn last, so the ring lies above fill and content.
        SkinPainter::PaintFocusRing(Painter, Box, M.Radius);
    }
}
