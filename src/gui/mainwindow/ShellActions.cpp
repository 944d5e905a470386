// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/ShellActions.h"

#include "config/LangLiteral.h"
#include "config/LangText.h"
#include "gui/mainwindow/FilePropertiesDialog.h"
#include "gui/toolkit/DesktopOpener.h"
#include "platform/FileManager.h"

#include <QPointer>

namespace {

// "/home/a/b.txt" gives "/home/a"; a file right under the root ("/b.txt", slash at 0) and a name
// with no slash (-1) both give "/".
QByteArray FolderOf(const QByteArray& Path) {
    const qsizetype slash = Path.lastIndexOf('/');
    return slash > 0 ? Path.left(slash) : QByteArray("/");
}

} // namespace

void OpenWithDefaultProgram(const QByteArray& Path, QWidget* Owner) {
    OpenOnDesktop(Path, Owner, LangText("Message", "OpenNoHandler"));
}

void OpenFolder(const QByteArray& Path, QWidget* Owner) {
    OpenOnDesktop(Path, Owner, LangText("Message", "FolderNoHandler"));
}

void ShowInFolder(const QByteArray& Path, QWidget* Owner) {
    // The callback runs later, once the file manager answers; QPointer reads null if Owner is
    // destroyed meanwhile, and the fallback is then skipped rather than shown over a dead widget.
    const QPointer<QWidget> owner(Owner);
    platform::AskFileManager(platform::TFileManagerView::fvItemInFolder, Path, Owner,
                             [Path, owner](bool Shown) {
                                 if (!Shown && owner)
                                     OpenFolder(FolderOf(Path), owner);
                             });
}

void ShowFileProperties(const QByteArray& Path, QWidget* Owner) {
    const QPointer<QWidget> owner(Owner);
    platform::AskFileManager(platform::TFileManagerView::fvItemProperties, Path, Owner,
                             [Path, owner](bool Shown) {
                                 // The program's own dialog is the fallback only when the file
                                 // manager showed nothing and the owner still exists; exec() keeps
                                 // it modal over that owner until closed.
                                 if (Shown || !owner)
                                     return;
                                 TFilePropertiesDialog dialog(Path, owner);
                                 dialog.exec();
                             });
}
