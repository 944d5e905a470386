// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/settings/PlatformDialogs.h"

#include "gui/toolkit/StockDialog.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The function-local static is created on first use, so SelectFolder can run before or without any
// call to SetFolderDialog; while it holds an empty function, SelectFolder uses Qt's folder dialog.
TFolderDialog& FolderDialog() {
    static TFolderDialog dialog;
    return dialog;
}

// Same arrangement as FolderDialog: while this holds an empty function, SelectColor uses Qt's
// colour dialog.
TColorDialog& ColorDialog() {
    static TColorDialog dialog;
    return dialog;
}

// Qt's own dialogs rather than the desktop's: they take the skin and sit on the window.
QString PlatformFolderDialog(QWidget* Owner, const QString& Title, const QString& Root) {
    // An empty Root makes the dialog open at the user's home folder.
    QFileDialog dialog(Owner, Title, Root.isEmpty() ? QDir::homePath() : Root);
    dialog.setObjectName(QStringLiteral("dlgFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    PrepareStockDialog(&dialog, Owner);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // When nothing is selected, value(0) gives an empty string, which SelectFolder treats as no
    // answer.
    return dialog.selectedFiles().value(0);
}

std::optional<QColor> PlatformColorDialog(QWidget* Owner, const QColor& Initial) {
    QColorDialog dialog(Initial, Owner);
    dialog.setObjectName(QStringLiteral("dlgColor"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    PrepareStockDialog(&dialog, Owner);
    // An invalid colour is handled like a cancel, so this path never hands an invalid QColor to
    // the caller.
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return std::nullopt;
    return dialog.selectedColor();
}

} // namespace

QString SelectFolder(QWidget* Owner, const QString& Title, const QString& Root) {
    // A replacement dialog, when set, is asked instead of Qt's dialog, and its answer still goes
    // through the folder check below.
    const QString answer = FolderDialog() ? FolderDialog()(Owner, Title, Root)
                                          : PlatformFolderDialog(Owner, Title, Root);
    if (answer.isEmpty())
        return {};
    // Only file-system folders count: a typed name that does not exist, a file, or a
    // non-local location of the desktop's dialog is no answer.
    const QFileInfo folder(answer);
    if (!folder.isAbsolute() || !folder.isDir())
        return {};
    // Example: "/home/user/../x/" becomes "/home/x", since cleanPath resolves ".." and drops the
    // trailing separator.
    return QDir::cleanPath(folder.absoluteFilePath());
}

std::optional<QColor> SelectColor(QWidget* Owner, const QColor& Initial) {
    // Unlike SelectFolder, the answer of a replacement colour dialog is returned without any
    // check.
    return ColorDialog() ? ColorDialog()(Owner, Initial) : PlatformColorDialog(Owner, Initial);
}

void SetFolderDialog(TFolderDialog Dialog) {
    // Moving an empty function in here restores Qt's folder dialog for the next SelectFolder call.
    FolderDialog() = std::move(Dialog);
}

void SetColorDialog(TColorDialog Dialog) {
    ColorDialog() = std::move(Dialog);
}

QColor ColorFromConfig(std::uint32_t Value) {
    // Example: 0x00332211 gives red 0x11, green 0x22 and blue 0x33; the top byte is ignored and
    // alpha stays opaque.
    return {static_cast<int>(Value & 0xFF), static_cast<int>((Value >> 8) & 0xFF),
            static_cast<int>((Value >> 16) & 0xFF)};
}

// This is the inverse of ColorFromConfig: alpha is dropped and the top byte is always zero, so a
// round trip keeps only the RGB channels.
std::uint32_t ColorToConfig(const QColor& Color) {
    return static_cast<std::uint32_t>(Color.red()) |
           (static_cast<std::uint32_t>(Color.green()) << 8) |
           (static_cast<std::uint32_t>(Color.blue()) << 16);
}
