// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>

namespace platform {

namespace {

/// A file manager that is being started may take a moment; a missing one answers at once.
constexpr int kFileManagerTimeoutMs = 5000;

} // namespace

QString FileUri(const QByteArray& Path) {
    return QStringLiteral("file://") + QString::fromLatin1(Path.toPercentEncoding("/"));
}

void AskFileManager(TFileManagerView View, const QByteArray& Path, QObject* Context,
                    std::function<void(bool)> Done) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Done(false);
        return;
    }
    const QString method = View == TFileManagerView::fvItemInFolder
                               ? QStringLiteral("ShowItems")
                               : QStringLiteral("ShowItemProperties");
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.FileManager1"), method);
    // The empty startup id lets the file manager raise its window as it sees fit.
    call << QStringList{FileUri(Path)} << QString();
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs), Context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, Context,
                     [watcher, Done = std::move(Done)] {
                         watcher->deleteLater();
                         Done(!watcher->isError());
                     });
}

} // namespace platform
