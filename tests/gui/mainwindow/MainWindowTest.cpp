// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the offscreen platform: the three faces, the worker's messages, cancel,
// the empty-location error, the banded and bracketed list, the delete button and the texts.
#include "ElapsedSeconds.h"
#include "GuiTestSupport.h"
#include "config/AppConfig.h"
#include "config/LangFormat.h"
#include "config/LangText.h"
#include "engine/SearchHolper.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/ResultsDelegate.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/mainwindow/SearchProgressRelay.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/toolkit/ImageAnimation.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinComboBox.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinMessageBox.h"
#include "gui/toolkit/SkinProgressBar.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStringEncoder>
#include <QTimer>
#include <functional>
#include <memory>

using TFace = TfrmTRKMain::TFace;

namespace {

QString Message(const char* Key, const char* Default = "") {
    return GetLangText(QStringLiteral("Message"), QLatin1String(Key), QLatin1String(Default));
}

// Same lookup in the Translation section, whose keys name a form, a control and a property, such
// as frmTRKMain.btnScan.Hint.
QString Translation(const char* Key) {
    return GetLangText(QStringLiteral("Translation"), QLatin1String(Key));
}

/// Runs Step on the message box as soon as it is open (its exec() blocks the caller).
void WhenBoxOpens(std::function<void(TSkinMessageBox*)> Step) {
    // Looks Key up in the language's Message section, so the tests compare against whatever the
    // current language file says rather than fixed English; Default is passed on for keys such as
    // scancompleted and scancancel, whose text may be absent.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [Step, poll] {
        // activeModalWidget is only the box once exec() has entered its loop, so until then the
        // check repeats every 10 ms. Step runs inside that nested loop, and clicking OK there is
        // what lets the blocking call in the test return.
        if (auto* box = qobject_cast<TSkinMessageBox*>(QApplication::activeModalWidget()))
            Step(box);
        else
            QTimer::singleShot(10, *poll);
    };
    // The first check is queued with zero delay, so it runs as soon as the caller's blocking click
    // spins the event loop.
    QTimer::singleShot(0, *poll);
}

// A colour counts as black when its channels sum below 60. For example (20, 20, 19) sums to 59 and
// counts as black, while (30, 30, 30) sums to 90 and does not, which tolerates slightly soft
// bracket pixels.
bool IsBlack(const QColor& Colour) {
    return Colour.red() + Colour.green() + Colour.blue() < 60;
}

/// A window with its own engine holder and relay; the relay outlives the holder, whose
/// worker may post until the holder is gone.
struct TWindowFixture {
    // Declared before Holder, so it is destroyed after it: members are destroyed in reverse order,
    // and the holder and its worker are gone before the relay they post to.
    TSearchProgressRelay Relay;
    TSearchHolper Holder;
    // Built last, from pointers to both members, so it is also destroyed first.
    TfrmTRKMain Window{&Holder, &Relay};

    // Finds a child of the window by object name; the result is null when no child of type T has
    // that name.
    template <class T> T* Control(const char* Name) {
        return Window.findChild<T*>(QLatin1String(Name));
    }
    // Posts a message the way the worker does, then delivers the events queued for the window at
    // once. That way every check after a Post sees its effect without running an event loop. Value
    // and Text default for phases that carry none.
    void Post(TSearchPhase Phase, std::int64_t Value = 0, std::string Text = {}) {
        Relay.PostSearchProgress({Phase, Value, std::move(Text)});
        QCoreApplication::sendPostedEvents(&Window);
    }
    /// A real scan of Folder in the configured mode, up to the result screen.
    bool Scan(const QString& Folder) {
        // The scan reads its locations from the global configuration, not from an argument, so the
        // folder has to be stored there before StartSearch.
        AppConfig.includePath = {Folder.toStdString()};
        Window.StartSearch();
        // Waits up to 20 s for the result face; the callers pass the false returned on a timeout
        // to QVERIFY.
        return QTest::qWaitFor([&] { return Window.Face() == TFace::fcResult; }, 20000);
    }
    /// A finished search in the holder, without messages: the window's spFinish loads it.
    void PrepareResult(const QString& Folder) {
        TSearchRequest request;
        request.Mode = dtMd5;
        request.Locations = {Folder.toStdString()};
        // No progress target is given, so no messages reach the relay. Tests post the phases
        // themselves, and the window's spFinish handler then loads the result this call left in
        // the holder.
        Holder.FindDuplicateFiles(nullptr, request);
        // Blocks until the search is done, so the result exists before any spFinish is posted.
        Holder.WaitForSearch();
    }
    // Paints the list viewport into an image so single pixels can be sampled; its coordinates are
    // viewport coordinates, the same as those of Cell.
    QImage ListImage() { return Window.FileView()->viewport()->grab().toImage(); }
    QRect Cell(int Row) { return Window.FileView()->RowCellRect(Row); }
};

} // namespace

// Each test gets a fresh file tree and window from init, and both are torn down in cleanup.
class TMainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FTree = std::make_unique<TTempTree>();
        // The tree gives two duplicate groups: three files with "same content" and two with "other
        // content!". a/unique.txt matches nothing, so a full scan lists 5 rows in 2 groups.
        FTree->Write(QStringLiteral("a/one.txt"), "same content");
        FTree->Write(QStringLiteral("b/one.txt"), "same content");
        FTree->Write(QStringLiteral("c/one-copy.txt"), "same content");
        FTree->Write(QStringLiteral("a/two.bin"), "other content!");
        FTree->Write(QStringLiteral("b/two.bin"), "other content!");
        FTree->Write(QStringLiteral("a/unique.txt"), "nothing like it");
        // The window is made after the tree exists, so showing it can fill the path box from
        // includePath.
        F = std::make_unique<TWindowFixture>();
        // CompareMode and includePath are globals that persist between tests, so every init resets
        // them. Mode 2 is the index the mode box is expected to show.
        AppConfig.CompareMode = 2;
        AppConfig.includePath = {FTree->Path().toStdString()};
        F->Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&F->Window));
    }
    void cleanup() {
        // The fixture goes first, so the holder and its worker are gone before the files they
        // scanned are removed.
        F.reset();
        FTree.reset();
    }

    void facesFollowTheVisibilityTable() {
        // Controls that must be visible only on the idle face; the next array lists those shown
        // only on the result face.
        const char* const idleOnly[] = {"lblLocation", "edPath",  "btnFolder",
                                        "cbbMode",     "btnScan", "btnAdvSetting"};
        const char* const resultOnly[] = {"lblc", "btnBack", "btnDel", "btnKeepOne",
                                          "btnInvertSelection"};
        // For each list, a control must be visible exactly when Face is the face it belongs to.
        // lblinfo and the file list must be visible on every face.
        auto check = [&](TFace Face) {
            for (const char* name : idleOnly)
                QVERIFY2(F->Control<QWidget>(name)->isVisible() == (Face == TFace::fcIdle), name);
            for (const char* name : resultOnly)
                QVERIFY2(F->Control<QWidget>(name)->isVisible() == (Face == TFace::fcResult), name);
            for (const char* name : {"g1", "btnCancel"})
                QVERIFY2(F->Control<QWidget>(name)->isVisible() == (Face == TFace::fcScanning),
                         name);
            QVERIFY(F->Control<QWidget>("lblinfo")->isVisible());
            QVERIFY(F->Window.FileView()->isVisible());
        };
        auto* animation = F->Control<TImageAnimation>("aniScan");
        // The holder gets a result while the window stays idle; the face changes only on the
        // posted messages.
        F->PrepareResult(FTree->Path());
        QCOMPARE(F->Window.Face(), TFace::fcIdle);
        check(TFace::fcIdle);
        QCOMPARE(F->Control<TSkinLabel>("lblinfo")->text(),
                 Translation("frmTRKMain.lblcaption.Caption"));
        QCOMPARE(animation->State(), TAnimState::asIdle);

        // spStart alone switches to the scanning face and starts the animation.
        F->Post(spStart);
        QCOMPARE(F->Window.Face(), TFace::fcScanning);
        check(TFace::fcScanning);
        QCOMPARE(F->Control<TSkinLabel>("lblinfo")->text(),
                 Translation("frmTRKMain.lblinfo.caption"));
        QVERIFY(F->Control<TSkinProgressBar>("g1")->Waiting());
        QCOMPARE(animation->State(), TAnimState::asRunning);

        // spFinish loads the prepared result: 3 + 2 duplicate rows give the 5 checked below.
        F->Post(spFinish);
        QCOMPARE(F->Window.Face(), TFace::fcResult);
        QCOMPARE(F->Window.FileModel()->rowCount(), 5);
        check(TFace::fcResult);
        QCOMPARE(animation->State(), TAnimState::asFinished);

        // The back button returns to the idle face with the same visibility as at the start.
        QTest::mouseClick(F->Control<TSkinButton>("btnBack"), Qt::LeftButton);
        QCOMPARE(F->Window.Face(), TFace::fcIdle);
        check(TFace::fcIdle);
    }

    void progressMessagesOfADigestScan() {
        auto* status = F->Control<TSkinLabel>("lblinfo");
        auto* bar = F->Control<TSkinProgressBar>("g1");
        // The two timers bracket the window's own clock. inside starts after spStart, so it can
        // only be shorter than the window's span; around starts before, so it can only be longer.
        QElapsedTimer around, inside;
        around.start();
        F->Post(spStart);
        inside.start();
        F->Post(spBeginCountFiles);
        // InfoMsg changes on each message, while the label only catches up at the next timer tick.
        QCOMPARE(F->Window.InfoMsg(), Message("BeginCountFiles"));
        // The status line follows at the next timer tick, not at each message.
        QCOMPARE(status->text(), Translation("frmTRKMain.lblinfo.caption"));
        // Waits up to 1 s for that tick.
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), Message("BeginCountFiles"), 1000);
        // Three count messages are posted, and only the latest value, 30, shows in the text.
        for (int count : {10, 20, 30})
            F->Post(spCountFiles, count);
        QCOMPARE(F->Window.InfoMsg(), FormatLangText(Message("CountFiles"), {30}));
        // The total of 5 becomes the bar's maximum, with the bar starting at 0.
        F->Post(spEndCountFiles, 5);
        QCOMPARE(F->Window.InfoMsg(), FormatLangText(Message("EndCountFiles"), {5}));
        QCOMPARE(bar->maximum(), 5);
        QCOMPARE(bar->value(), 0);
        F->Post(spBeginHash, 5);
        for (int n = 1; n <= 4; ++n)
            F->Relay.PostSearchProgress({spHashFile, 0, "/data/file" + std::to_string(n)});
        QCoreApplication::sendPostedEvents(&F->Window);
        QCOMPARE(F->Window.HashedCount(), 4);
        QCOMPARE(F->Window.InfoMsg(), Message("HashFiles") + QStringLiteral(" /data/file4"));
        // The bar's value follows the hashed count at a timer tick, not at once.
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 4, 1000);
        QVERIFY(!bar->Waiting());
        F->Post(spEndHash);
        F->Post(spBeginCountResult);
        QCOMPARE(F->Window.InfoMsg(), Message("CountResult"));
        // A count of zero results, so the finish below shows no groups and leaves the delete
        // button disabled.
        F->Post(spEndCountResult, 0);
        // low is taken before spFinish, so it can only be shorter than the time the window shows.
        const qint64 low = inside.elapsed();
        F->Post(spFinish);
        const qint64 high = around.elapsed();
        QCOMPARE(F->Window.Face(), TFace::fcResult);
        QCOMPARE(status->text(), Message("scancompleted", "Scan completed"));
        QVERIFY(ShowsElapsedWithin(F->Control<TSkinLabel>("lblc")->text(), 0, 0, low, high));
        // With nothing found, the panel with the selection commands stays hidden.
        QVERIFY(!F->Control<QWidget>("pnlOp")->isVisible());
        QVERIFY(!F->Control<TSkinButton>("btnDel")->isEnabled());
    }

    void cancelShowsThePartialResult() {
        F->Post(spStart);
        F->Post(spBeginCountFiles);
        QTest::mouseClick(F->Control<TSkinButton>("btnCancel"), Qt::LeftButton);
        // Cancel only sets the flag at once; the face keeps waiting for the worker's messages.
        QVERIFY(F->Window.Canceled());
        // The scanning screen stays until the worker's finish message.
        QCOMPARE(F->Window.Face(), TFace::fcScanning);
        F->Post(spBeginCountResult);
        F->Post(spEndCountResult, 0);
        F->Post(spFinish);
        QCOMPARE(F->Window.Face(), TFace::fcResult);
        // The cancel text replaces the completed text on the result face.
        QCOMPARE(F->Control<TSkinLabel>("lblinfo")->text(), Message("scancancel", "Scan canceled"));
        QVERIFY(!F->Control<TSkinButton>("btnDel")->isEnabled());
        // The next scan starts uncancelled.
        F->Post(spStart);
        // spStart clears the flag left by the cancelled scan.
        QVERIFY(!F->Window.Canceled());
    }

    void emptyLocationsShowTheNoFolderError() {
        AppConfig.includePath.clear();
        // Hiding and showing the window rereads the now empty includePath into edPath.
        F->Window.hide();
        F->Window.show(); // refills the path box
        QVERIFY(F->Control<TSkinEdit>("edPath")->text().isEmpty());
        QString text;
        int type = -1;
        // The box opens inside the click below, and that click only returns after Step has pressed
        // OK.
        WhenBoxOpens([&](TSkinMessageBox* Box) {
            text = Box->Text();
            type = Box->MsgType();
            QTest::mouseClick(Box->Button(mbOK), Qt::LeftButton);
        });
        QTest::mouseClick(F->Control<TSkinButton>("btnScan"), Qt::LeftButton);
        QCOMPARE(text, Message("NoFolder"));
        QCOMPARE(type, int(mtError));
        QCOMPARE(F->Window.Face(), TFace::fcIdle);
        // No search was started and the holder holds no result.
        QVERIFY(!F->Holder.IsRunning());
        QVERIFY(!F->Holder.DuplicateResult());
    }

    void modeOutsideTheTableStartsNothing() {
        // 99 is no index in the mode table. The 100 ms wait below gives a queued start time to
        // show, but the face stays idle.
        AppConfig.CompareMode = 99;
        QTest::mouseClick(F->Control<TSkinButton>("btnScan"), Qt::LeftButton);
        QTest::qWait(100);
        QCOMPARE(F->Window.Face(), TFace::fcIdle);
        QVERIFY(!F->Holder.DuplicateResult());
    }

    void backupCheckListsTheFilesWithoutACopyAndTicksNothing_data() {
        QTest::addColumn<bool>("catalogue");
        QTest::newRow("backup folder") << false;
        QTest::newRow("catalogue") << true;
    }
    void backupCheckListsTheFilesWithoutACopyAndTicksNothing() {
        QFETCH(bool, catalogue);
        TTempTree backup;
        // The backup holds a copy of "same content" and a file as long as "other content!", 14
        // characters each, whose last character differs. So the size matches but the bytes do not.
        backup.Write(QStringLiteral("old/kept.txt"), "same content");
        backup.Write(QStringLiteral("old/near.bin"), "other content?"); // same size, other bytes
        QString backupPath = backup.Path();
        if (catalogue) {
            // As tarnwick-cli --catalogue writes it on the backup's machine.
            const auto line = [](const char* Path, const char* Content) {
                // Each catalogue entry gives a path under /nas, the byte length from qstrlen and
                // the MD5 hex digest of the content, so the files are found by content and never
                // by path.
                return QStringLiteral("{\"path\":\"/nas/%1\",\"size\":%2,\"md5\":\"%3\"}")
                    .arg(QLatin1String(Path))
                    .arg(qstrlen(Content))
                    .arg(QLatin1String(
                        QCryptographicHash::hash(Content, QCryptographicHash::Md5).toHex()));
            };
            // In this row the backup path points at the catalogue file rather than the folder.
            backupPath = backup.Path() + QStringLiteral("/nas.catalogue");
            backup.Write(QStringLiteral("nas.catalogue"),
                         (QStringLiteral("{\"catalogue\":1,\"files\":[\n") +
                          line("kept.txt", "same content") + QStringLiteral(",\n") +
                          line("near.bin", "other content?") + QStringLiteral("\n]}\n"))
                             .toUtf8());
        }
        auto* box = F->Control<TSkinComboBox>("cbbMode");
        auto* choice = F->Control<QWidget>("pnlBackup");
        QVERIFY(!choice->isVisible());
        // Index 5 is the mode that shows the backup panel; CompareMode is also set directly so the
        // scan runs in that mode.
        box->setCurrentIndex(5);
        AppConfig.CompareMode = 5;
        QVERIFY(choice->isVisible());
        F->Control<TSkinEdit>("edBackup")->setText(backupPath);
        // Typing in edBackup writes the configuration at once.
        QCOMPARE(AppConfig.BackupCheckPath, backupPath.toStdString());
        QVERIFY(F->Scan(FTree->Path()));
        QVERIFY(!choice->isVisible());
        QStringList rows;
        TFileListModel* model = F->Window.FileModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            rows << QFile::decodeName(
                        QByteArray::fromStdString(model->ItemData(row).DupFile->FileName()))
                        .mid(FTree->Path().size() + 1);
            const QModelIndex cell = model->index(row, TFileListModel::colFileName);
            // Rows in this mode carry no check box, and setting the check state is refused.
            QVERIFY(!(model->flags(cell) & Qt::ItemIsUserCheckable));
            QVERIFY(!model->setData(cell, Qt::Checked, Qt::CheckStateRole));
        }
        rows.sort();
        // The three "same content" files match kept.txt and are left out. near.bin differs in its
        // bytes, so both two.bin files stay listed, together with unique.txt.
        QCOMPARE(rows, (QStringList{QStringLiteral("a/two.bin"), QStringLiteral("a/unique.txt"),
                                    QStringLiteral("b/two.bin")}));
        // Even a direct SetChecked call leaves the checked count at 0.
        model->SetChecked(0, true);
        QCOMPARE(F->Window.GetCheckedCount(), 0);
        // Missing files are kept, not deleted: no selection commands, no Delete.
        for (const char* name : {"pnlOp", "btnDel"})
            QVERIFY2(!F->Control<QWidget>(name)->isVisible(), name);
        // The summary counts the 3 listed files.
        QVERIFY2(F->Control<TSkinLabel>("lblc")->text().startsWith(QStringLiteral("3 files")),
                 qPrintable(F->Control<TSkinLabel>("lblc")->text()));
    }

    void aBackupCheckWithoutABackupSaysSo() {
        // The backup mode with an empty path stops before any search and shows the NoBackupCheck
        // box, which the step dismisses.
        AppConfig.CompareMode = 5;
        AppConfig.BackupCheckPath.clear();
        QString text;
        WhenBoxOpens([&](TSkinMessageBox* Box) {
            text = Box->Text();
            QTest::mouseClick(Box->Button(mbOK), Qt::LeftButton);
        });
        F->Window.StartSearch();
        QCOMPARE(text, Message("NoBackupCheck"));
        QVERIFY(!F->Holder.DuplicateResult());
    }

    // The catalogue is read by the search, not by the window: a broken one ends the scan with
    // the reason and the window goes back to where it was.
    void aBrokenCatalogueEndsTheScanWithTheReason() {
        TTempTree backup;
        // A catalogue cut off in the middle of its first entry.
        backup.Write(QStringLiteral("nas.catalogue"), "{\"catalogue\":1,\"files\":[{\"path\":");
        AppConfig.CompareMode = 5;
        AppConfig.BackupCheckPath =
            (backup.Path() + QStringLiteral("/nas.catalogue")).toStdString();
        QString text;
        WhenBoxOpens([&](TSkinMessageBox* Box) {
            text = Box->Text();
            QTest::mouseClick(Box->Button(mbOK), Qt::LeftButton);
        });
        F->Window.StartSearch();
        // The error comes from the running search, not from StartSearch, so the test polls until
        // the box has been seen.
        QTRY_VERIFY(!text.isEmpty());
        // The box starts with the BackupCheckUnusable text on its own line, followed by a reason
        // that names the file.
        QVERIFY2(text.startsWith(Message("BackupCheckUnusable") + u'\n'), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("nas.catalogue")), qPrintable(text));
        QCOMPARE(F->Window.Face(), TFace::fcIdle);
        QCOMPARE(F->Window.FileModel()->rowCount(), 0);
        // Clears the global so later tests do not start in a broken backup check.
        AppConfig.BackupCheckPath.clear();
    }

    void aScanOverASecondCountsItsSeconds() {
        // Every other scan here ends within a second, where a window that always says 0
        // would pass; this one lasts longer.
        F->PrepareResult(FTree->Path());
        QElapsedTimer around, inside;
        around.start();
        F->Post(spStart);
        inside.start();
        // A 1200 ms wait, checked to be at least 1100 ms, so the shown time has to be at least one
        // second.
        QTest::qWait(1200);
        const qint64 low = inside.elapsed();
        QVERIFY(low >= 1100);
        F->Post(spFinish);
        const qint64 high = around.elapsed();
        QCOMPARE(F->Window.Face(), TFace::fcResult);
        QVERIFY(ShowsElapsedWithin(F->Control<TSkinLabel>("lblc")->text(), 2, 5, low, high));
        // The text for zero seconds with the same counts must not match, so a window that always
        // says 0 fails here.
        QVERIFY(F->Control<TSkinLabel>("lblc")->text() != ScanOutcomeText(2, 5, 0));
    }

    void realScanFillsBandsAndBrackets() {
        QElapsedTimer around;
        around.start();
        QVERIFY(F->Scan(FTree->Path()));
        const qint64 high = around.elapsed();
        TFileListModel& model = *F->Window.FileModel();
        QCOMPARE(model.rowCount(), 5);
        // Two groups were added, one for each content shared by more than one file.
        QCOMPARE(model.GroupsAdded(), 2u);
        QVERIFY(ShowsElapsedWithin(F->Control<TSkinLabel>("lblc")->text(), 2, 5, 0, high));
        QVERIFY(F->Control<QWidget>("pnlOp")->isVisible());

        const TSkinPalette& palette = TImgData::Instance().Palette();
        const QImage image = F->ListImage();
        auto pixel = [&](int Row, int Dx, int Dy) {
            const QRect cell = F->Cell(Row);
            return image.pixelColor(cell.left() + Dx, cell.top() + Dy);
        };
        // Sample points: half is the cell's middle row of pixels, last its bottom row, and inBand
        // lies 3 px inside the right edge, within the group colour.
        const int half = F->Cell(0).height() / 2;
        const int last = F->Cell(0).height() - 1;
        const int inBand = F->Cell(0).width() - 3;
        for (int row = 0; row < model.rowCount(); ++row) {
            // Bands: even groups in Color1, odd ones in Color2.
            const std::uint32_t group = model.ItemData(row).Group;
            // Group parity picks the colour: for example, group 1 is odd and is painted in
            // GroupColor2.
            QCOMPARE(pixel(row, inBand, half),
                     ColorFromRef(group % 2 ? AppConfig.GroupColor2 : AppConfig.GroupColor1));
            // Brackets: the upper arm on a group's first row, a vertical inside, the lower arm
            // on its last row; nothing above the first arm or below the last.
            const int position = model.GroupPosition(row);
            const bool first = position == TFileListModel::GroupFirst;
            const bool lastRow = position == TFileListModel::GroupLast;
            // Every group here has at least two files, so no row stands alone.
            QVERIFY(position != TFileListModel::GroupSingle);
            // The bracket runs at x = 2 from the middle down on a first row, through the whole
            // height on inner rows, and from the top to the middle on a last row. The arm at x = 8
            // is black only on first and last rows: for row 0, y = 1 is not black, while the
            // middle, the bottom and the arm are.
            QCOMPARE(IsBlack(pixel(row, 2, 1)), !first);
            QVERIFY(IsBlack(pixel(row, 2, half)));
            QCOMPARE(IsBlack(pixel(row, 2, last)), !lastRow);
            QCOMPARE(IsBlack(pixel(row, 8, half)), first || lastRow);
        }
        QCOMPARE(model.GroupPosition(0), int(TFileListModel::GroupFirst));

        // A selected row takes the selection colour and keeps its bracket.
        F->Window.FileView()->setCurrentIndex(model.index(1, 2));
        const QImage selected = F->ListImage();
        const QRect cell = F->Cell(1);
        // The selection colour replaces the group band, and the bracket pixel stays black.
        QCOMPARE(selected.pixelColor(cell.left() + inBand, cell.top() + half), palette.Selection);
        QVERIFY(IsBlack(selected.pixelColor(cell.left() + 2, cell.top() + half)));
        QCOMPARE(F->Window.FileView()->SelectedRow(), 1);
    }

    void rowUnderTheMouseIsTinted() {
        QVERIFY(F->Scan(FTree->Path()));
        TResultsView& view = *F->Window.FileView();
        const QRect cell = F->Cell(2);
        // Viewport coordinates inside the band of row 2; the band colour is recorded before any
        // hover.
        const QPoint inBand(cell.width() - 3, cell.center().y());
        const QColor band = F->ListImage().pixelColor(inBand.x(), inBand.y());
        // A hover move to the centre of row 2 makes it the hot row, and the band pixel changes
        // colour.
        QHoverEvent enter(QEvent::HoverMove, QPointF(cell.center()), QPointF(cell.center()),
                          QPointF(0, 0));
        QApplication::sendEvent(view.viewport(), &enter);
        QCOMPARE(view.HotRow(), 2);
        QVERIFY(F->ListImage().pixelColor(inBand.x(), inBand.y()) != band);
        // Leaving the viewport clears the hot row and brings back the recorded band colour.
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1),
                          QPointF(cell.center()));
        QApplication::sendEvent(view.viewport(), &leave);
        QCOMPARE(view.HotRow(), -1);
        QCOMPARE(F->ListImage().pixelColor(inBand.x(), inBand.y()), band);
    }

    void deleteButtonFollowsTheChecks() {
        QVERIFY(F->Scan(FTree->Path()));
        auto* del = F->Control<TSkinButton>("btnDel");
        TResultsView& view = *F->Window.FileView();
        QVERIFY(!del->isEnabled());
        // A click on the check box of the first row.
        const QPoint box = TResultsDelegate::CheckRect(F->Cell(0)).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box);
        QCOMPARE(F->Window.GetCheckedCount(), 1);
        QVERIFY(del->isEnabled());
        // The space key on the current row.
        view.setCurrentIndex(F->Window.FileModel()->index(3, 1));
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(F->Window.GetCheckedCount(), 2);
        // A second click on row 0's box unchecks it, leaving one check and the delete button
        // enabled.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box);
        QCOMPARE(F->Window.GetCheckedCount(), 1);
        QVERIFY(del->isEnabled());
        view.setCurrentIndex(F->Window.FileModel()->index(3, 0));
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(F->Window.GetCheckedCount(), 0);
        QVERIFY(!del->isEnabled());
        // A click beside the box selects without checking.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, F->Cell(2).center());
        QCOMPARE(F->Window.GetCheckedCount(), 0);
    }

    void backEmptiesTheListAndKeepsTheChoices() {
        // The mode and the path are read before the scan so that Back can be shown to restore
        // them.
        const int mode = F->Control<TSkinComboBox>("cbbMode")->currentIndex();
        const QString path = F->Control<TSkinEdit>("edPath")->text();
        QVERIFY(F->Scan(FTree->Path()));
        QTest::mouseClick(F->Control<TSkinButton>("btnBack"), Qt::LeftButton);
        QCOMPARE(F->Window.Face(), TFace::fcIdle);
        // Back empties the list but leaves the mode box and the path box as they were.
        QCOMPARE(F->Window.FileModel()->rowCount(), 0);
        QCOMPARE(F->Control<TSkinComboBox>("cbbMode")->currentIndex(), mode);
        QCOMPARE(F->Control<TSkinEdit>("edPath")->text(), path);
    }

    void scanWithoutDuplicates() {
        TTempTree lonely;
        // Two files of different sizes, so no group forms and the list stays empty.
        lonely.Write(QStringLiteral("x.txt"), "x");
        lonely.Write(QStringLiteral("y.txt"), "yy");
        QElapsedTimer around;
        around.start();
        QVERIFY(F->Scan(lonely.Path()));
        const qint64 high = around.elapsed();
        QCOMPARE(F->Window.FileModel()->rowCount(), 0);
        QVERIFY(!F->Control<QWidget>("pnlOp")->isVisible());
        QVERIFY(ShowsElapsedWithin(F->Control<TSkinLabel>("lblc")->text(), 0, 0, 0, high));
    }

    void modeBoxWritesTheConfiguration() {
        auto* box = F->Control<TSkinComboBox>("cbbMode");
        // Seven modes in all; the current one is index 2, set by init.
        QCOMPARE(box->count(), 7); // then duplicate folders, the backup check, similar pictures
        QCOMPARE(box->currentIndex(), 2);
        box->setFocus();
        // Key Up moves from index 2 to 1 and writes CompareMode at once; the tooltip shows the
        // chosen item's text.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(AppConfig.CompareMode, 1);
        QCOMPARE(box->toolTip(), box->itemText(1));
    }

    // The similarity steps show beside the mode box in the pictures mode only, and the step
    // picked is the one the next scan uses.
    void similarityStepsFollowThePicturesMode() {
        auto* mode = F->Control<TSkinComboBox>("cbbMode");
        auto* steps = F->Control<TSkinComboBox>("cbbSimilarity");
        QVERIFY(!steps->isVisible());
        mode->setFocus();
        // End selects the last mode, index 6, which shows the similarity steps.
        QTest::keyClick(mode, Qt::Key_End);
        QCOMPARE(AppConfig.CompareMode, 6);
        QVERIFY(steps->isVisible());
        QCOMPARE(steps->count(), 3);
        // Three steps, with 90 selected when this mode is first picked.
        QCOMPARE(steps->currentData().toInt(), 90);
        steps->setFocus();
        // Up selects the neighbouring step, whose value of 97 goes straight to PictureSimilarity.
        QTest::keyClick(steps, Qt::Key_Up);
        QCOMPARE(AppConfig.PictureSimilarity, 97);
        // Back on the start screen after a list, the steps stand beside the mode again, and
        // beside no other mode.
        F->Window.ShowIdleState();
        QVERIFY(steps->isVisible());
        mode->setCurrentIndex(dtFolders);
        F->Window.ShowIdleState();
        QVERIFY(!steps->isVisible());
        mode->setFocus();
        // Choosing index 0 by key also hides the steps and writes CompareMode.
        QTest::keyClick(mode, Qt::Key_Home);
        QCOMPARE(AppConfig.CompareMode, 0);
        QVERIFY(!steps->isVisible());
    }

    void bringToFrontRestoresAMinimizedWindow() {
        F->Window.showMinimized();
        // BringToFront must restore a minimized window, not just raise it.
        F->Window.BringToFront();
        QVERIFY(!F->Window.isMinimized());
        QVERIFY(F->Window.isVisible());
    }

private:
    std::unique_ptr<TTempTree> FTree;
    std::unique_ptr<TWindowFixture> F;
};

/// The window texts: captions and hints by control name, shared texts, headers, the
/// language switch, and a language file that lacks a caption.
class TLocalizeTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        F = std::make_unique<TWindowFixture>();
        // Mode 1 is the entry whose text the tests compare with the mdHashPart message.
        AppConfig.CompareMode = 1;
        F->Window.show();
    }
    void cleanup() {
        F.reset();
        // Clears the folder set by missingCaptionKeepsTheBuiltInCaption, so the next test reads
        // the usual language files.
        SetLanguageFolder({});
        // Also stores the language, so the next window does not start in German.
        SwitchLanguage("English");
    }

    void textsComeFromTheLanguage() {
        auto* scan = F->Control<TSkinButton>("btnScan");
        QCOMPARE(scan->text(), Translation("frmTRKMain.btnScan.caption"));
        QCOMPARE(scan->toolTip(), Translation("frmTRKMain.btnScan.Hint"));
        // No hint in the file: the hint is the caption.
        auto* invert = F->Control<TSkinButton>("btnInvertSelection");
        // With no hint in the language file, the tooltip equals the caption.
        QCOMPARE(invert->toolTip(), invert->text());
        QCOMPARE(F->Control<TSkinButton>("btnFolder")->toolTip(),
                 Translation("frmTRKMain.btnFolder.Hint"));
        QCOMPARE(F->Control<TSkinLabel>("lblLocation")->text(),
                 Translation("frmTRKMain.lblLocation.Caption"));
        // The label carries more text after its caption, so only the start is compared.
        QVERIFY(F->Control<TSkinLabel>("lblVer")->text().startsWith(
            Translation("frmTRKMain.lblVer.Caption")));
        const char* headers[] = {"FileName", "FolderName", "FileSize", "LastDate", "CreateDate"};
        // Columns 0 to 4 take their headers from the Message keys listed above, in that order.
        for (int column = 0; column < 5; ++column)
            QCOMPARE(F->Window.FileModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole),
                     QVariant(Message(headers[column])));
        // Shared dialog texts such as Yes come from the GUI section.
        QCOMPARE(TImgData::Instance().Texts().Yes,
                 GetLangText(QStringLiteral("GUI"), QStringLiteral("ButtonYes")));
        QCOMPARE(F->Control<TSkinComboBox>("cbbMode")->itemText(1), Message("mdHashPart"));
        QCOMPARE(F->Window.font().family(), QString::fromStdString(GetLangFontName()));
    }

    void languageSwitchRewordsTheWindow() {
        auto* box = F->Control<TSkinComboBox>("cbbMode");
        // Switching the language rewords the open window at once and keeps the mode box on index
        // 1.
        SwitchLanguage("German");
        QCOMPARE(F->Window.FileModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole),
                 QVariant(Message("FileName")));
        QCOMPARE(box->currentIndex(), 1);
        QCOMPARE(box->itemText(1), Message("mdHashPart"));
        QCOMPARE(F->Control<TSkinButton>("btnScan")->text(),
                 Translation("frmTRKMain.btnScan.caption"));
        // The start screen's status line follows too.
        QCOMPARE(F->Control<TSkinLabel>("lblinfo")->text(),
                 Translation("frmTRKMain.lblcaption.Caption"));
        // Guards the test itself: if the German file had the English text, every comparison above
        // would pass without rewording.
        QVERIFY(Message("FileName") != QStringLiteral("File name"));
    }

    void missingCaptionKeepsTheBuiltInCaption() {
        TTempTree folder;
        // A language file with only a btnBack caption, written as UTF-16LE with a byte order mark.
        const QString text =
            QStringLiteral("[Translation]\r\nfrmTRKMain.btnBack.caption=Zurueck\r\n");
        QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        folder.Write(QStringLiteral("English.ini"), toUtf16(text));
        SetLanguageFolder(folder.Path().toStdString());
        SetLanguage("English");
        // localize rereads the texts from that file into the open window.
        F->Window.localize();
        auto* scan = F->Control<TSkinButton>("btnScan");
        // btnScan has no entry, so it keeps its built-in caption, and its hint falls back to that
        // caption.
        QCOMPARE(scan->text(), QStringLiteral("Scan"));
        QCOMPARE(scan->toolTip(), QStringLiteral("Scan"));
        QCOMPARE(F->Control<TSkinButton>("btnBack")->text(), QStringLiteral("Zurueck"));
        // Without headers in the file the built-in defaults appear.
        QCOMPARE(F->Window.FileModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole),
                 QVariant(QStringLiteral("Path")));
    }

private:
    std::unique_ptr<TWindowFixture> F;
};

TARNWICK_GUI_TEST_MAIN(TMainWindowTest, TLocalizeTest)

#include "MainWindowTest.moc"
