// SPDX-License-Identifier: GPL-3.0-or-later
// Restoring from the backup manager over files that changed since the backup: the one
// question of a run and its three answers, the end message with the count, and the record of
// deleted files leaving with its archive.
#include "DeleteTestSupport.h"
#include "app/backup/BackupArchive.h"
#include "app/deletion/DeletedList.h"
#include "gui/backup/frmBackup.h"
#include "gui/toolkit/WaitNotice.h"

#include <QTreeWidget>

// Qt Test calls init before every test slot and cleanup after it, so each test starts from a new
// tree that holds one archive, its record and two changed files.
class TRestoreTest : public QObject {
    Q_OBJECT
private slots:
    // Points backPath and DataPath into the temporary tree, archives r/x.txt and r/y.txt, and
    // records both as deleted beside the archive. It then writes new content to both paths, so a
    // restore finds a different file at each place.
    void init() {
        FTree = std::make_unique<TTempTree>();
        // Makes the config folder exist; .keep is then the only file the restore test expects to
        // find there.
        FTree->Write(QStringLiteral("config/.keep"), {});
        AppConfig.backPath = (FTree->Path() + QStringLiteral("/backup/")).toStdString();
        AppConfig.DataPath = (FTree->Path() + QStringLiteral("/config/")).toStdString();
        QDir().mkpath(FTree->Path() + QStringLiteral("/backup"));
        FTree->Write(QStringLiteral("r/x.txt"), "archived x");
        FTree->Write(QStringLiteral("r/y.txt"), "archived y");
        // The archive's name comes from backPath and the day value 45000.5; the third test adds an
        // archive with the smaller value 44000.5 to check the list order.
        TBackupArchive archive(TBackupArchive::BackupFileName(AppConfig.backPath, 45000.5, "."));
        QVERIFY(archive.Open());
        QCOMPARE(archive.AddFile(Path("x.txt").toStdString()), TBackupArchive::arAdded);
        QCOMPARE(archive.AddFile(Path("y.txt").toStdString()), TBackupArchive::arAdded);
        QVERIFY(archive.Save());
        FArchive = archive.FileName();
        TDeletedList record;
        QVERIFY(record.Create(FArchive));
        QVERIFY(record.Append(Path("x.txt").toStdString()));
        QVERIFY(record.Append(Path("y.txt").toStdString()));
        QVERIFY(record.Close());
        // Both files were deleted, and others have taken their names since.
        FTree->Write(QStringLiteral("r/x.txt"), "new x");
        FTree->Write(QStringLiteral("r/y.txt"), "new y");
    }
    // Resetting the pointer removes the whole temporary tree before the next test's init.
    void cleanup() { FTree.reset(); }

    // key is the key pressed on the question, and 0 means the No button is clicked instead; atX is
    // x.txt's content afterwards; beside says whether the "(restored)" copies exist; archiveStays
    // says whether the archive, its record and its list row remain.
    void aDifferentFileIsAskedAboutOnce_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button"); // clicked when no key is given
        QTest::addColumn<QByteArray>("atX");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("archiveStays");
        // Keep both leaves the new files in place and writes the archived ones beside them, e.g.
        // r/x.txt next to r/x (restored).txt. Replace writes "archived x" over x.txt. Skip
        // restores nothing, so the archive is kept.
        QTest::newRow("Enter keeps both")
            << int(Qt::Key_Return) << QString() << QByteArray("new x") << true << false;
        QTest::newRow("Replace") << 0 << QStringLiteral("no") << QByteArray("archived x") << false
                                 << false;
        QTest::newRow("Escape skips")
            << int(Qt::Key_Escape) << QString() << QByteArray("new x") << false << true;
    }
    // Two files differ, yet one answer covers both: the y copy in the Enter row shows that the
    // answer also reached y.txt.
    void aDifferentFileIsAskedAboutOnce() {
        QFETCH(int, key);
        QFETCH(QString, button);
        QFETCH(QByteArray, atX);
        QFETCH(bool, beside);
        QFETCH(bool, archiveStays);
        TfrmBackup backup;
        backup.show();
        QTreeWidget* list = backup.FileList();
        // Only the archive made in init is listed.
        QCOMPARE(list->topLevelItemCount(), 1);
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);

        QStringList questions;
        auto* notice = backup.findChild<TWaitNotice*>();
        QVERIFY(notice);
        // Armed before the click below, because the question may open, and block, while the click
        // is handled. WhenModalOpens passes over the run question by its name.
        WhenModalOpens<TSkinMessageBox>([&](TSkinMessageBox* Box) {
            questions << Box->Text();
            // The question lies on top; the wait notice, still shown, waits behind it.
            QVERIFY(Box->isVisible());
            QVERIFY(notice->isVisible());
            QVERIFY(notice->SteppedBack());
            QVERIFY(!notice->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            // Yes, No and Cancel carry the restore labels. The data rows rely on Enter answering
            // keep both and Escape answering skip.
            QCOMPARE(Box->Button(mbYes)->text(), MessageText("RestoreKeepBoth"));
            QCOMPARE(Box->Button(mbNo)->text(), MessageText("RestoreReplace"));
            QCOMPARE(Box->Button(mbCancel)->text(), MessageText("RestoreSkip"));
            if (key)
                QTest::keyClick(Box, Qt::Key(key));
            else
                QTest::mouseClick(Box->Button(mbNo), Qt::LeftButton);
        });
        QTest::mouseClick(backup.findChild<TSkinButton*>(QStringLiteral("btnRestore")),
                          Qt::LeftButton);
        // The run may take up to 20 seconds before the window reports that it has stopped
        // restoring.
        QTRY_VERIFY_WITH_TIMEOUT(!backup.Restoring(), 20000);
        // Exactly one question for the two changed files, and it names x.txt, the first file of
        // the record.
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions[0].contains(Path("x.txt")));

        // The end message says how many came back; nothing waits for it.
        auto* done = qobject_cast<TSkinMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(done);
        // With keep both or replace, both files come back (2); with skip, none do (0).
        const int restored = archiveStays ? 0 : 2;
        QVERIFY2(
            done->Text().startsWith(MessageText("RestoreCount")
                                        .replace(QStringLiteral("%d"), QString::number(restored))),
            qPrintable(done->Text()));
        // The message names the archive only when the archive is kept.
        QCOMPARE(done->Text().contains(QString::fromStdString(FArchive)), archiveStays);
        QTest::mouseClick(done->Button(mbOK), Qt::LeftButton);

        QCOMPARE(ReadAll(Path("x.txt")), atX);
        QCOMPARE(QFile::exists(Path("x (restored).txt")), beside);
        if (beside)
            QCOMPARE(ReadAll(Path("y (restored).txt")), QByteArray("archived y"));
        // The archive and its record of deleted files leave together, and only once the run has
        // restored from them.
        QCOMPARE(QFile::exists(QString::fromStdString(FArchive)), archiveStays);
        QCOMPARE(QFile::exists(QString::fromStdString(TDeletedList::PathFor(FArchive))),
                 archiveStays);
        QCOMPARE(list->topLevelItemCount(), archiveStays ? 1 : 0);
        // The run's journal of temporaries is gone with the run.
        QCOMPARE(
            QDir(FTree->Path() + QStringLiteral("/config")).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral(".keep")});
    }

    // The row, the archive and its record are all gone straight after the click.
    void deleteTakesTheRecordWithTheArchive() {
        TfrmBackup backup;
        backup.show();
        backup.FileList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(backup.findChild<TSkinButton*>(QStringLiteral("btnDelete")),
                          Qt::LeftButton);
        QCOMPARE(backup.FileList()->topLevelItemCount(), 0);
        QVERIFY(!QFile::exists(QString::fromStdString(FArchive)));
        QVERIFY(!QFile::exists(QString::fromStdString(TDeletedList::PathFor(FArchive))));
    }

    // An archive is written into DataPath with the older day value and its file z.txt is removed.
    // The restore can then write z.txt back without asking.
    void archivesOfTheOldPlaceAreListedAndRestored() {
        // Earlier versions kept their archives in the configuration folder.
        FTree->Write(QStringLiteral("r/z.txt"), "archived z");
        TBackupArchive archive(TBackupArchive::BackupFileName(AppConfig.DataPath, 44000.5, "."));
        QVERIFY(archive.Open());
        QCOMPARE(archive.AddFile(Path("z.txt").toStdString()), TBackupArchive::arAdded);
        QVERIFY(archive.Save());
        TDeletedList record;
        QVERIFY(record.Create(archive.FileName()));
        QVERIFY(record.Append(Path("z.txt").toStdString()));
        QVERIFY(record.Close());
        QVERIFY(QFile::remove(Path("z.txt")));

        TfrmBackup backup;
        backup.show();
        QTreeWidget* list = backup.FileList();
        QCOMPARE(list->topLevelItemCount(), 2);
        // The list shows the older archive first, ahead of the backPath one.
        QCOMPARE(backup.ArchivePath(list->topLevelItem(0)), archive.FileName()); // the older
        QCOMPARE(backup.ArchivePath(list->topLevelItem(1)), FArchive);
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(backup.findChild<TSkinButton*>(QStringLiteral("btnRestore")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!backup.Restoring(), 20000);
        // The end message is closed if one is open.
        if (auto* done = qobject_cast<TSkinMessageBox*>(QApplication::activeModalWidget()))
            QTest::mouseClick(done->Button(mbOK), Qt::LeftButton);
        QCOMPARE(ReadAll(Path("z.txt")), QByteArray("archived z"));
        QCOMPARE(list->topLevelItemCount(), 1);
        // Only the restored archive leaves; the one made in init stays.
        QVERIFY(!QFile::exists(QString::fromStdString(archive.FileName())));
        QVERIFY(QFile::exists(QString::fromStdString(FArchive)));
    }

private:
    // Every test file lies under r/ in the temporary tree.
    QString Path(const char* Name) const {
        return FTree->Path() + QStringLiteral("/r/") + QLatin1String(Name);
    }

    std::unique_ptr<TTempTree> FTree;
    // The name of the archive made in init, used to check that it and its record still exist.
    std::string FArchive;
};

// Builds main with a private home; the platform is offscreen unless a display or platform was
// already chosen.
TARNWICK_GUI_TEST_MAIN(TRestoreTest)
#include "BackupManagerRestoreTest.moc"
