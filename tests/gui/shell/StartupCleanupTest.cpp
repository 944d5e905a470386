// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up tasks remove what a killed backup left in the backup folder, off the GUI
// thread, and leave a live writer's temporary alone.
#include "GuiTestSupport.h"
#include "app/deletion/TemporaryNames.h"
#include "config/AppConfig.h"
#include "gui/shell/StartupTasks.h"

#include <QSignalSpy>
#include <sys/wait.h>
#include <unistd.h>

class TStartupCleanupTest : public QObject {
    Q_OBJECT
private slots:
    // Forks a child that exits at once and reaps it, so that dead holds the pid of a process that
    // has ended.
    void leftoversOfADeadWriterGoAtStart() {
        const pid_t dead = ::fork();
        if (dead == 0)
            ::_exit(0);
        ::waitpid(dead, nullptr, 0);
        TTempTree tree;
        // The stale entry is a backup temporary of the ended process with a suffix after it. The
        // running entry is a backup temporary of this live process, which must survive, as must
        // the finished archive.
        const QString stale = QString::fromStdString(BackupTempName("TRK45000.5.bak", dead)) +
                              QStringLiteral(".Ab12Cd");
        const QString running =
            QString::fromStdString(BackupTempName("TRK45001.5.bak", ::getpid()));
        tree.Write(QStringLiteral("backup/") + stale, "part");
        tree.Write(QStringLiteral("backup/") + running, "part");
        tree.Write(QStringLiteral("backup/TRK45000.5.bak"), "archive");
        // Both paths end in a slash, in the same form as the configuration keeps them.
        AppConfig.backPath = (tree.Path() + QStringLiteral("/backup/")).toStdString();
        AppConfig.DataPath = (tree.Path() + QStringLiteral("/config/")).toStdString();

        QObject window;
        auto* tasks = new TStartupTasks(&window);
        QSignalSpy removed(tasks, &TStartupTasks::leftoversRemoved);
        // The cleanup runs off the GUI thread, so the signal arrives later through the event loop;
        // up to 10 s are allowed. The signal's argument is the number of files removed, and only
        // the stale temporary counts.
        QVERIFY(removed.wait(10000));
        QCOMPARE(removed.at(0).at(0).toInt(), 1);
        // The listing is sorted by name, so the expected list must be in that same order.
        QCOMPARE(QDir(tree.Path() + QStringLiteral("/backup")).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("TRK45000.5.bak"), running}));
    }
};

TARNWICK_GUI_TEST_MAIN(TStartupCleanupTest)
#include "StartupCleanupTest.moc"
