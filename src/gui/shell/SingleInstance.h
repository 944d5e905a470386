// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

/// The per-user single-instance guard: a lock file and an owner-only local socket, both
/// named after the instance name and the user's id, in the user's runtime folder. The first
/// start holds the lock and listens; a later start finds the lock taken and asks the first,
/// through the socket, to bring its window forward. A lock left behind by a killed instance
/// is taken over.
class TSingleInstance final : public QObject {
    Q_OBJECT
public:
    /// Folder: where lock and socket live; empty means $XDG_RUNTIME_DIR, else the temp folder.
    explicit TSingleInstance(const QString& Name = QStringLiteral("TRKMutex2012"),
                             const QString& Folder = {});
    ~TSingleInstance() override;
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    /// Takes the lock. False when another instance of this user holds it. Needs no
    /// application object, so a second start can end before it makes one.
    bool Acquire();
    /// First instance, once the application object exists: accepts activation requests.
    bool Listen();
    /// Stops accepting requests; the lock stays. Call before the application object goes.
    void StopListening();
    /// Second instance: asks the running one to show its window, trying for up to
    /// TimeoutMs while the first may still be starting. False when nobody answered.
    bool RequestActivation(int TimeoutMs = 2000);

    QString LockPath() const;
    QString ServerPath() const;

signals:
    /// Another start of the program asked for the running window.
    void activationRequested();

private:
    void AcceptConnection();

    QString FBase;
    QLockFile FLock;
    std::unique_ptr<QLocalServer> FServer;
};
