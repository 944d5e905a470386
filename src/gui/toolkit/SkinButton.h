#pragma once

#include "gui/toolkit/SkinGlyph.h"

#include <QColor>
#include <QPushButton>
#include <optional>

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
    /// Taller button with larger text (the Scan and Cancel buttons of the main window).
    void SetLarge(bool Large);
    /// 0: no badge; -1: a dot; above 0: the count.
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

private:
    bool IsHovered() const;
    TGlyphState GlyphState() const;

    TButtonKind FKind = TButtonKind::bkSecondary;
    std::optional<TSkinGlyph> FGlyph;
    bool FLarge = false;
    bool FHover = false;
    int FBadgeCount = 0;
};
