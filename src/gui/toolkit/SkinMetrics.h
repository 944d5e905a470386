// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

/// Sizes of the skin in device-independent pixels, on an 8 px grid.
struct TSkinMetrics {
    // The spacing unit; layouts use multiples of it, such as 3 * Grid = 24 px margins in the
    // message box.
    int Grid = 8;
    int Radius = 6;
    int BorderWidth = 1;
    // Pen width of the focus ring; the ring's light inner line sits this far inside, plus half a
    // pixel.
    int FocusWidth = 2;

    int CaptionHeight = 36;
    int CaptionButtonWidth = 40;
    int CaptionGlyph = 12;
    int CaptionIcon = 18;
    int ResizeGrip = 6;

    int ButtonHeight = 32;
    int LargeButtonHeight = 44;
    int ButtonPadding = 16;
    // FieldHeight minus twice BorderWidth gives the style sheet's inner field height: 32 - 2 = 30
    // px with these values.
    int FieldHeight = 32;
    int GlyphSize = 16;
    int CheckBoxSize = 16;

    int BadgeSize = 8;
    int BadgeCountSize = 16;

    int RowHeight = 40;
    int HeaderHeight = 22;
    int RowPadding = 10;
    int CheckMargin = 15;

    int ProgressHeight = 6;
    int AnimationSize = 64;
    int MessageIconSize = 40;
    int FontPointSize = 10;

    QSize MainWindowSize{960, 640};
    QSize MainWindowMinimum{760, 480};
};
