// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/toolkit/DesktopOpener.h"

#include "gui/toolkit/MessageDlg.h"
#include "platform/FileManager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QWidget>

namespace {

// xdg-open tells by its exit code whether a handler took the file (0) or none could (3, 4),
// which QDesktopServices does not pass on. The process belongs to the application, not to
// the window, so that closing the window never ends a program it started.
void OpenWithXdgOpen(const QString& Uri, QObject* Context, std::function<void(bool)> Done) {
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({Uri});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const QPointer<QObject> context(Context);
    auto answer = [context, Done = std::move(Done)](bool Opened) {
        if (context && Done)
            Done(Opened);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int Code, QProcess::ExitStatus Status) {
                         process->deleteLater();
                         answer(Status == QProcess::NormalExit && Code == 0);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, Uri, answer](QProcess::ProcessError Error) {
                         if (Error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         // No xdg-open: whatever Qt's own desktop services can do.
                         answer(QDesktopServices::openUrl(QUrl(Uri, QUrl::StrictMode)));
                     });
    process->start();
}

TDesktopOpener& CurrentOpener() {
    static TDesktopOpener opener;
    return opener;
}

} // namespace

void OpenOnDesktop(const QByteArray& Path, QWidget* Owner, const QString& FailureText) {
    const QPointer<QWidget> owner(Owner);
    auto done = [owner, FailureText](bool Opened) {
        if (!Opened && owner)
            ShowMessageDlg(mtError, FailureText, mbOK, owner);
    };
    // Percent-encoded bytes that are not UTF-8 stay as they are, so the handler receives the
    // file's real name.
    const QString uri = platform::FileUri(Path);
    if (CurrentOpener())
        CurrentOpener()(uri, Owner, std::move(done));
    else
        OpenWithXdgOpen(uri, Owner, std::move(done));
}

void SetDesktopOpener(TDesktopOpener Opener) {
    CurrentOpener() = std::move(Opener);
}
