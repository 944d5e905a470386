// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the programs that draw windows into PNG files share: the waiting, the saving, the
// made-up home folder and its files, and the folder the pictures go to.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWidget>

/// Lets layouts, timers and queued events run for Ms milliseconds.
inline void Settle(int Ms = 150) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < Ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

/// Writes Picture to Path and says so on the console.
inline bool SaveShot(const QPixmap& Picture, const QString& Path) {
    const bool saved = Picture.save(Path);
    qInfo("%s %s", saved ? "wrote" : "could not write", qPrintable(Path));
    return saved;
}

/// Window as it looks now, into Folder/Name.
inline bool SaveShot(QWidget& Window, const QString& Folder, const char* Name) {
    return SaveShot(Window.grab(), Folder + u'/' + QLatin1String(Name));
}

/// Size bytes that are the same for the same Seed, so that equal seeds make duplicates.
inline QByteArray ShotContent(int Seed, int Size) {
    QByteArray bytes(Size, '\0');
    QRandomGenerator generator(static_cast<quint32>(Seed));
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

/// The made-up home folder of the pictures: a short path reads better in the list than a
/// temporary folder's name. Falls back to a temporary folder when the name is taken.
class TShotTree {
public:
    TShotTree() {
        if (QDir().mkdir(QStringLiteral("/tmp/ada")))
            FPath = QStringLiteral("/tmp/ada");
        else
            FPath = FFallback.path();
    }
    ~TShotTree() {
        if (FPath == QStringLiteral("/tmp/ada"))
            QDir(FPath).removeRecursively();
    }
    TShotTree(const TShotTree&) = delete;
    TShotTree& operator=(const TShotTree&) = delete;

    QString Path() const { return FPath; }
    void Write(const QString& Relative, const QByteArray& Content) const {
        const QString path = FPath + u'/' + Relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(Content);
    }

private:
    QTemporaryDir FFallback;
    QString FPath;
};

/// The folder the pictures go to: the first argument, else the current folder.
inline QString ShotFolder(int argc, char* argv[]) {
    return argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
}
