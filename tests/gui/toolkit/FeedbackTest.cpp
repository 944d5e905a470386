// SPDX-License-Identifier: GPL-3.0-or-later
// What the windows tell the user: counted words, scan progress, a stopped scan, a missing
// location, a desktop without a handler, and where the stock dialogs open.
#include "DeleteTestSupport.h"
#include "WindowTests.h"
#include "config/LangFormat.h"
#include "config/TextFormat.h"
#include "gui/backup/frmBackup.h"
#include "gui/mainwindow/ResultsBar.h"
#include "gui/mainwindow/ScanProgress.h"
#include "gui/mainwindow/ShellActions.h"
#include "gui/toolkit/DesktopOpener.h"
#include "gui/toolkit/ImageAnimation.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinProgressBar.h"
#include "gui/toolkit/StockDialog.h"

#include <QFileDialog>
#include <QScreen>

namespace {

using TFace = TfrmTRKMain::TFace;

// Looks up a progress text by key in the current language, exactly as the window does.
QString Progress(const char* Key) {
    return MessageText(Key);
}

// Formats a size with the same function the progress line uses, so the expected texts match its
// units and rounding.
QString Size(std::int64_t Bytes) {
    return QString::fromStdString(FormatFileSize(Bytes));
}

// Builds one progress item. The inner message holds the phase, the value, an empty path and the
// bytes. Count and Bytes then give the folded totals. With Count left at 1, it stands for a single
// message.
TSearchProgressItem Item(TSearchPhase Phase, std::int64_t Value, std::int64_t Count = 1,
                         std::int64_t Bytes = 0) {
    return {{Phase, Value, {}, Bytes}, Count, Bytes};
}

// Records what was handed to the desktop and answers Opened.
struct TStubOpener {
    // Replaces the desktop opener for as long as this object lives. Each URI is recorded and Done
    // is answered at once with Opened. The lambda captures this, so the object must stay where it
    // is while an action can reach the opener.
    explicit TStubOpener(bool Opened) {
        SetDesktopOpener(
            [this, Opened](const QString& Uri, QObject*, std::function<void(bool)> Done) {
                Uris << Uri;
                Done(Opened);
            });
    }
    // An empty function puts back the default opener, so later tests reach the desktop again.
    ~TStubOpener() { SetDesktopOpener({}); }
    QStringList Uris;
};

} // namespace

class TFeedbackTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, so that a row that switched language does not leave the next
    // one in it.
    void cleanup() { SetLanguage("English"); }

    void outcomeLineCountsInEachLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("expected");
        // The rows follow each language's plural rules. English has one form for 1 and another for
        // everything else. French uses the singular for 0. Russian picks the "one" form for 21,
        // "few" for 3 and "many" for 11. Japanese has a single form.
        QTest::newRow("English singular")
            << "English" << 1 << 1 << 1 << "Found 1 group of duplicates with 1 file in 1 second.";
        QTest::newRow("English plural")
            << "English" << 2 << 0 << 12
            << "Found 2 groups of duplicates with 0 files in 12 seconds.";
        QTest::newRow("French zero is singular")
            << "French" << 0 << 1 << 0
            << "Résultat : 0 groupe de doublons, 1 fichier, en 0 seconde.";
        QTest::newRow("Russian one few many")
            << "Russian" << 21 << 3 << 11
            << "Найдено: 21 группа дубликатов, 3 файла; время: 11 секунд.";
        QTest::newRow("Japanese one form")
            << "Japanese" << 1 << 2 << 3
            << "重複グループ 1 個（ファイル 2 個）を3 秒で検出しました。";
    }
    void outcomeLineCountsInEachLanguage() {
        QFETCH(QString, language);
        QFETCH(int, groups);
        QFETCH(int, files);
        QFETCH(int, seconds);
        QFETCH(QString, expected);
        SetLanguage(language.toStdString());
        QCOMPARE(ScanOutcomeText(groups, files, seconds), expected);
    }

    // The results bar's totals count in the same forms as the outcome line.
    void totalsLineCountsInEachLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("counts");
        QTest::newRow("English singular")
            << "English" << 1 << 1 << "1 group of duplicates, 1 file, ";
        QTest::newRow("English plural")
            << "English" << 3 << 7 << "3 groups of duplicates, 7 files, ";
        // In Russian, 2 and 22 both take the "few" form.
        QTest::newRow("Russian few") << "Russian" << 2 << 22 << "2 группы дубликатов, 22 файла, ";
    }
    void totalsLineCountsInEachLanguage() {
        QFETCH(QString, language);
        QFETCH(int, groups);
        QFETCH(int, files);
        QFETCH(QString, counts);
        SetLanguage(language.toStdString());
        TResultTotals totals;
        totals.Groups = groups;
        totals.Files = files;
        // Only the start is compared, because the totals line goes on after the counts.
        QVERIFY2(TotalsText(totals).startsWith(counts), qPrintable(TotalsText(totals)));
    }

    // Under the mode box one line says what the chosen mode reads, in the current language,
    // and it goes with the box when a scan starts.
    void modeLineSaysWhatTheModeReads() {
        TWindowFixture f;
        auto* box = f.Control<TSkinComboBox>("cbbMode");
        auto* line = f.Control<TSkinLabel>("lblModeHint");
        QVERIFY(box && line);
        QStringList seen;
        // Every mode must have a hint of its own. The hint is read right after setCurrentIndex, so
        // the label must update at once. seen[0] holds mode 0's English hint.
        for (int mode = 0; mode < box->count(); ++mode) {
            box->setCurrentIndex(mode);
            QVERIFY(!line->text().isEmpty());
            QVERIFY(!seen.contains(line->text()));
            seen << line->text();
        }
        QVERIFY(seen[0].contains(QStringLiteral("not read"))); // same name and size
        box->setCurrentIndex(0);
        // SwitchLanguage retranslates the live window, and the hint must follow it both into
        // Russian and back into English.
        SwitchLanguage("Russian");
        QCOMPARE(line->text(),
                 GetLangText(QStringLiteral("Message"), QStringLiteral("mdFileNameHint")));
        QVERIFY(line->text() != seen[0]);
        SwitchLanguage("English");
        QCOMPARE(line->text(), seen[0]);
        QVERIFY(line->isVisible());
        // The hint hides together with the mode box while scanning and comes back in the idle
        // state.
        f.Window.ShowScanningState();
        QVERIFY(!line->isVisible());
        f.Window.ShowIdleState();
        QVERIFY(line->isVisible());
    }

    // A scan the user stopped may lack duplicates: it must not show the "completed" picture.
    void stoppedScanShowsNoCompletedPicture_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("status");
        QTest::newRow("completed")
            << false << int(TAnimState::asFinished) << MessageText("scancompleted");
        QTest::newRow("stopped") << true << int(TAnimState::asStopped) << MessageText("scancancel");
    }
    void stoppedScanShowsNoCompletedPicture() {
        QFETCH(bool, cancel);
        QFETCH(int, state);
        QFETCH(QString, status);
        TWindowFixture f;
        // sendPostedEvents delivers each posted message right away, so the window's state can be
        // checked on the next line.
        auto post = [&](TSearchPhase Phase) {
            f.Relay.PostSearchProgress({Phase, 0, {}});
            QCoreApplication::sendPostedEvents(&f.Window);
        };
        post(spStart);
        post(spBeginCountFiles);
        // The cancel click lands after counting has begun, as a user stopping a running scan
        // would.
        if (cancel)
            f.Control<TSkinButton>("btnCancel")->click();
        post(spBeginCountResult);
        post(spEndCountResult);
        post(spFinish);
        QCOMPARE(f.Window.Face(), TFace::fcResult);
        auto* picture = f.Control<TImageAnimation>("aniScan");
        QCOMPARE(int(picture->State()), state);
        QCOMPARE(f.Control<TSkinLabel>("lblinfo")->text(), status);
        QCOMPARE(picture->accessibleName(), status);
        // The stopped picture is the idle one, not the finished one with its tick.
        const TImgData& skin = TImgData::Instance();
        const QSize side(64, 64);
        const QImage shown = skin.ScanFrame(picture->State(), 0, side, 1).toImage();
        QCOMPARE(shown == skin.ScanFrame(TAnimState::asFinished, 0, side, 1).toImage(), !cancel);
        QCOMPARE(shown == skin.ScanFrame(TAnimState::asIdle, 0, side, 1).toImage(), cancel);
    }

    // A location that is gone is named before the scan instead of ending in "0 groups"; the
    // scan goes on with the locations that exist and does not start without any.
    void missingLocationIsNamed_data() {
        QTest::addColumn<bool>("withExisting");
        QTest::newRow("only missing") << false;
        QTest::newRow("missing and existing") << true;
    }
    void missingLocationIsNamed() {
        QFETCH(bool, withExisting);
        TTempTree tree;
        tree.Write(QStringLiteral("a/one.txt"), "same");
        tree.Write(QStringLiteral("b/one.txt"), "same");
        const QString gone = tree.Path() + QStringLiteral("/gone");
        // One location does not exist and one is a file rather than a folder, and both must be
        // named. CompareMode is set before the locations.
        const QString file = tree.Path() + QStringLiteral("/a/one.txt"); // not a folder
        TWindowFixture f;
        AppConfig.CompareMode = 2;
        AppConfig.includePath = {gone.toStdString(), file.toStdString()};
        if (withExisting)
            AppConfig.includePath.push_back(tree.Path().toStdString());
        {
            // The answerer presses OK on each message box and keeps its text. Exactly one box must
            // list every bad location together.
            TBoxAnswerer ok(mbOK);
            f.Window.StartSearch();
            QCOMPARE(ok.Count(), 1);
            const QString text = ok.Texts().at(0);
            QVERIFY(text.startsWith(MessageText("LocationMissing")));
            QVERIFY(text.contains(gone));
            QVERIFY(text.contains(file));
            // The existing tree root must not appear among the named locations, neither on a line
            // of its own nor as the last line.
            QVERIFY(!text.contains(tree.Path() + u'\n') && !text.endsWith(tree.Path()));
        }
        // With no usable location left, the scan must not start: the window stays idle, and there
        // is no worker and no result.
        if (!withExisting) {
            QCOMPARE(f.Window.Face(), TFace::fcIdle);
            QVERIFY(!f.Holder.IsRunning());
            QVERIFY(!f.Holder.DuplicateResult());
            return;
        }
        // The scan goes on with the tree alone, and its two identical files make the two rows.
        QVERIFY(QTest::qWaitFor([&] { return f.Window.Face() == TFace::fcResult; }, 20000));
        QCOMPARE(f.Window.FileModel()->rowCount(), 2);
    }

    // Open, Show in folder and the backup manager's Open say so when the desktop has
    // nothing that handles the file; they stay quiet when it has.
    void desktopWithoutHandlerIsReported_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("uriEnd");
        // Each action is tried with the desktop answering both ways. The message is expected only
        // when it refuses. Open hands over the file itself, with its 0xFF byte percent-encoded.
        // Show in folder hands over the parent folder, and the backup manager hands over its
        // backup folder.
        for (bool opened : {false, true}) {
            const char* suffix = opened ? " handled" : " unhandled";
            QTest::newRow(qPrintable(QStringLiteral("open") + QLatin1String(suffix)))
                << "open" << opened << (opened ? QString() : MessageText("OpenNoHandler"))
                << "/a/f%FF.txt";
            QTest::newRow(qPrintable(QStringLiteral("show in folder") + QLatin1String(suffix)))
                << "folder" << opened << (opened ? QString() : MessageText("FolderNoHandler"))
                << "/a";
            QTest::newRow(qPrintable(QStringLiteral("backup open") + QLatin1String(suffix)))
                << "backup" << opened << (opened ? QString() : MessageText("FolderNoHandler"))
                << "/backups";
        }
    }
    void desktopWithoutHandlerIsReported() {
        QFETCH(QString, action);
        QFETCH(bool, opened);
        QFETCH(QString, message);
        QFETCH(QString, uriEnd);
        TTempTree tree;
        tree.Write(QStringLiteral("backups/.keep"), "");
        // A shown owner gives the message box a window to belong to.
        QWidget owner;
        owner.show();
        TStubOpener opener(opened);
        TBoxAnswerer ok(mbOK);
        // A name that is not UTF-8 reaches the desktop byte for byte.
        const QByteArray file = QFile::encodeName(tree.Path()) + "/a/f\xFF.txt";
        if (action == QLatin1String("open")) {
            OpenWithDefaultProgram(file, &owner);
        } else if (action == QLatin1String("folder")) {
            ShowInFolder(file, &owner);
        } else {
            AppConfig.backPath = (tree.Path() + QStringLiteral("/backups")).toStdString();
            TfrmBackup backup(&owner);
            backup.findChild<TSkinButton*>(QStringLiteral("btnOpen"))->click();
        }
        // QTRY_COMPARE waits, because the actions may reach the opener from the event loop rather
        // than directly.
        QTRY_COMPARE(int(opener.Uris.size()), 1);
        QVERIFY2(opener.Uris.at(0).endsWith(uriEnd), qPrintable(opener.Uris.at(0)));
        QVERIFY(opener.Uris.at(0).startsWith(QStringLiteral("file://")));
        QCOMPARE(ok.Count(), opened ? 0 : 1);
        if (!opened)
            QCOMPARE(ok.Texts().at(0), message);
    }

    // Text is empty before the first count arrives. The second argument of Take is the time in
    // milliseconds.
    void walkingCountsFoldersAndFiles() {
        TScanProgress progress;
        progress.Reset(true);
        QVERIFY(progress.Text(0).isEmpty()); // "getting ready" until the first count
        // The first item counts one folder. The folded run of three more brings the count to 4.
        // The file count is the newest value, 25, not the sum 35.
        progress.Take(Item(spCountFiles, 10), 5);
        // A folded run of three folders, the newest file count.
        progress.Take(Item(spCountFiles, 25, 3), 9);
        QCOMPARE(progress.Folders(), qint64(4));
        QCOMPARE(progress.FilesFound(), qint64(25));
        QVERIFY(!progress.Comparing());
        QCOMPARE(progress.Text(10), FillLangText(Progress("ProgressWalk"),
                                                 {QStringLiteral("4"), QStringLiteral("25")}));
    }

    // Files and bytes of the total, then the speed and time left once a second has passed;
    // the quick check reads part of each file, so its pace is counted in files.
    void comparingCountsFilesBytesSpeedAndTimeLeft_data() {
        QTest::addColumn<bool>("wholeContent");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<int>("barMaximum");
        QTest::addColumn<int>("barValue");
        // The fixed counts are 2 of 4 files done and 1 MB of 3 MB. At 900 ms only these two parts
        // show. At 2000 ms, 1 MB done gives a speed of 0.5 MB/s, and the 2 MB left take 4 s, shown
        // as 0:04. The quick check counts files instead, at 1 per second, so the 2 files left take
        // 0:02.
        constexpr qint64 MB = 1048576;
        const QString files =
            FillLangText(Progress("ProgressFiles"), {QStringLiteral("2"), QStringLiteral("4")});
        const QString data = FillLangText(Progress("ProgressData"), {Size(1 * MB), Size(3 * MB)});
        QTest::newRow("whole, settling")
            << true << qint64(900) << QStringList{files, data} << 1000 << 333;
        QTest::newRow("whole, measured")
            << true << qint64(2000)
            << QStringList{files, data, FillLangText(Progress("ProgressSpeed"), {Size(MB / 2)}),
                           FillLangText(Progress("ProgressLeft"), {QStringLiteral("0:04")})}
            << 1000 << 333;
        QTest::newRow("quick, measured")
            << false << qint64(2000)
            << QStringList{files, FillLangText(Progress("ProgressLeft"), {QStringLiteral("0:02")})}
            << 4 << 2;
    }
    void comparingCountsFilesBytesSpeedAndTimeLeft() {
        QFETCH(bool, wholeContent);
        QFETCH(qint64, nowMs);
        QFETCH(QStringList, parts);
        QFETCH(int, barMaximum);
        QFETCH(int, barValue);
        constexpr qint64 MB = 1048576;
        TScanProgress progress;
        progress.Reset(wholeContent);
        // Walking finds 9 files. Counting then ends with 4 candidates of 3 MB in all, and hashing
        // begins, all at time 0. One folded item of 2 files and 1 MB follows at 100 ms.
        progress.Take(Item(spCountFiles, 9), 0);
        progress.Take(Item(spEndCountFiles, 4, 1, 3 * MB), 0);
        progress.Take(Item(spBeginHash, 4), 0);
        QVERIFY(progress.Comparing());
        progress.Take(Item(spHashFile, 0, 2, MB), 100);
        QCOMPARE(progress.FilesDone(), qint64(2));
        QCOMPARE(progress.BytesDone(), MB);
        // The parts are joined by a middle dot with a space on each side.
        QCOMPARE(progress.Text(nowMs), parts.join(QStringLiteral(" \u00B7 ")));
        QCOMPARE(progress.BarMaximum(), barMaximum);
        QCOMPARE(progress.BarValue(), barValue);
        // The end of hashing ends the comparing phase.
        progress.Take(Item(spEndHash, 0), 3000);
        QVERIFY(!progress.Comparing());
    }

    void durationsReadAsClockTimes_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Under an hour a duration reads m:ss, and from an hour on h:mm:ss. For example, 37325 s
        // is 10 h 22 min 5 s. A negative duration shows as 0:00.
        QTest::newRow("zero") << qint64(0) << "0:00";
        QTest::newRow("seconds") << qint64(59) << "0:59";
        QTest::newRow("minutes") << qint64(61) << "1:01";
        QTest::newRow("hour") << qint64(3600) << "1:00:00";
        QTest::newRow("hours") << qint64(37325) << "10:22:05";
        QTest::newRow("negative") << qint64(-5) << "0:00";
    }
    void durationsReadAsClockTimes() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(TScanProgress::DurationText(seconds), text);
    }

    // The relay folds a run of file messages into one item that still carries their bytes.
    void relayKeepsTheBytesOfFoldedFiles() {
        // All three messages are posted before the target handles any event, so they fold into one
        // item of count 3 that keeps all 60 bytes.
        TSearchProgressRelay relay;
        QObject target;
        relay.Attach(&target);
        for (std::int64_t bytes : {10, 20, 30})
            relay.PostSearchProgress({spHashFile, 0, "/f", bytes});
        const std::vector<TSearchProgressItem> items = relay.TakePending();
        QCOMPARE(items.size(), std::size_t(1));
        QCOMPARE(items[0].Count, std::int64_t(3));
        QCOMPARE(items[0].Bytes, std::int64_t(60));
        // Detaching and removing the posted events keeps the relay's events from outliving the
        // target on the stack.
        relay.Detach();
        QCoreApplication::removePostedEvents(&target);
    }

    // The window shows the counts under a busy bar while walking and a filling bar while
    // comparing.
    void windowShowsTheCountsUnderTheBar() {
        TWindowFixture f;
        auto post = [&](TSearchMessage Message) {
            f.Relay.PostSearchProgress(std::move(Message));
            QCoreApplication::sendPostedEvents(&f.Window);
        };
        auto* line = f.Control<TSkinLabel>("lblProgress");
        auto* bar = f.Control<TSkinProgressBar>("g1");
        post({spStart, 0, {}});
        // Two count messages while walking mean two folders, and the file count is the newest
        // value, 7. The bar stays busy because there is no total yet.
        post({spBeginCountFiles, 0, {}});
        post({spCountFiles, 3, {}});
        post({spCountFiles, 7, {}});
        QVERIFY(line->isVisible());
        QTRY_COMPARE(line->text(), FillLangText(Progress("ProgressWalk"),
                                                {QStringLiteral("2"), QStringLiteral("7")}));
        QVERIFY(bar->Waiting());
        // Counting ends with 2 files and 300 bytes. Once a single hashed file arrives, the bar
        // stops waiting and fills to half, one of the two files. QTRY waits because the line and
        // the bar may update after the events are handled.
        post({spEndCountFiles, 2, {}, 300});
        post({spBeginHash, 2, {}});
        post({spHashFile, 0, "/x", 100});
        QTRY_VERIFY(!bar->Waiting());
        QVERIFY(line->text().startsWith(
            FillLangText(Progress("ProgressFiles"), {QStringLiteral("1"), QStringLiteral("2")})));
        QCOMPARE(bar->value() * 2, bar->maximum());
        post({spEndHash, 0, {}});
        post({spBeginCountResult, 0, {}});
        post({spEndCountResult, 0, {}});
        post({spFinish, 0, {}});
        // The progress line hides once the scan finishes.
        QVERIFY(!line->isVisible());
    }

    // The CSV list is offered in Documents under a dated name.
    void csvSaveStartsInDocumentsWithADatedName() {
        QCOMPARE(CsvFileName(QDate(2026, 12, 13)), QStringLiteral("tarnwick-2026-12-13.csv"));
        const QString documents = QDir::homePath() + QStringLiteral("/Documents");
        // The Documents folder is created so the dialog has a place to start. The dialog is
        // rejected from inside the modal hook, so ExportToCsv returns without writing a file.
        QVERIFY(QDir().mkpath(documents));
        TTempTree tree;
        tree.Write(QStringLiteral("a/one.txt"), "same");
        tree.Write(QStringLiteral("b/one.txt"), "same");
        TWindowFixture f;
        QVERIFY(f.Scan(tree.Path()));
        QString folder;
        QString name;
        WhenModalOpens<QFileDialog>([&](QFileDialog* Dialog) {
            folder = Dialog->directory().absolutePath();
            name = Dialog->selectedFiles().value(0);
            Dialog->reject();
        });
        f.Window.ExportToCsv();
        QCOMPARE(folder, documents);
        // The suggested name uses today's date.
        QCOMPARE(QFileInfo(name).fileName(), CsvFileName(QDate::currentDate()));
    }

    // A stock dialog opens centred on its window, and inside the screen.
    void stockDialogsOpenCentredOnTheirWindow() {
        QWidget owner;
        owner.setGeometry(60, 40, 600, 480);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QDialog dialog(&owner);
        dialog.setFixedSize(300, 200);
        PrepareStockDialog(&dialog, &owner);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A 300×200 dialog over a 600×480 window at 60,40 must share its centre, within 2 pixels
        // in all.
        const QPoint offset = dialog.frameGeometry().center() - owner.frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        dialog.hide();
        // A window mostly off the screen: the dialog stays on it.
        owner.move(-500, -400);
        dialog.show();
        const QRect screen = owner.screen()->availableGeometry();
        QVERIFY(screen.contains(dialog.frameGeometry()));
    }
};

// Runs this class's slots with QTest and returns their result.
int RunFeedbackTests(int argc, char* argv[]) {
    TFeedbackTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FeedbackTest.moc"
