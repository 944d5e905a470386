// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and shutdown: the single-instance guard (in one process and with the real
// program), the start-up state, the one-shot start-up timer, the configuration saved when
// the main window goes.
#include "GuiTestSupport.h"
#include "config/AppConfig.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/shell/ProcessState.h"
#include "gui/shell/SingleInstance.h"
#include "gui/shell/StartupTasks.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

namespace {

/// The real program on the offscreen platform, sharing this test's runtime folder.
std::unique_ptr<QProcess> StartProgram() {
    // Only QT_QPA_PLATFORM is changed; every other variable comes from this test's environment.
    // The process is returned while it may still be starting, so callers wait with waitForStarted
    // before relying on it.
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->setProgram(QStringLiteral(TARNWICK_PATH));
    process->start();
    return process;
}

} // namespace

class TShellTest : public QObject {
    Q_OBJECT
private slots:
    // Two guards with the same name and folder. The first takes the lock and listens. The second
    // is refused the lock, so it asks the first through its server instead, and the first must
    // emit activationRequested exactly once.
    void secondGuardAsksTheFirstToActivate() {
        TTempTree folder;
        TSingleInstance first(QStringLiteral("TRKMutex2012"), folder.Path());
        QVERIFY(first.Acquire());
        QVERIFY(first.Listen());
        QSignalSpy activated(&first, &TSingleInstance::activationRequested);

        TSingleInstance second(QStringLiteral("TRKMutex2012"), folder.Path());
        QVERIFY(!second.Acquire());
        QVERIFY(second.RequestActivation(1000));
        QTRY_COMPARE(activated.count(), 1);
        // The lock name ends in the user id, so each user has a separate guard. The server file
        // must grant no read or write to group or others.
        QVERIFY(first.LockPath().endsWith(QStringLiteral("-%1.lock").arg(getuid())));
        QCOMPARE(QFileInfo(first.ServerPath()).permissions() &
                     (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFileDevice::Permissions());
    }

    // Resetting the pointer destroys the first guard, and that must free the lock for a second
    // guard with the same name.
    void guardIsFreeAgainWhenTheFirstEnds() {
        TTempTree folder;
        auto first =
            std::make_unique<TSingleInstance>(QStringLiteral("TRKMutex2012"), folder.Path());
        QVERIFY(first->Acquire());
        first.reset();
        TSingleInstance second(QStringLiteral("TRKMutex2012"), folder.Path());
        QVERIFY(second.Acquire());
        // Another name is another guard.
        TSingleInstance other(QStringLiteral("Other"), folder.Path());
        QVERIFY(other.Acquire());
    }

    // The first guard holds the lock but never calls Listen. The request therefore has nobody to
    // answer it and must fail. It must wait out its whole 300 ms budget, but end well before 3000
    // ms rather than hang.
    void activationGivesUpWhenNobodyListens() {
        TTempTree folder;
        TSingleInstance first(QStringLiteral("TRKMutex2012"), folder.Path());
        QVERIFY(first.Acquire()); // still starting: no server yet
        TSingleInstance second(QStringLiteral("TRKMutex2012"), folder.Path());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!second.RequestActivation(300));
        QVERIFY(timer.elapsed() >= 300);
        QVERIFY(timer.elapsed() < 3000);
    }

    // Runs against the real program. The default-constructed probe uses the program's own guard
    // name and folder, so its server file appearing means the first program is listening.
    void secondProgramStartEndsQuietly() {
        std::unique_ptr<QProcess> first = StartProgram();
        QVERIFY(first->waitForStarted());
        TSingleInstance probe; // the program's own guard name and folder
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(probe.ServerPath()), 10000);

        // A second start must find the first, hand over and exit with status 0, while the first
        // keeps running.
        std::unique_ptr<QProcess> second = StartProgram();
        QVERIFY(second->waitForFinished(5000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);

        // A lock left by a killed program is taken over by the next start.
        first->kill();
        QVERIFY(first->waitForFinished(5000));
        // After a kill, the first program never releases its lock, yet the probe must still be
        // able to take it.
        QVERIFY(probe.Acquire());
    }

    // On this platform there is no 32-bit or 64-bit split, so Wow64 is false and the 64-bit
    // program folder is empty. Every folder ends in a slash.
    void processStateFolders() {
        InitProcessState();
        const TProcessState& state = ProcessState();
        QVERIFY(!state.Wow64);
        QVERIFY(state.ProgramFiles64Folder.empty());
        QCOMPARE(QString::fromStdString(state.AppDataFolder),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + u'/');
        QCOMPARE(state.WindowsFolder, std::string("/usr/"));
        QCOMPARE(state.ProgramFilesFolder, std::string("/opt/"));
        // WithTrailingDelimiter leaves an empty string empty and adds a slash only when one is
        // missing.
        QCOMPARE(WithTrailingDelimiter(""), std::string());
        QCOMPARE(WithTrailingDelimiter("/usr"), std::string("/usr/"));
        QCOMPARE(WithTrailingDelimiter("/usr/"), std::string("/usr/"));
    }

    // The tasks object is parented to the window, which deletes it. After the first run, a further
    // 100 ms wait must not bring a second run or a second finished signal.
    void startupTimerRunsOnce() {
        QObject window;
        auto* tasks = new TStartupTasks(&window);
        QSignalSpy finished(tasks, &TStartupTasks::finished);
        QTRY_COMPARE(tasks->RunCount(), 1);
        QTest::qWait(100);
        QCOMPARE(tasks->RunCount(), 1);
        QCOMPARE(finished.count(), 1);
    }

    // The window is destroyed at the end of the inner block. The values set after it was built
    // must reach the file, so the configuration is written when the window goes, not when it is
    // made.
    void closingTheWindowSavesTheConfiguration() {
        {
            TfrmTRKMain window;
            AppConfig.CompareMode = 3;
            AppConfig.includePath = {"/srv/photos"};
        }
        QFile file(QString::fromStdString(AppConfig.ConfigFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("CompareMode=3"));
        QVERIFY(text.contains("/srv/photos"));
    }
};

TARNWICK_GUI_TEST_MAIN(TShellTest)

#include "ShellTest.moc"
