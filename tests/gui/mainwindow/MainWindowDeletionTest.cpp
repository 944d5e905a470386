// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting from the main window and restoring from the backup manager, on real files: keep
// the newest, delete for good with a backup, restore byte for byte; failures answered Yes, No
// and "do not show again"; the questions before a run, No by default; the name mode's content
// question; the question before a link that would change permissions; closing during a run;
// a failed restore.
#include "DeleteTestSupport.h"
#include "config/LangFormat.h"
#include "config/TextFormat.h"
#include "gui/backup/frmBackup.h"
#include "gui/toolkit/ImageAnimation.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinPopupMenu.h"
#include "gui/toolkit/WaitNotice.h"
#include "platform/ExtentSharing.h"
#include "platform/UniqueFd.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QTreeWidget>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

// A picture's pixel: waves across and down, enough for pictures to be told apart.
QRgb Wave(double u, double v) {
    // level truncates to an int and clamps to 0..255, so the waves can overshoot without wrapping.
    // At u = v = 0 grey is 128 + 0 + 35 + 0 = 163, which gives red 163, green int(150.4) = 150 and
    // blue 92.
    const auto level = [](double value) { return qBound(0, int(value), 255); };
    const double grey = 128 + 45 * std::sin(7 * u + 3 * v) + 35 * std::cos(20 * u * v) +
                        30 * std::sin(11 * v - 4 * u);
    return qRgb(level(grey), level(grey * 0.8 + 20), level(255 - grey));
}

// Qt Test runs init before each private slot and cleanup after it, so every case starts from a
// fresh tree, a fresh empty backup folder and a freshly scanned window.
class TDeletionTest : public QObject {
    Q_OBJECT
private slots:
    // Writes each of three contents twice, once under "new" and once under "old/deep". The scan
    // after the fixture is built therefore finds three groups of two, which is six rows.
    void init() {
        FTree = std::make_unique<TTempTree>();
        FBackups = std::make_unique<QTemporaryDir>();
        // Three groups; the older copy of each lives in nested folders under "old".
        for (const char* name : {"one.txt", "two.bin", "three.dat"}) {
            // Each content is the name repeated 1000 times, a NUL, and the name again. For
            // "one.txt" that is 7000 + 1 + 7 = 7008 bytes, and for "three.dat" it is 9000 + 1 + 9
            // = 9010 bytes.
            const QByteArray content = QByteArray(name).repeated(1000) + '\0' + name;
            FTree->Write(QStringLiteral("new/") + QLatin1String(name), content);
            FTree->Write(QStringLiteral("old/deep/") + QLatin1String(name), content);
            // The copy under "new" gets the later stamp, so the newest-first rule keeps it and
            // checks the copy under "old/deep".
            SetModified(Path("new/", name), 10);
            SetModified(Path("old/deep/", name), 1);
        }
        // The settings below are made after the fixture exists because creating it loads the
        // configuration, which would overwrite anything set before.
        F = std::make_unique<TWindowFixture>(); // loads the configuration
        AppConfig.RecycleDelete = false;
        AppConfig.AutoBackup = true;
        AppConfig.backPath = FBackups->path().toStdString() + '/';
        AppConfig.ShowDeleteNotice = true; // a test before may have saved it off
        QVERIFY(F->Scan(FTree->Path()));
        QCOMPARE(F->Window.FileModel()->rowCount(), 6);
    }
    // The window goes before the folders it lists and scanned.
    void cleanup() {
        F.reset();
        FTree.reset();
        FBackups.reset();
    }

    // Checks the three older copies and deletes them with a backup. It then wipes the whole "old"
    // folder and restores from the single archive, so the nested folders as well as the bytes must
    // come back.
    void keepNewestDeleteWithBackupThenRestore() {
        KeepNewest();
        QVERIFY(F->Delete());
        // Each group is left with its one kept file: no duplicates are left to list.
        QCOMPARE(F->Window.FileModel()->rowCount(), 0);
        QCOMPARE(F->Window.FileModel()->Totals().Groups, 0);
        // lblc reports the three deleted files through the delsucceed pattern.
        QCOMPARE(F->Control<TSkinLabel>("lblc")->text(),
                 FormatLangText(MessageText("delsucceed"), {3}));
        QCOMPARE(F->Control<TSkinLabel>("lblinfo")->text(), MessageText("delCompleted"));
        QCOMPARE(F->Control<TImageAnimation>("aniScan")->State(), TAnimState::asFinished);
        for (const char* name : {"one.txt", "two.bin", "three.dat"})
            QVERIFY(!QFile::exists(Path("old/deep/", name)));
        QVERIFY(F->Control<TSkinButton>("btnBack")->isEnabled());
        QVERIFY(!F->Control<TSkinButton>("btnDel")->isEnabled());
        // Removing "old" entirely proves that the restore recreates the missing folders rather
        // than only writing into existing ones.
        QVERIFY(QDir(FTree->Path() + QStringLiteral("/old")).removeRecursively());

        // The manager shares the main window's wait notice, which must be hidden again once the
        // restore ends.
        TfrmBackup backup(&F->Window, F->Window.WaitNotice());
        backup.show();
        QTreeWidget* list = backup.FileList();
        // One deletion run produced exactly one archive.
        QCOMPARE(list->topLevelItemCount(), 1);
        const QString archive =
            QString::fromStdString(TfrmBackup::ArchivePath(list->topLevelItem(0)));
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(backup.findChild<TSkinButton*>(QStringLiteral("btnRestore")),
                          Qt::LeftButton);
        // The restore runs on a worker, so the test waits up to 20 s for Restoring() to turn
        // false.
        QTRY_VERIFY_WITH_TIMEOUT(!backup.Restoring(), 20000);
        for (const char* name : {"one.txt", "two.bin", "three.dat"})
            QCOMPARE(ReadAll(Path("old/deep/", name)), ReadAll(Path("new/", name)));
        // A successful restore removes both the archive file and its list entry.
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!QFile::exists(archive));
        QVERIFY(!F->Window.WaitNotice()->isVisible());
    }

    void recycleModeMovesToTheTrashWithoutArchive() {
        AppConfig.RecycleDelete = true; // backups stay on: the trash needs none
        KeepNewest();
        QVERIFY(F->Delete());
        QCOMPARE(F->Window.FileModel()->rowCount(), 0);
        // The trash is looked up under XDG_DATA_HOME/Trash, in the freedesktop layout: each file
        // goes into files/ and gets a matching .trashinfo in info/.
        const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
        for (const char* name : {"one.txt", "two.bin", "three.dat"}) {
            QVERIFY(!QFile::exists(Path("old/deep/", name)));
            QCOMPARE(ReadAll(trash + QStringLiteral("/files/") + QLatin1String(name)),
                     ReadAll(Path("new/", name)));
            QVERIFY(QFile::exists(trash + QStringLiteral("/info/") + QLatin1String(name) +
                                  QStringLiteral(".trashinfo")));
        }
        // The backup folder stays empty, so no archive was written for a trash run.
        QVERIFY(QDir(FBackups->path()).isEmpty());
    }

    // Pointing the backup path at a folder that does not exist makes the backup fail. The whole
    // run must then stop before any file is touched: all six rows stay, the three ticks stay, and
    // the older copies stay.
    void failedBackupDeletesNothing() {
        AppConfig.backPath = FTree->Path().toStdString() + "/missing/";
        KeepNewest();
        TBoxAnswerer ok(mbOK);
        QVERIFY(F->Delete());
        QCOMPARE(ok.Count(), 1);
        const QString shown = F->Control<TSkinLabel>("lblc")->text();
        // The status line is the BackupFailed text, one space and then the reason. The OK box
        // shows exactly the same string.
        QVERIFY(shown.startsWith(MessageText("BackupFailed") + u' ')); // a blank before the reason
        QCOMPARE(ok.Texts().at(0), shown);
        QCOMPARE(F->Window.FileModel()->rowCount(), 6);
        QCOMPARE(F->Window.GetCheckedCount(), 3);
        for (const char* name : {"one.txt", "two.bin", "three.dat"})
            QVERIFY(QFile::exists(Path("old/deep/", name)));
    }

    // Columns: the answer given to each failure box, whether its "do not show again" box is
    // ticked, how many boxes are expected, and how many files end up counted as failed.
    void failuresAreAskedAbout_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("dontShowAgain");
        QTest::addColumn<int>("notices");
        QTest::addColumn<int>("failed");
        // Yes goes on after every refusal, so all three changed files are asked about and all
        // three fail.
        QTest::newRow("Yes: go on") << int(mbYes) << false << 3 << 3;
        // No stops at the first refusal, so one box is shown and only that one file is counted as
        // failed.
        QTest::newRow("No: stop") << int(mbNo) << false << 1 << 1;
        // Ticking "do not show again" answers the first box and silences the rest, so one box is
        // shown but all three files fail.
        QTest::newRow("do not show again") << int(mbYes) << true << 1 << 3;
    }
    // With no backup, ChangeOldCopies makes every checked copy differ from what the scan saw, so
    // each one is refused with a FileChanged box.
    void failuresAreAskedAbout() {
        QFETCH(int, answer);
        QFETCH(bool, dontShowAgain);
        QFETCH(int, notices);
        QFETCH(int, failed);
        AppConfig.AutoBackup = false;
        KeepNewest();
        ChangeOldCopies();
        TBoxAnswerer answerer(TMsgDlgBtn(answer), dontShowAgain);
        QVERIFY(F->Delete());
        QCOMPARE(answerer.Count(), notices);
        QVERIFY(answerer.Texts().at(0).contains(MessageText("FileChanged")));
        QVERIFY(answerer.Texts().at(0).contains(MessageText("Continuedelete")));
        // The summary joins a zero success count and the failed count with a comma, for example
        // "…0…,…3…" in the Yes row.
        QCOMPARE(F->Control<TSkinLabel>("lblc")->text(),
                 FormatLangText(MessageText("delsucceed"), {0}) + u',' +
                     FormatLangText(MessageText("delfailed"), {failed}));
        // No "completed" under a tick when files are left.
        QCOMPARE(F->Control<TSkinLabel>("lblinfo")->text(), MessageText("delIncomplete"));
        QCOMPARE(F->Control<TImageAnimation>("aniScan")->State(), TAnimState::asFailed);
        // Nothing went: every row stays, still checked.
        QCOMPARE(F->Window.FileModel()->rowCount(), 6);
        QCOMPARE(F->Window.GetCheckedCount(), 3);
        QVERIFY(F->Control<TSkinButton>("btnDel")->isEnabled());
    }

    // Checking all six rows must raise only the AllDelete question. Checking both copies of one
    // group must raise a single question naming one group. Only a Yes to that question lets the
    // two files go.
    void questionsBeforeARun() {
        AppConfig.AutoBackup = false;
        TFileListModel& model = *F->Window.FileModel();
        for (int row = 0; row < 6; ++row)
            model.SetChecked(row, true);
        {
            TBoxAnswerer no(mbNo);
            QVERIFY(F->Delete());
            QCOMPARE(no.Texts(), QStringList{MessageText("AllDelete")});
        }
        QCOMPARE(model.rowCount(), 6);
        // Both copies of one group: one question naming one group.
        for (int row = 0; row < 6; ++row)
            model.SetChecked(row, model.ItemData(row).Group == model.ItemData(0).Group);
        {
            TBoxAnswerer no(mbNo);
            QVERIFY(F->Delete());
            QCOMPARE(no.Count(), 1);
            QVERIFY(no.Texts().at(0).contains(u'1'));
        }
        QCOMPARE(model.rowCount(), 6);
        TBoxAnswerer yes(mbYes);
        QVERIFY(F->Delete());
        QCOMPARE(yes.Count(), 1);
        // The two copies of that group were deleted, so 6 − 2 = 4 rows remain.
        QCOMPARE(model.rowCount(), 4);
    }

    // One question before every run names the files, their space and the way they go. Only
    // the way with no backup defaults to No, has no "do not show again" and is always asked.
    void runQuestionNamesFilesSpaceAndWay_data() {
        QTest::addColumn<bool>("recycle");
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("yesByDefault");
        QTest::newRow("trash") << true << true << "ConfirmTrash" << true;
        QTest::newRow("backup first") << false << true << "ConfirmBackup" << true;
        QTest::newRow("no backup") << false << false << "ConfirmForGood" << false;
    }
    void runQuestionNamesFilesSpaceAndWay() {
        QFETCH(bool, recycle);
        QFETCH(bool, backup);
        QFETCH(QString, key);
        QFETCH(bool, yesByDefault);
        AppConfig.RecycleDelete = recycle;
        AppConfig.AutoBackup = backup;
        KeepNewest();
        // The checked files are the three older copies: 7008 + 7008 + 9010 = 25026 bytes, passed
        // through FormatFileSize for the expected text.
        std::int64_t bytes = 0;
        for (const char* name : {"one.txt", "two.bin", "three.dat"})
            bytes += QFileInfo(Path("old/deep/", name)).size();
        // The pattern is filled in two stages: FormatLangText inserts the count 3, then
        // FillLangText inserts the size text and the backup path.
        QString expected = FormatLangText(MessageText(key.toLatin1().constData()), {3});
        expected = FillLangText(expected, {QString::fromStdString(FormatFileSize(bytes)),
                                           QString::fromStdString(AppConfig.backPath)});
        QString asked;
        // Both flags start opposite to the expected values, so if the question never opens the
        // comparisons below fail.
        bool defaultYes = !yesByDefault;
        bool checkBox = !yesByDefault;
        // Escape closes the box without a Yes, so the run is backed away from once the box's state
        // has been recorded.
        WhenRunQuestionOpens([&](TSkinMessageBox* Box) {
            asked = Box->Text();
            defaultYes = Box->Button(mbYes)->isDefault() && !Box->Button(mbNo)->isDefault();
            checkBox = Box->CheckBox() && !Box->CheckBox()->isHidden();
            QTest::keyClick(Box, Qt::Key_Escape);
        });
        // The button is clicked directly rather than through F->Delete, so that only the poll set
        // up above answers the box. The question's modal loop lets that poll's timers fire.
        QTest::mouseClick(F->Control<TSkinButton>("btnDel"), Qt::LeftButton);
        QCOMPARE(asked, expected);
        QCOMPARE(defaultYes, yesByDefault);
        QCOMPARE(checkBox, yesByDefault);
        // Backed away from: nothing ran.
        QCOMPARE(F->Window.FileModel()->rowCount(), 6);
        QCOMPARE(F->Window.GetCheckedCount(), 3);
        for (const char* name : {"one.txt", "two.bin", "three.dat"})
            QVERIFY(QFile::exists(Path("old/deep/", name)));
        QVERIFY(QDir(FBackups->path()).isEmpty());
    }

    // The first run has a backup and is answered Yes with "do not show again". That must clear
    // ShowDeleteNotice and save ShowDeleteNotice=0 to the configuration file.
    void doNotShowAgainIsRememberedButNeverForAPermanentRun() {
        AppConfig.RecycleDelete = false;
        AppConfig.AutoBackup = true;
        KeepNewest();
        TFileListModel& model = *F->Window.FileModel();
        QVERIFY(F->Delete(mbYes, true));
        // RunQuestions holds the run questions of the latest Delete call: its size is 1 here,
        // still 1 at the No-backup run below, and empty after the run with a backup.
        QCOMPARE(F->RunQuestions.size(), 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!AppConfig.ShowDeleteNotice);
        QFile saved(QString::fromStdString(AppConfig.ConfigFile));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("ShowDeleteNotice=0"));

        // Not asked again with a backup; asked, and No by default, with none.
        FTree->Write(QStringLiteral("again/one.txt"), ReadAll(Path("new/", "one.txt")));
        QVERIFY(F->Scan(FTree->Path()));
        model.SetChecked(F->RowOf(Path("again/", "one.txt")), true);
        AppConfig.AutoBackup = false;
        // Without a backup the question comes back despite the saved setting, and the No answer
        // leaves the file in place.
        QVERIFY(F->Delete(mbNo));
        QCOMPARE(F->RunQuestions.size(), 1);
        QVERIFY(QFile::exists(Path("again/", "one.txt")));
        AppConfig.AutoBackup = true;
        // With the backup back on, no question is asked, so the mbNo answer is never used and the
        // file goes.
        QVERIFY(F->Delete(mbNo));
        QVERIFY(F->RunQuestions.isEmpty());
        QVERIFY(!QFile::exists(Path("again/", "one.txt")));
    }

    // The hard-link run has its own question and its own end title.
    void hardLinkRunEndsWithItsOwnTitle() {
        KeepNewest();
        {
            TBoxAnswerer yes(mbYes);
            F->Window.ReplaceWithHardLinks();
            QVERIFY(QTest::qWaitFor([&] { return !F->Window.DeletionRunning(); }, 20000));
            QCOMPARE(yes.Count(), 1);
        }
        QCOMPARE(F->Control<TSkinLabel>("lblinfo")->text(), MessageText("LinksMade"));
        QCOMPARE(F->Control<TImageAnimation>("aniScan")->State(), TAnimState::asFinished);
        for (const char* name : {"one.txt", "two.bin", "three.dat"}) {
            struct stat replaced {};
            struct stat kept {};
            QCOMPARE(::stat(QFile::encodeName(Path("old/deep/", name)).constData(), &replaced), 0);
            QCOMPARE(::stat(QFile::encodeName(Path("new/", name)).constData(), &kept), 0);
            // Equal inode numbers show that each older path now names the same file as the kept
            // copy, which is what a hard link does.
            QCOMPARE(replaced.st_ino, kept.st_ino);
        }
    }

    // Sharing storage has its own question, No by default, naming what it really frees; on a
    // file system that cannot share, each file is refused with the reason and stays as it was.
    void shareRunWhereTheFileSystemCannotShareChangesNothing() {
        KeepNewest();
        const auto state = [](const QString& path) {
            struct stat st {};
            ::stat(QFile::encodeName(path).constData(), &st);
            // stat's result is not checked; st is zero-initialised, so a path that cannot be read
            // compares as (0, 0).
            return std::pair(st.st_ino, st.st_nlink);
        };
        const auto before = state(Path("old/deep/", "one.txt"));
        {
            // A No to the sharing question must end things before any run starts.
            TBoxAnswerer no(mbNo);
            F->Window.ShareStorage();
            QCOMPARE(no.Count(), 1);
            QVERIFY(!F->Window.DeletionRunning());
        }
        // Sharable tries a deduplication on the two copies of one.txt. If the file system accepts
        // it, the refusal path this test covers cannot happen, so the test is skipped.
        if (Sharable())
            QSKIP("this folder's file system can share storage");
        {
            TBoxAnswerer yes(mbYes);
            F->Window.ShareStorage();
            QVERIFY(QTest::qWaitFor([&] { return !F->Window.DeletionRunning(); }, 20000));
            QVERIFY(yes.Count() >= 2);
            // The first box is the sharing question; the size it names is FormatFileSize(0).
            QVERIFY(yes.Texts()[0].contains(QString::fromStdString(FormatFileSize(0))));
            // The second box is the first per-file refusal; it carries the file system's reason.
            QVERIFY2(yes.Texts()[1].contains(QStringLiteral("does not share storage")),
                     qPrintable(yes.Texts()[1]));
        }
        QCOMPARE(F->Control<TSkinLabel>("lblinfo")->text(), MessageText("ShareIncomplete"));
        // Comparing the inode and the link count before and after shows the refused file was
        // neither replaced nor linked.
        QCOMPARE(state(Path("old/deep/", "one.txt")), before);
        QCOMPARE(ReadAll(Path("old/deep/", "one.txt")), ReadAll(Path("new/", "one.txt")));
    }

    // Ticks hidden by the filter stay, are named in the totals, are left out of the run, and
    // show again when the filter is cleared.
    void filteredRunActsOnlyOnShownTicks() {
        AppConfig.AutoBackup = false;
        KeepNewest();
        auto* filter = F->Window.findChild<QLineEdit*>(QStringLiteral("edFilter"));
        auto* totals = F->Control<TSkinLabel>("lblTotals");
        QVERIFY(filter && totals);
        QTest::keyClicks(filter, QStringLiteral("one.txt"));
        QTest::keyClick(filter, Qt::Key_Return);
        TFileListModel& model = *F->Window.FileModel();
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(F->Window.GetCheckedCount(), 1);
        const QString size =
            QString::fromStdString(FormatFileSize(QFileInfo(Path("old/deep/", "one.txt")).size()));
        const QString hiddenNote =
            FillLangText(FormatLangText(GetLangText(QStringLiteral("Results"),
                                                    QStringLiteral("TotalsTickedHidden")),
                                        {3, 2}),
                         {size});
        // The note is built the way the totals line builds it: Results/TotalsTickedHidden with the
        // counts 3 and 2, then the size text filled in.
        QVERIFY2(totals->text().contains(hiddenNote), qPrintable(totals->text()));

        QVERIFY(F->Delete());
        // The run question counts only the one shown tick and its size, so the hidden ticks are
        // not part of the run.
        QCOMPARE(F->RunQuestions, QStringList{FillLangText(
                                      FormatLangText(MessageText("ConfirmForGood"), {1}), {size})});
        QVERIFY(!QFile::exists(Path("old/deep/", "one.txt")));
        for (const char* name : {"two.bin", "three.dat"})
            QVERIFY(QFile::exists(Path("old/deep/", name)));

        filter->clear();
        QTest::keyClick(filter, Qt::Key_Return);
        // Clearing the filter shows the other two groups, which still have their older copies
        // ticked.
        QCOMPARE(model.rowCount(), 4); // one.txt's group left with one file went
        QCOMPARE(F->Window.GetCheckedCount(), 2);
        for (const char* name : {"two.bin", "three.dat"})
            QVERIFY(model.IsChecked(F->RowOf(Path("old/deep/", name))));
        // With no hidden ticks left, the hidden note leaves the totals line.
        QVERIFY(!totals->text().contains(hiddenNote));
    }

    // Enter answers with the default button: for a question that destroys files it is No.
    void destructiveQuestionsDefaultToNo_data() {
        // true checks all six rows, which raises the AllDelete question. false checks both copies
        // of the first row's group, which raises the whole-group question.
        QTest::addColumn<bool>("everyRow");
        QTest::newRow("all files") << true;
        QTest::newRow("every copy of a group") << false;
    }
    void destructiveQuestionsDefaultToNo() {
        QFETCH(bool, everyRow);
        AppConfig.AutoBackup = false;
        TFileListModel& model = *F->Window.FileModel();
        for (int row = 0; row < 6; ++row)
            model.SetChecked(row, everyRow || model.ItemData(row).Group == model.ItemData(0).Group);
        bool noIsDefault = false;
        // No must be the default button, Yes must not be, and No must hold the focus proxy, so
        // Return lands on No. Nothing may then be deleted.
        WhenModalOpens<TSkinMessageBox>([&](TSkinMessageBox* Box) {
            noIsDefault = Box->Button(mbNo)->isDefault() && !Box->Button(mbYes)->isDefault() &&
                          Box->focusProxy() == Box->Button(mbNo);
            QTest::keyClick(Box, Qt::Key_Return);
        });
        QVERIFY(F->Delete());
        QVERIFY(noIsDefault);
        QCOMPARE(model.rowCount(), 6);
        for (const char* name : {"one.txt", "two.bin", "three.dat"})
            QVERIFY(QFile::exists(Path("old/deep/", name)) && QFile::exists(Path("new/", name)));
    }

    // Same name and size, other content: one question before the run, No by default.
    void nameModeAsksAboutDifferentContent() {
        AppConfig.AutoBackup = false;
        // Both files are 4 bytes with the same name but different bytes, so a comparison of name
        // and size pairs them.
        FTree->Write(QStringLiteral("names/a/report.txt"), "aaaa");
        FTree->Write(QStringLiteral("names/b/report.txt"), "bbbb");
        const QString kept = Path("names/a/", "report.txt");
        const QString other = Path("names/b/", "report.txt");
        AppConfig.CompareMode = 0;
        // includePath limits the new search to "names", which keeps the six test files out of this
        // run's results.
        AppConfig.includePath = {(FTree->Path() + QStringLiteral("/names")).toStdString()};
        F->Window.btnCanceDelClick();
        F->Window.StartSearch();
        // The search runs asynchronously; the result face appearing means the list is filled.
        QVERIFY(QTest::qWaitFor([&] { return F->Window.Face() == TfrmTRKMain::TFace::fcResult; },
                                20000));
        TFileListModel& model = *F->Window.FileModel();
        QCOMPARE(model.rowCount(), 2);
        model.SetChecked(F->RowOf(other), true);

        QString asked;
        WhenModalOpens<TSkinMessageBox>([&](TSkinMessageBox* Box) {
            asked = Box->Text();
            QTest::keyClick(Box, Qt::Key_Return);
        });
        QVERIFY(F->Delete());
        // Return picked the default, and the file survived, which shows that No is the default for
        // the ContentDiffers question. The question counts one file and names the checked path.
        QVERIFY(asked.startsWith(FormatLangText(MessageText("ContentDiffers"), {1})));
        QVERIFY(asked.contains(other));
        QVERIFY(QFile::exists(other));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(F->Window.GetCheckedCount(), 1);

        // A single Yes box answers the content question, the file goes, and the other file's bytes
        // stay "aaaa". Both rows leave the list because their group now has one file.
        TBoxAnswerer yes(mbYes);
        QVERIFY(F->Delete());
        QCOMPARE(yes.Count(), 1);
        QVERIFY(!QFile::exists(other));
        QCOMPARE(ReadAll(kept), QByteArray("aaaa"));
        QCOMPARE(model.rowCount(), 0);
    }

    // Similar pictures are no copies: a permanent run asks so first, No by default, and
    // only a Yes to that and to the run's own question deletes the smaller picture.
    void similarPicturesAreAskedAboutBeforeAPermanentRun() {
        AppConfig.AutoBackup = false;
        // The scene is 240×160 pixels of Wave. It is saved once as a lossless PNG and once as a
        // 120×80 JPEG at quality 80, so the two files differ in bytes, size and format but look
        // alike.
        QImage scene(240, 160, QImage::Format_RGB32);
        for (int y = 0; y < scene.height(); ++y)
            for (int x = 0; x < scene.width(); ++x)
                scene.setPixel(x, y, Wave(x / 240.0, y / 160.0));
        QDir().mkpath(FTree->Path() + QStringLiteral("/pics"));
        const QString large = Path("pics/", "large.png"), small = Path("pics/", "small.jpg");
        QVERIFY(scene.save(large));
        QVERIFY(scene.scaled(120, 80, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(small, "JPEG", 80));
        // A .jpg holding four header bytes and 300 filler bytes. The scan must leave it out and
        // name it as a damaged picture in lblc's tooltip.
        QFile broken(Path("pics/", "broken.jpg"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(300, 'x'));
        broken.close();
        AppConfig.CompareMode = 6; // similar pictures
        AppConfig.includePath = {(FTree->Path() + QStringLiteral("/pics")).toStdString()};
        F->Window.btnCanceDelClick();
        F->Window.StartSearch();
        QVERIFY(QTest::qWaitFor([&] { return F->Window.Face() == TfrmTRKMain::TFace::fcResult; },
                                20000));
        TFileListModel& model = *F->Window.FileModel();
        // Only the two real pictures form a row each; the broken file is not listed.
        QCOMPARE(model.rowCount(), 2);
        // The damaged file is named under the results, with its reason.
        const auto* outcome = F->Control<TSkinLabel>("lblc");
        QVERIFY2(outcome->text().endsWith(QStringLiteral("1 file left out")),
                 qPrintable(outcome->text()));
        QVERIFY2(outcome->toolTip().endsWith(QStringLiteral("broken.jpg: damaged picture")),
                 qPrintable(outcome->toolTip()));
        model.SetChecked(F->RowOf(small), true);

        QString asked;
        WhenModalOpens<TSkinMessageBox>([&](TSkinMessageBox* Box) {
            asked = Box->Text();
            QTest::keyClick(Box, Qt::Key_Return);
        });
        QVERIFY(F->Delete());
        // The first box is PicturesForGood for one file. Return picks its default and the small
        // picture stays.
        QCOMPARE(asked, FormatLangText(MessageText("PicturesForGood"), {1}));
        QVERIFY(QFile::exists(small));

        TBoxAnswerer yes(mbYes);
        // Two answerers: yes takes the pictures question and counts it as the only ordinary box,
        // while yesToTheRun takes the run's own question.
        TBoxAnswerer yesToTheRun(mbYes, false, TBoxAnswerer::RunQuestion);
        QVERIFY(F->Delete());
        QCOMPARE(yes.Count(), 1);
        QVERIFY(!QFile::exists(small));
        QVERIFY(QFile::exists(large));
    }

    // A link would hand the older copy the kept copy's permissions: asked about, No by
    // default, and then that file stays as it is while the others become links.
    void linkThatChangesPermissionsIsAskedAbout() {
        KeepNewest();
        const QString older = Path("old/deep/", "one.txt");
        // Narrowing the older copy to owner read and write makes its permissions differ from the
        // kept copy's, so a link would change them.
        QVERIFY(QFile::setPermissions(older, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QStringList texts;
        QPointer<TSkinMessageBox> last;
        QTimer poll;
        // A 10 ms poll answers each new modal box once; last is a QPointer, so a box still closing
        // is not answered twice and a deleted one reads as null.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<TSkinMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == last)
                return;
            last = box;
            texts << box->Text();
            // Yes to the run itself; the default button to everything after it.
            if (texts.size() == 1)
                QTest::mouseClick(box->Button(mbYes), Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        poll.start(10);
        F->Window.ReplaceWithHardLinks();
        QVERIFY(QTest::qWaitFor([&] { return !F->Window.DeletionRunning(); }, 20000));
        QVERIFY(texts.size() >= 2);
        // The second box is the permission question for that file, ending with LinkAnyway.
        QVERIFY(texts[1].contains(older));
        QVERIFY(texts[1].contains(MessageText("LinkAnyway", "Replace it with a link anyway?")));
        const auto inode = [](const QString& path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
        };
        // Return chose the default, No, so the older one.txt keeps its own inode and bytes while
        // the other two older copies become links.
        QVERIFY(inode(older) != inode(Path("new/", "one.txt")));
        QCOMPARE(ReadAll(older), ReadAll(Path("new/", "one.txt")));
        for (const char* name : {"two.bin", "three.dat"})
            QCOMPARE(inode(Path("old/deep/", name)), inode(Path("new/", name)));
    }

    // The changed copies make the worker stop and ask about the first file. Closing at that point
    // must be refused while the worker waits, and the window must close once the run ends.
    void closingDuringARunStopsItAndClosesAtItsEnd() {
        AppConfig.AutoBackup = false;
        KeepNewest();
        ChangeOldCopies();
        int boxes = 0;
        // closed starts true, so if the box never opens the check that the close was refused
        // fails.
        bool closed = true;
        TBoxAnswerer run(mbYes, false, TBoxAnswerer::RunQuestion);
        WhenModalOpens<TSkinMessageBox>([&](TSkinMessageBox* Box) {
            ++boxes;
            closed = F->Window.close();
            QTest::mouseClick(Box->Button(mbYes), Qt::LeftButton);
        });
        QTest::mouseClick(F->Control<TSkinButton>("btnDel"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!F->Window.DeletionRunning(), 20000);
        QVERIFY(!closed); // the window stayed while the worker waited on it
        // Only one failure box appears, whereas failuresAreAskedAbout shows three after Yes
        // answers: the close request stopped the run after the first file.
        QCOMPARE(boxes, 1);
        QTRY_VERIFY(!F->Window.isVisible());
    }

    // The changed copies keep the worker busy with a failure question when the fixture is
    // destroyed. The run must end without a box, and the test must not hang.
    void destroyingTheWindowDuringARunEndsItWithoutAsking() {
        AppConfig.AutoBackup = false;
        KeepNewest();
        ChangeOldCopies();
        TBoxAnswerer run(mbYes, false, TBoxAnswerer::RunQuestion);
        QTest::mouseClick(F->Control<TSkinButton>("btnDel"), Qt::LeftButton);
        QVERIFY(F->Window.DeletionRunning());
        F.reset(); // would hang on a question or on the worker waiting for the window
        // Changed copies are refused, as failuresAreAskedAbout shows, so all three older files
        // must still exist.
        for (const char* name : {"one.txt", "two.bin", "three.dat"})
            QVERIFY(QFile::exists(Path("old/deep/", name)));
    }

    void logFailureShowsOnceInTheStatusLine() {
        AppConfig.AutoBackup = false;
        const QString logFolder = QString::fromStdString(AppConfig.LogPath);
        // The log folder is removed and a plain file is renamed onto its path without the trailing
        // slash. Writing the deletion log then fails while the deletion itself can still proceed.
        QVERIFY(QDir(logFolder).removeRecursively());
        FTree->Write(QStringLiteral("blocker"), "x");
        QVERIFY(QFile::rename(FTree->Path() + QStringLiteral("/blocker"), logFolder.chopped(1)));
        KeepNewest();
        QVERIFY(F->Delete());
        const QString status = F->Control<TSkinLabel>("lblinfo")->text();
        // The folder is put back before the checks, so a failing check cannot leave the blocker
        // file behind for later tests.
        QDir().remove(logFolder.chopped(1));
        QDir().mkpath(logFolder);
        QVERIFY2(status.startsWith(
                     MessageText("LogWriteFailed", "The deletion log could not be written:")),
                 qPrintable(status));
        QCOMPARE(F->Window.FileModel()->rowCount(), 0); // the deletion itself went on
    }

    void failedRestoreNamesTheArchiveAndKeepsIt() {
        // A file at this path is picked up as an archive, as the list count of 1 shows. Its
        // content is not a zip, so the restore must fail.
        const QString archive = FBackups->path() + QStringLiteral("/TRK45000.50000000.bak");
        {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a zip archive");
        }
        TfrmBackup backup(&F->Window, F->Window.WaitNotice());
        backup.show();
        QTreeWidget* list = backup.FileList();
        QCOMPARE(list->topLevelItemCount(), 1);
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        TBoxAnswerer ok(mbOK);
        auto* restore = backup.findChild<TSkinButton*>(QStringLiteral("btnRestore"));
        QTest::mouseClick(restore, Qt::LeftButton);
        // Until the worker's end has been handled: no second restore, no removal.
        QVERIFY(backup.Restoring());
        QVERIFY(!restore->isEnabled());
        QTest::mouseClick(backup.findChild<TSkinButton*>(QStringLiteral("btnDelete")),
                          Qt::LeftButton);
        QCOMPARE(list->topLevelItemCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!backup.Restoring(), 20000);
        // The failure box arrives after Restoring() turns false and names the archive; both the
        // file and its list entry remain.
        QTRY_COMPARE(ok.Count(), 1);
        QVERIFY(ok.Texts().at(0).contains(archive));
        QVERIFY(QFile::exists(archive));
        QCOMPARE(list->topLevelItemCount(), 1);
    }

    // ppmRestoreFileClick opens the backup manager as a modal; rejecting it lets the call return
    // so that opened can be checked.
    void shortcutOpensTheBackupManager() {
        bool opened = false;
        WhenModalOpens<TfrmBackup>([&](TfrmBackup* Backup) {
            opened = true;
            Backup->reject();
        });
        F->Window.ppmRestoreFileClick();
        QVERIFY(opened);
    }

private:
    /// Runs Step on the question before the run once it is open.
    static void WhenRunQuestionOpens(std::function<void(TSkinMessageBox*)> Step) {
        // The shared function captures its own shared_ptr, so every copy that QTimer::singleShot
        // schedules can schedule the next one. It rechecks every 10 ms until a modal box with
        // RunQuestionName is active, then calls Step once and stops.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [Step, poll] {
            auto* box = qobject_cast<TSkinMessageBox*>(QApplication::activeModalWidget());
            if (box && box->objectName() == RunQuestionName)
                Step(box);
            else
                QTimer::singleShot(10, *poll);
        };
        QTimer::singleShot(0, *poll);
    }
    // Whether the tree's file system lets files share storage at all.
    bool Sharable() const {
        // Both copies of one.txt are opened read-only. DedupeRange on them must report Error 0 for
        // the file system to count as able to share.
        const TUniqueFd a(
            ::open(QFile::encodeName(Path("new/", "one.txt")).constData(), O_RDONLY | O_CLOEXEC));
        const TUniqueFd b(::open(QFile::encodeName(Path("old/deep/", "one.txt")).constData(),
                                 O_RDONLY | O_CLOEXEC));
        return a.Valid() && b.Valid() && platform::DedupeRange(a.Get(), b.Get(), 0).Error == 0;
    }

    QString Path(const char* Folder, const char* Name) const {
        // Folder must end with '/'. For example, Path("old/deep/", "one.txt") gives
        // <tree>/old/deep/one.txt.
        return FTree->Path() + u'/' + QLatin1String(Folder) + QLatin1String(Name);
    }
    void KeepNewest() {
        // Opens the keep-one menu, triggers its entry tagged 4 and hides the menu. The check that
        // follows expects one tick per group, three in all.
        QTest::mouseClick(F->Control<TSkinButton>("btnKeepOne"), Qt::LeftButton);
        F->Window.Pane()->KeepOneMenu()->EntryByTag(4)->trigger();
        F->Window.Pane()->KeepOneMenu()->hide();
        QCOMPARE(F->Window.GetCheckedCount(), 3);
    }
    /// The checked copies change after the scan, so none of them may go.
    void ChangeOldCopies() {
        // Appending "changed" grows each older copy by 7 bytes after the scan, for example from
        // 7008 to 7015 for one.txt, so the run finds them changed.
        for (const char* name : {"one.txt", "two.bin", "three.dat"}) {
            QFile file(Path("old/deep/", name));
            QVERIFY(file.open(QIODevice::Append));
            file.write("changed");
        }
    }

    // Temporary folder holding the "new" and "old/deep" copies and any files a test adds.
    std::unique_ptr<TTempTree> FTree;
    // Temporary folder used as the backup path; tests check it is empty or list its archives.
    std::unique_ptr<QTemporaryDir> FBackups;
    // The main window fixture; it is reset in cleanup before the folders it scanned.
    std::unique_ptr<TWindowFixture> F;
};

TARNWICK_GUI_TEST_MAIN(TDeletionTest)
#include "MainWindowDeletionTest.moc"
