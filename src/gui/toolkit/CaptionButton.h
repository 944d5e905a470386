// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinGlyph.h"

#include <QAbstractButton>

/// A square glyph button of the caption bar. The close button turns red under the mouse; any
/// button can carry a badge (a red dot, or a red circle with a count).
class TCaptionButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TCaptionButton(TSkinGlyph Glyph, QWidget* Parent = nullptr);

    void SetGlyph(TSkinGlyph Glyph);
    TSkinGlyph Glyph() const { return FGlyph; }
    /// Close-style hover: red fill, white glyph.
    void SetDanger(bool Danger);
    /// 0: no badge; -1: a dot without number; above 0: the count (99+ above 99).
    void SetBadgeCount(int Count);
    int BadgeCount() const { return FBadgeCount; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    TSkinGlyph FGlyph;
    bool FDanger = false;
    bool FHover = false;
    int FBadgeCount = 0;
};
