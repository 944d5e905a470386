// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

/// The caption and hint texts shared by every skinned window: caption-bar hints, message-box
/// buttons and the edit-box context menu. The main window loads them from the language file
/// on each localisation; every dialog reads them from TImgData.
struct TSkinTexts {
    QString Minimize = QStringLiteral("Minimize");
    QString Maximize = QStringLiteral("Maximize");
    QString Close = QStringLiteral("Close");
    QString Restore = QStringLiteral("Restore");
    QString Menu = QStringLiteral("Menu");
    QString Yes = QStringLiteral("Yes");
    QString No = QStringLiteral("No");
    QString OK = QStringLiteral("OK");
    QString Cancel = QStringLiteral("Cancel");
    QString CloseButton = QStringLiteral("Close");
    QString Copy = QStringLiteral("Copy");
    QString Cut = QStringLiteral("Cut");
    QString Paste = QStringLiteral("Paste");
    QString Delete = QStringLiteral("Delete");
    QString SelectAll = QStringLiteral("SelectAll");
    QString Undo = QStringLiteral("Undo");

    /// The texts of the current language (sections "GUI" and "Edit"), each falling back to
    /// the built-in default above.
    static TSkinTexts FromLanguage();
};
