// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/shell/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

namespace {

// The request is one whole line, so the server can compare a readLine result with it exactly.
const QByteArray kActivate = QByteArrayLiteral("activate\n");

QString GuardFolder(const QString& Folder) {
    if (!Folder.isEmpty())
        return Folder;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // $XDG_RUNTIME_DIR is used only when it is set and names an existing folder; otherwise the
    // temp folder is used.
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
}

// One attempt gets 250 ms to connect and 1 s to hand over the line. It returns false when no
// server is listening yet.
bool SendActivation(const QString& Path) {
    QLocalSocket socket;
    socket.connectToServer(Path);
    if (!socket.waitForConnected(250))
        return false;
    socket.write(kActivate);
    const bool sent = socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return sent;
}

} // namespace

// The user id is part of the base name, e.g. "TRKMutex2012-1000", so users never share a lock or
// socket. The lock and the socket only add their suffixes to this base.
TSingleInstance::TSingleInstance(const QString& Name, const QString& Folder)
    : FBase(QDir(GuardFolder(Folder)).filePath(Name + u'-' + QString::number(getuid()))),
      FLock(FBase + QStringLiteral(".lock")) {
    // The guard lives as long as the program: age alone never makes the lock stale.
    FLock.setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::LockPath() const {
    return FBase + QStringLiteral(".lock");
}

QString TSingleInstance::ServerPath() const {
    return FBase + QStringLiteral(".sock");
}

bool TSingleInstance::Acquire() {
    // Holding the lock already counts as success; tryLock(0) does not wait for another holder.
    return FLock.isLocked() || FLock.tryLock(0);
}

// Only the lock holder may listen, because it is about to delete and recreate the socket file.
bool TSingleInstance::Listen() {
    if (!FLock.isLocked())
        return false;
    FServer = std::make_unique<QLocalServer>();
    // The socket accepts connections only from the same user.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a killed instance would make listen fail; we hold the lock.
    QLocalServer::removeServer(ServerPath());
    connect(FServer.get(), &QLocalServer::newConnection, this, &TSingleInstance::AcceptConnection);
    return FServer->listen(ServerPath());
}

void TSingleInstance::StopListening() {
    FServer.reset();
}

void TSingleInstance::AcceptConnection() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        // Each connection deletes itself when the other side disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A signal is emitted only for a complete line equal to the request. An incomplete
            // line waits for a later readyRead, and any other line is ignored.
            if (socket->canReadLine() && socket->readLine() == kActivate)
                emit activationRequested();
        });
    }
}

bool TSingleInstance::RequestActivation(int TimeoutMs) {
    // The deadline counts from the first try, and one try is always made, even with a zero
    // timeout. A try still in progress can run past the deadline, since each can take over a
    // second.
    const QDeadlineTimer deadline(TimeoutMs);
    for (;;) {
        if (SendActivation(ServerPath()))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}
