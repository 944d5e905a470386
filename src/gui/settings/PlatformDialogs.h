// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

/// The folder picker of the settings window, shared by its three folder choices: Qt's folder
/// dialog in the skin, centred on Owner's window, titled Title, opening at Root (the home folder
/// when empty). Gives the chosen folder's path, or an empty text when the user cancelled or
/// the answer is not an existing folder.
QString SelectFolder(QWidget* Owner, const QString& Title, const QString& Root);

/// Qt's colour dialog in the skin, centred on Owner's window, preset with Initial; nothing on
/// cancel.
std::optional<QColor> SelectColor(QWidget* Owner, const QColor& Initial);

/// Replace the dialogs themselves (tests); an empty function restores the platform's. The
/// folder check of SelectFolder still applies to what a replacement answers.
using TFolderDialog =
    std::function<QString(QWidget* Owner, const QString& Title, const QString& Root)>;
using TColorDialog = std::function<std::optional<QColor>(QWidget* Owner, const QColor& Initial)>;
void SetFolderDialog(TFolderDialog Dialog);
void SetColorDialog(TColorDialog Dialog);

/// Configuration colours are 0x00BBGGRR.
QColor ColorFromConfig(std::uint32_t Value);
std::uint32_t ColorToConfig(const QColor& Color);
