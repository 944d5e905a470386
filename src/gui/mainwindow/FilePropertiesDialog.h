// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/SkinDialog.h"

class QByteArray;
class QFormLayout;

/// The program's own properties of a file, shown when no desktop file manager answers:
/// name, folder, size, times, owner and permissions, read when the dialog opens. Name and
/// folder show hidden characters escaped (VisibleText).
class TFilePropertiesDialog final : public TSkinDialog {
    Q_OBJECT
public:
    /// Path: the file's bytes as scanned.
    explicit TFilePropertiesDialog(const QByteArray& Path, QWidget* Parent = nullptr);

    /// The value shown on the line of a caption, or an empty text.
    QString Value(const QString& Caption) const;

private:
    void AddLine(const QString& Caption, const QString& Value);

    QFormLayout* FLines;
};
