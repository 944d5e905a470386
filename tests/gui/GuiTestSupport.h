// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/toolkit/ImgData.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

/// A private home for one test program: HOME, the XDG folders and TMPDIR point into a
/// temporary folder, so no test reads or writes the user's own configuration. Must exist
/// before the application object and before anything asks for a folder.
class TPrivateHome {
public:
    TPrivateHome() : FRoot(QDir::tempPath() + QStringLiteral("/tarnwick-gui-XXXXXX")) {
        for (const char* name : {"home", "config", "data", "cache", "runtime", "tmp"})
            QDir(FRoot.path()).mkpath(QLatin1String(name));
        QFile::setPermissions(Path("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Set("HOME", "home");
        Set("XDG_CONFIG_HOME", "config");
        Set("XDG_DATA_HOME", "data");
        Set("XDG_CACHE_HOME", "cache");
        Set("XDG_RUNTIME_DIR", "runtime");
        Set("TMPDIR", "tmp");
    }
    QString Path(const char* Sub) const { return FRoot.path() + u'/' + QLatin1String(Sub); }

private:
    void Set(const char* Variable, const char* Sub) {
        qputenv(Variable, QFile::encodeName(Path(Sub)));
    }
    QTemporaryDir FRoot;
};

/// A folder tree of test files, removed at the end.
class TTempTree {
public:
    QString Path() const { return FDir.path(); }
    /// Writes Content to Relative (folders are created).
    void Write(const QString& Relative, const QByteArray& Content) const {
        const QString path = FDir.filePath(Relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(Content);
    }

private:
    QTemporaryDir FDir;
};

/// Runs the Qt Test classes one after another; the exit code counts their failures.
template <class TTest> int RunTest(int argc, char* argv[]) {
    TTest test;
    return QTest::qExec(&test, argc, argv);
}
template <class... TTests> int RunTests(int argc, char* argv[]) {
    return (RunTest<TTests>(argc, argv) + ...);
}

/// main() of a Qt Test program with a private home and the offscreen platform unless the
/// caller chose a display (the end-to-end test runs on a real X server).
#define TARNWICK_GUI_TEST_MAIN(...)                                                                \
    int main(int argc, char* argv[]) {                                                             \
        TPrivateHome home;                                                                         \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&                                      \
            qEnvironmentVariableIsEmpty("DISPLAY"))                                                \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QApplication app(argc, argv);                                                              \
        TImgData skin;                                                                             \
        skin.ApplyTo(app);                                                                         \
        return RunTests<__VA_ARGS__>(argc, argv);                                                  \
    }
