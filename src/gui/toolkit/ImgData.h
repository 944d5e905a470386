// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinGlyph.h"
#include "gui/toolkit/SkinMetrics.h"
#include "gui/toolkit/SkinPalette.h"
#include "gui/toolkit/SkinTexts.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QString>

class QApplication;

/// The shared skin: palette, metrics, the application style sheet, the program's pictures and
/// the shared caption and hint texts. Start-up creates exactly one before the main window;
/// every skinned control reads it through Instance(). GUI thread only.
class TImgData final : public QObject {
    Q_OBJECT
public:
    TImgData();
    ~TImgData() override;
    TImgData(const TImgData&) = delete;
    TImgData& operator=(const TImgData&) = delete;

    /// The instance created at start-up; a default one is made on first use when start-up did
    /// not create one (tests of single controls).
    static TImgData& Instance();

    const TSkinPalette& Palette() const { return FPalette; }
    const TSkinMetrics& Metrics() const { return FMetrics; }
    /// Replaces the palette, clears the picture cache and restyles the application.
    void SetPalette(const TSkinPalette& Palette);

    const TSkinTexts& Texts() const { return FTexts; }
    void SetTexts(const TSkinTexts& Texts);
    /// SetTexts(TSkinTexts::FromLanguage()): the main window's localisation calls this.
    void LoadTexts();

    /// The language's font for the controls that live outside a window's font tree: message
    /// box, wait notice, popup menus.
    QFont UiFont() const { return FUiFont; }
    void SetUiFont(const QFont& Font);

    /// The one application style sheet, built from palette and metrics.
    QString StyleSheet() const;
    /// Gives App the style sheet, the base font and the program icon.
    void ApplyTo(QApplication& App) const;

    /// Glyph rendered at Size (logical pixels) for a screen of Dpr. Ink replaces the glyph's
    /// main colour ("currentColor"); an invalid Ink keeps the palette's text colour.
    QPixmap Pixmap(TSkinGlyph Glyph, QSize Size, qreal Dpr, const QColor& Ink = {}) const;
    /// Glyph in the colours of State (for buttons with three-state pictures).
    QPixmap StatePixmap(TSkinGlyph Glyph, TGlyphState State, QSize Size, qreal Dpr) const;
    /// An icon that renders Glyph afresh for every size and ratio asked of it.
    QIcon Icon(TSkinGlyph Glyph, const QColor& Ink = {}) const;
    QIcon AppIcon() const { return Icon(TSkinGlyph::sgAppIcon); }

    /// Frames of the scan animation: one for idle and finished, FramesRunning() for running.
    int FramesRunning() const { return 36; }
    QPixmap ScanFrame(TAnimState State, int Frame, QSize Size, qreal Dpr) const;

    /// The SVG text of Glyph with its colour tokens filled in.
    QByteArray SvgSource(TSkinGlyph Glyph, const QColor& Ink = {}) const;

signals:
    /// The shared texts changed: caption bars and dialogs refresh their hints and captions.
    void textsChanged();

private:
    QByteArray FillTokens(QByteArray Svg, const QColor& Ink) const;
    QPixmap Render(const QByteArray& Svg, QSize Size, qreal Dpr) const;

    TSkinPalette FPalette;
    TSkinMetrics FMetrics;
    TSkinTexts FTexts;
    QFont FUiFont;
    mutable QHash<QString, QPixmap> FCache;
};
