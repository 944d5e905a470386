// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/ShellActions.h"

#include "gui/mainwindow/FilePropertiesDialog.h"
#include "platform/FileManager.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace {

// QUrl keeps percent-encoded bytes that are not UTF-8 as they are, so the handler receives
// the file's real name.
bool OpenWithDesktop(const QByteArray& Path) {
    return QDesktopServices::openUrl(QUrl(platform::FileUri(Path), QUrl::StrictMode));
}

QByteArray FolderOf(const QByteArray& Path) {
    const qsizetype slash = Path.lastIndexOf('/');
    return slash > 0 ? Path.left(slash) : QByteArray("/");
}

} // namespace

bool OpenWithDefaultProgram(const QByteArray& Path) {
    return OpenWithDesktop(Path);
}

void ShowInFolder(const QByteArray& Path, QWidget* Owner) {
    platform::AskFileManager(platform::TFileManagerView::fvItemInFolder, Path, Owner,
                             [Path](bool Shown) {
                                 if (!Shown)
                                     OpenWithDesktop(FolderOf(Path));
                             });
}

void ShowFileProperties(const QByteArray& Path, QWidget* Owner) {
    const QPointer<QWidget> owner(Owner);
    platform::AskFileManager(platform::TFileManagerView::fvItemProperties, Path, Owner,
                             [Path, owner](bool Shown) {
                                 if (Shown || !owner)
                                     return;
                                 TFilePropertiesDialog dialog(Path, owner);
                                 dialog.exec();
                             });
}
