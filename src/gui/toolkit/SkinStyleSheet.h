// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct TSkinPalette;
struct TSkinMetrics;

/// The application style sheet: the parts of the skin that Qt's own widgets draw (edit
/// fields, drop-down lists, menus, scroll bars, item views and their headers, tool tips).
/// The skinned controls paint themselves from the same palette.
QString BuildSkinStyleSheet(const TSkinPalette& Palette, const TSkinMetrics& Metrics);
