// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/ImgData.h"

#include "gui/toolkit/SkinAccessible.h"
#include "gui/toolkit/SkinIconEngine.h"
#include "gui/toolkit/SkinStyleSheet.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>
#include <array>
#include <utility>

namespace {

// The first TImgData constructed; Instance() returns it.
TImgData* GInstance = nullptr;

QString FileOf(TSkinGlyph Glyph) {
    static const std::array<std::pair<TSkinGlyph, const char*>, 23> Files{{
        {TSkinGlyph::sgMenu, "menu"},
        {TSkinGlyph::sgMinimize, "minimize"},
        {TSkinGlyph::sgMaximize, "maximize"},
        {TSkinGlyph::sgRestore, "restore"},
        {TSkinGlyph::sgClose, "close"},
        {TSkinGlyph::sgMessage, "message"},
        {TSkinGlyph::sgFeedback, "feedback"},
        {TSkinGlyph::sgFolder, "folder"},
        {TSkinGlyph::sgSettings, "settings"},
        {TSkinGlyph::sgAdd, "add"},
        {TSkinGlyph::sgRemove, "remove"},
        {TSkinGlyph::sgChevronDown, "chevron-down"},
        {TSkinGlyph::sgCheck, "check"},
        {TSkinGlyph::sgBack, "back"},
        {TSkinGlyph::sgLocDocuments, "loc-documents"},
        {TSkinGlyph::sgLocDesktop, "loc-desktop"},
        {TSkinGlyph::sgLocDrive, "loc-drive"},
        {TSkinGlyph::sgLocFolder, "loc-folder"},
        {TSkinGlyph::sgMsgWarning, "msg-warning"},
        {TSkinGlyph::sgMsgError, "msg-error"},
        {TSkinGlyph::sgMsgInformation, "msg-information"},
        {TSkinGlyph::sgMsgConfirmation, "msg-confirmation"},
        {TSkinGlyph::sgAppIcon, "app"},
    }};
    // Linear search; a glyph missing from the table gives an empty path, so ReadResource returns
    // empty text.
    for (const auto& [Key, Name] : Files) {
        if (Key == Glyph) {
            return QStringLiteral(":/tarnwick/skin/%1.svg").arg(QLatin1String(Name));
        }
    }
    return {};
}

QByteArray ReadResource(const QString& Path) {
    QFile File(Path);
    // A resource that cannot be opened yields an empty array, not an error.
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

QByteArray ColourText(const QColor& Colour) {
    // HexRgb drops alpha, giving "#rrggbb".
    return Colour.name(QColor::HexRgb).toLatin1();
}

QColor Lighter(const QColor& Colour, qreal Amount) {
    // Moves each channel towards white by Amount of the remaining distance: red 0.2 with Amount
    // 0.88 becomes 0.2 + 0.8 * 0.88 = 0.904. The result is fully opaque.
    return QColor::fromRgbF(Colour.redF() + (1 - Colour.redF()) * Amount,
                            Colour.greenF() + (1 - Colour.greenF()) * Amount,
                            Colour.blueF() + (1 - Colour.blueF()) * Amount);
}

QByteArray Number(qreal Value) {
    // Two decimals for SVG coordinates: 42 becomes "42.00".
    return QByteArray::number(Value, 'f', 2);
}

} // namespace

TImgData::TImgData() {
    // Only the first instance registers itself; later ones leave GInstance as it is.
    if (!GInstance) {
        GInstance = this;
    }
    FUiFont = QApplication::font();
    // The face comes from the application font, the size from the metrics.
    FUiFont.setPointSize(FMetrics.FontPointSize);
}

TImgData::~TImgData() {
    // Clears the pointer only if this instance is the registered one.
    if (GInstance == this) {
        GInstance = nullptr;
    }
}

TImgData& TImgData::Instance() {
    if (!GInstance) {
        // The application owns the stand-in, so its fonts and pixmaps die before the app.
        auto* Fallback = new TImgData();
        Fallback->setParent(qApp);
    }
    return *GInstance;
}

void TImgData::SetPalette(const TSkinPalette& Palette) {
    FPalette = Palette;
    // Cache keys hold no palette colours, so every cached picture could be in the old colours.
    FCache.clear();
    // Restyles only a widget application; a QCoreApplication or none skips this.
    if (auto* App = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        App->setStyleSheet(StyleSheet());
    }
}

void TImgData::SetTexts(const TSkinTexts& Texts) {
    FTexts = Texts;
    // Emitted on every call, even when the texts are unchanged.
    emit textsChanged();
}

void TImgData::LoadTexts() {
    SetTexts(TSkinTexts::FromLanguage());
}

void TImgData::SetUiFont(const QFont& Font) {
    FUiFont = Font;
}

QString TImgData::StyleSheet() const {
    return BuildSkinStyleSheet(FPalette, FMetrics);
}

void TImgData::ApplyTo(QApplication& App) const {
    // Without this a style sheet stops a window's font from reaching its children, and the
    // language font set on a window would stay on the window alone.
    QApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    App.setFont(FUiFont);
    App.setStyleSheet(StyleSheet());
    App.setWindowIcon(AppIcon());
    InstallSkinAccessibility();
}

QByteArray TImgData::FillTokens(QByteArray Svg, const QColor& Ink) const {
    // An invalid Ink keeps the palette's text colour for "currentColor".
    const QColor Main = Ink.isValid() ? Ink : FPalette.Text;
    // The tokens end in "@", so "@accent@" does not match inside "@accent2@", nor "@warn@" inside
    // "@warnSoft@".
    Svg.replace("currentColor", ColourText(Main));
    Svg.replace("@accent@", ColourText(FPalette.Primary));
    Svg.replace("@accent2@", ColourText(FPalette.PrimaryHover));
    Svg.replace("@soft@", ColourText(Lighter(FPalette.Primary, 0.88)));
    Svg.replace("@paper@", ColourText(FPalette.Window));
    Svg.replace("@line@", ColourText(FPalette.Border));
    Svg.replace("@warn@", ColourText(FPalette.Warning));
    Svg.replace("@warnSoft@", ColourText(Lighter(FPalette.Warning, 0.8)));
    Svg.replace("@danger@", ColourText(FPalette.Error));
    Svg.replace("@ok@", ColourText(FPalette.Success));
    Svg.replace("@text@", ColourText(FPalette.Text));
    return Svg;
}

QByteArray TImgData::SvgSource(TSkinGlyph Glyph, const QColor& Ink) const {
    return FillTokens(ReadResource(FileOf(Glyph)), Ink);
}

QPixmap TImgData::Render(const QByteArray& Svg, QSize Size, qreal Dpr) const {
    // Device pixels: 24x24 at a ratio of 1.5 gives a 36x36 pixmap.
    QPixmap Result(Size * Dpr);
    Result.fill(Qt::transparent);
    QPainter Painter(&Result);
    Painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer Renderer(Svg);
    // Drawn over the whole device-pixel area; setting the ratio afterwards makes painters treat
    // the pixmap as Size logical pixels.
    Renderer.render(&Painter, QRectF(QPointF(0, 0), QSizeF(Result.size())));
    Painter.end();
    Result.setDevicePixelRatio(Dpr);
    return Result;
}

QPixmap TImgData::Pixmap(TSkinGlyph Glyph, QSize Size, qreal Dpr, const QColor& Ink) const {
    // The key holds glyph, size, ratio and ink as ARGB; an invalid ink leaves the last field
    // empty, so it never matches a real colour.
    const QString Key = QStringLiteral("g%1/%2x%3@%4/%5")
                            .arg(int(Glyph))
                            .arg(Size.width())
                            .arg(Size.height())
                            .arg(Dpr)
                            .arg(Ink.isValid() ? Ink.name(QColor::HexArgb) : QString());
    auto Found = FCache.constFind(Key);
    if (Found != FCache.constEnd()) {
        return *Found;
    }
    QPixmap Result = Render(SvgSource(Glyph, Ink), Size, Dpr);
    FCache.insert(Key, Result);
    return Result;
}

QPixmap TImgData::StatePixmap(TSkinGlyph Glyph, TGlyphState State, QSize Size, qreal Dpr) const {
    switch (State) {
    case TGlyphState::gsHover:
        return Pixmap(Glyph, Size, Dpr, FPalette.PrimaryHover);
    case TGlyphState::gsPressed:
        return Pixmap(Glyph, Size, Dpr, FPalette.PrimaryPressed);
    case TGlyphState::gsDisabled:
        return Pixmap(Glyph, Size, Dpr, FPalette.DisabledText);
    case TGlyphState::gsNormal:
        break;
    }
    // gsNormal and any other value use the primary colour.
    return Pixmap(Glyph, Size, Dpr, FPalette.Primary);
}

QIcon TImgData::Icon(TSkinGlyph Glyph, const QColor& Ink) const {
    // The engine is given the SVG in Ink and in the disabled colour; icons are not cached here.
    return QIcon(
        new TSkinIconEngine(SvgSource(Glyph, Ink), SvgSource(Glyph, FPalette.DisabledText)));
}

QPixmap TImgData::ScanFrame(TAnimState State, int Frame, QSize Size, qreal Dpr) const {
    // The "scan" prefix keeps these keys apart from the "g" keys of glyphs.
    const QString Key = QStringLiteral("scan%1/%2/%3x%4@%5")
                            .arg(int(State))
                            .arg(Frame)
                            .arg(Size.width())
                            .arg(Size.height())
                            .arg(Dpr);
    auto Found = FCache.constFind(Key);
    if (Found != FCache.constEnd()) {
        return *Found;
    }
    // The lens circles over the front document while running and rests at its lower
    // right when idle; the finished face swaps it for a check badge.
    qreal X = 42, Y = 40;
    if (State == TAnimState::asRunning) {
        // 10 degrees per frame around a circle of radius 8 centred at (35, 33): frame 9 is a
        // quarter turn, giving X 35 and Y 41.
        const qreal Angle = 2 * M_PI * Frame / FramesRunning();
        X = 35 + 8 * qCos(Angle);
        Y = 33 + 8 * qSin(Angle);
    }
    // An invalid colour lets "currentColor" take the palette's text colour.
    QByteArray Svg = FillTokens(ReadResource(QStringLiteral(":/tarnwick/skin/scan.svg")), {});
    Svg.replace("@mx@", Number(X));
    Svg.replace("@my@", Number(Y));
    // Finished puts "0" in the lens token and "1" in the done token; every other state does the
    // opposite.
    Svg.replace("@lens@", State == TAnimState::asFinished ? "0" : "1");
    Svg.replace("@done@", State == TAnimState::asFinished ? "1" : "0");
    QPixmap Result = Render(Svg, Size, Dpr);
    FCache.insert(Key, Result);
    return Result;
}
