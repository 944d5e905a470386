// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <optional>

class QWidget;

/// Where the display server has the top-left of Window's client area, in logical
/// pixels, asked at this moment; nothing where it cannot be asked (not on X11).
///
/// Qt's own idea of a window's position can lag behind: a plain window manager may place a
/// new dialog itself without telling the program, so popups placed from that idea open
/// elsewhere. Placing from the server's answer is right whatever Qt believes.
std::optional<QPoint> ShownOrigin(const QWidget* Window);
