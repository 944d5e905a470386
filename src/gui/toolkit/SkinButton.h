// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinGlyph.h"

#include <QColor>
#include <QPushButton>
#include <QRectF>
#include <optional>

class QPainter;

/// The look of a skinned button.
enum class TButtonKind {
    bkPrimary,     ///< blue: Scan, Restore, the default button of a message box
    bkDestructive, ///< red: Delete
    bkSecondary,   ///< light grey-blue: Back, Keep one, Cancel
    bkLink,        ///< text only, blue: the advanced-settings link
    bkTool,        ///< glyph only, flat until hovered: the folder, add and remove buttons
};

/// A skinned push button with hover, pressed, disabled and focus looks, an optional glyph
/// from the shared skin and an optional badge. Caption is text(), hint is toolTip().
class TSkinButton : public QPushButton {
    Q_OBJECT
public:
    explicit TSkinButton(QWidget* Parent = nullptr);
    TSkinButton(const QString& Caption, TButtonKind Kind, QWidget* Parent = nullptr);

    void SetKind(TButtonKind Kind);
    TButtonKind Kind() const { return FKind; }
    void SetGlyph(TSkinGlyph Glyph);
    void ClearGlyph();
    std::optional<TSkinGlyph> Glyph() const { return FGlyph; }
    /// Taller button with text two points above the inherited font (the Scan and Cancel
    /// buttons of the main window); the button's font then follows its parent's.
    void SetLarge(bool Large);
    /// 0: no badge; -1: a red dot in the corner; above 0: a count chip after the caption.
    void SetBadgeCount(int Count);
    int BadgeCount() const { return FBadgeCount; }

    /// The fill drawn for the current state (hover, pressed, disabled); transparent for links.
    QColor FillColor() const;
    QColor TextColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    bool event(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ApplyLargeFont();

    static constexpr int ChipHeight = 18;

    bool IsHovered() const;
    QFont CaptionFont() const;
    QFont ChipFont() const;
    QString ChipText() const;
    int ChipWidth() const;
    int Padding() const;
    /// Glyph, caption and count chip side by side with their gaps.
    int ContentWidth(int TextWidth) const;
    void PaintChip(QPainter& Painter, const QRectF& Chip) const;
    TGlyphState GlyphState() const;

    TButtonKind FKind = TButtonKind::bkSecondary;
    std::optional<TSkinGlyph> FGlyph;
    bool FLarge = false;
    bool FHover = false;
    int FBadgeCount = 0;
};
