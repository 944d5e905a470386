#include "gui/toolkit/SkinButton.h"

#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinPainter.h"

#include <QEvent>
#include <QPainter>

namespace {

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
    setAutoDefault(false);
}

void TSkinButton::SetKind(TButtonKind Kind) {
    FKind = Kind;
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
    QFont Bigger = font();
    Bigger.setPointSizeF(TImgData::Instance().UiFont().pointSizeF() + (Large ? 2 : 0));
    setFont(Bigger);
    updateGeometry();
}

void TSkinButton::SetBadgeCount(int Count) {
    FBadgeCount = Count;
    update();
}

bool TSkinButton::IsHovered() const {
    return FHover && isEnabled();
}

QColor TSkinButton::FillColor() const {
    const TSkinPalette& P = TImgData::Instance().Palette();
    if (!isEnabled()) {
        return IsFilled(FKind) ? P.Disabled : QColor(Qt::transparent);
    }
    const TStateColours Fills = FillsOf(FKind, P);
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

QSize TSkinButton::sizeHint() const {
    const TSkinMetrics& M = TImgData::Instance().Metrics();
    const int Height = FLarge ? M.LargeButtonHeight : M.ButtonHeight;
    if (FKind == TButtonKind::bkTool && text().isEmpty()) {
        return {Height, Height};
    }
    const int Glyph = FGlyph ? M.GlyphSize + M.Grid : 0;
    const int Padding = FKind == TButtonKind::bkLink
                            ? M.Grid / 2
                            : (FLarge ? 2 * M.ButtonPadding : M.ButtonPadding);
    const int Text = fontMetrics().horizontalAdvance(text());
    const int Least = FKind == TButtonKind::bkLink ? 0 : (FLarge ? 128 : 80);
    return {qMax(Least, Text + Glyph + 2 * Padding), Height};
}

QSize TSkinButton::minimumSizeHint() const {
    return sizeHint();
}

bool TSkinButton::event(QEvent* Event) {
    switch (Event->type()) {
    case QEvent::Enter:
        FHover = true;
        update();
        break;
    case QEvent::Leave:
        FHover = false;
        update();
        break;
    default:
        break;
    }
    return QPushButton::event(Event);
}

void TSkinButton::paintEvent(QPaintEvent*) {
    const TImgData& Skin = TImgData::Instance();
    const TSkinMetrics& M = Skin.Metrics();
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    const QRectF Box = rect();
    const QColor Fill = FillColor();
    if (Fill.alpha() > 0) {
        SkinPainter::PaintField(Painter, Box, Fill, Qt::transparent, M.Radius);
    }

    QFont Font = font();
    if (IsFilled(FKind) && FKind != TButtonKind::bkSecondary) {
        Font.setWeight(QFont::DemiBold);
    }
    Font.setUnderline(FKind == TButtonKind::bkLink && IsHovered());
    Painter.setFont(Font);
    const QFontMetrics Metrics(Font);
    const int TextWidth = text().isEmpty() ? 0 : Metrics.horizontalAdvance(text());
    const int GlyphWidth = FGlyph ? M.GlyphSize : 0;
    const int Gap = FGlyph && TextWidth > 0 ? M.Grid : 0;
    const int Content = qMin(TextWidth + GlyphWidth + Gap, width() - 2 * M.Grid);
    int X = (width() - Content) / 2;
    if (FGlyph) {
        const QSize GlyphSize(M.GlyphSize, M.GlyphSize);
        const QPixmap Picture =
            FKind == TButtonKind::bkTool
                ? Skin.StatePixmap(*FGlyph, GlyphState(), GlyphSize, devicePixelRatioF())
                : Skin.Pixmap(*FGlyph, GlyphSize, devicePixelRatioF(), TextColor());
        Painter.drawPixmap(QRect(QPoint(X, (height() - M.GlyphSize) / 2), GlyphSize), Picture);
        X += GlyphWidth + Gap;
    }
    if (TextWidth > 0) {
        Painter.setPen(TextColor());
        const QRect TextRect(X, 0, width() - X - M.Grid / 2, height());
        Painter.drawText(TextRect, Qt::AlignVCenter | Qt::AlignLeft,
                         Metrics.elidedText(text(), Qt::ElideRight, TextRect.width()));
    }
    SkinPainter::PaintBadge(Painter, Box.adjusted(0, 3, -3, 0), FBadgeCount);
    if (hasFocus()) {
        SkinPainter::PaintFocusRing(Painter, Box, M.Radius);
    }
}
