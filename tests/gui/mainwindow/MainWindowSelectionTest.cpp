// SPDX-License-Identifier: GPL-3.0-or-later
// The selection commands, the context menu and the CSV export of the main window, on a real
// scan of a temporary tree.
#include "DeleteTestSupport.h"
#include "config/LangFormat.h"
#include "gui/mainwindow/FilePropertiesDialog.h"
#include "gui/mainwindow/ResultsBar.h"
#include "gui/mainwindow/ResultsDelegate.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/toolkit/DesktopOpener.h"
#include "gui/toolkit/ImgData.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinPopupMenu.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QUrl>
#include <map>

class TSelectionTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FTree = std::make_unique<TTempTree>();
        // Three groups; "y" has equal times, "q" a quote and a comma in its name.
        const std::pair<const char*, int> files[] = {
            {"a/x", 3},
            {"b/x", 1},
            {"c/x", 2},
            {"a/y", 5},
            {"b/y", 5},
            {"a/z", 1},
            {"b/q\"uote,comma.z", 9},
        };
        for (const auto& [name, day] : files) {
            const QString relative = QLatin1String(name);
            FTree->Write(relative, "content of " + relative.right(1).toUtf8());
            SetModified(Path(name), day);
        }
        F = std::make_unique<TWindowFixture>();
        QVERIFY(F->Scan(FTree->Path()));
        QCOMPARE(F->Window.FileModel()->rowCount(), 7);
    }
    void cleanup() {
        F.reset();
        FTree.reset();
        AppConfig.GroupColor2 = 16711422;
        AppConfig.CompactRows = false;
    }

    void keepOneMenuOpensUpwardAndAppliesItsRule_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("sameColours");
        const QStringList newest{QStringLiteral("a/x"), QStringLiteral("b/q\"uote,comma.z")};
        const QStringList oldest{QStringLiteral("b/x"), QStringLiteral("a/z")};
        QTest::newRow("newest written") << 4 << newest << false;
        QTest::newRow("oldest written") << 5 << oldest << false;
        QTest::newRow("newest written, equal band colours") << 4 << newest << true;
        QTest::newRow("newest created") << 1 << QStringList() << false;
        QTest::newRow("oldest created") << 2 << QStringList() << false;
    }
    void keepOneMenuOpensUpwardAndAppliesItsRule() {
        QFETCH(int, tag);
        QFETCH(QStringList, kept);
        QFETCH(bool, sameColours);
        if (sameColours) {
            AppConfig.GroupColor2 = AppConfig.GroupColor1;
            QVERIFY(F->Scan(FTree->Path()));
        }
        TFileListModel& model = *F->Window.FileModel();
        model.SetChecked(0, true); // a manual selection is replaced, not merged
        QTest::mouseClick(F->Control<TSkinButton>("btnKeepOne"), Qt::LeftButton);
        TSkinPopupMenu* menu = F->Window.Pane()->KeepOneMenu();
        QTRY_VERIFY(menu->isVisible());
        const int barTop = F->Control<QWidget>("pnlBottom")->mapToGlobal(QPoint(0, 0)).y();
        QVERIFY(qAbs(menu->geometry().bottom() + 1 - barTop) <= 1);
        menu->EntryByTag(tag)->trigger();
        menu->hide();

        // One unchecked row per group, by group number; equal times keep the upper row.
        std::map<unsigned, int> unchecked;
        for (int row = 0; row < model.rowCount(); ++row)
            if (!model.IsChecked(row))
                ++unchecked[model.ItemData(row).Group];
        QCOMPARE(int(unchecked.size()), 3);
        for (const auto& [group, count] : unchecked)
            QCOMPARE(count, 1);
        const int firstY = std::min(F->RowOf(Path("a/y")), F->RowOf(Path("b/y")));
        QVERIFY(!model.IsChecked(firstY) || tag == 1 || tag == 2);
        for (const QString& name : kept)
            QVERIFY2(!model.IsChecked(F->RowOf(Path(name))), qPrintable(name));
        QCOMPARE(model.GetCheckedCount(), 4);
        QVERIFY(F->Control<TSkinButton>("btnDel")->isEnabled());
    }

    void invertTwiceRestoresTheChecksAndDeleteFollows() {
        TFileListModel& model = *F->Window.FileModel();
        auto* invert = F->Control<TSkinButton>("btnInvertSelection");
        auto* del = F->Control<TSkinButton>("btnDel");
        model.SetChecked(2, true);
        QTest::mouseClick(invert, Qt::LeftButton);
        QCOMPARE(model.GetCheckedCount(), 6);
        QVERIFY(!model.IsChecked(2));
        QVERIFY(del->isEnabled());
        QTest::mouseClick(invert, Qt::LeftButton);
        QCOMPARE(model.GetCheckedCount(), 1);
        QVERIFY(model.IsChecked(2));
        model.SetChecked(2, false);
        QVERIFY(!del->isEnabled());
        QTest::mouseClick(invert, Qt::LeftButton);
        QTest::mouseClick(invert, Qt::LeftButton);
        QVERIFY(!del->isEnabled());
    }

    void emptyListOpensNoMenu() {
        QTest::mouseClick(F->Control<TSkinButton>("btnBack"), Qt::LeftButton);
        F->Window.Pane()->btnSelInsteadClick(0);
        F->Window.Pane()->btnSelInsteadClick(2);
        QVERIFY(!F->Window.Pane()->KeepOneMenu()->isVisible());
        QCOMPARE(F->Window.GetCheckedCount(), 0);
    }

    void contextMenuNeedsASelectedRowAndDeleteFollowsTheChecks() {
        TSkinPopupMenu* menu = F->Window.Pane()->ContextMenu();
        // The seven entries of old first, then the folder commands, the hard links and the
        // shared storage.
        QCOMPARE(menu->actions().size(), 16);
        QVERIFY(menu->actions().at(3)->isSeparator() && menu->actions().at(5)->isSeparator());
        QVERIFY(menu->actions().at(7)->isSeparator() && menu->actions().at(12)->isSeparator());
        F->Window.FileView()->clearSelection();
        QVERIFY(!menu->PopupAt(QPoint(10, 10)));
        F->Window.FileView()->selectRow(1);
        QVERIFY(menu->PopupAt(QPoint(10, 10)));
        QVERIFY(!menu->EntryByTag(5)->isEnabled());
        menu->hide();
        F->Window.FileModel()->SetChecked(1, true);
        QVERIFY(menu->PopupAt(QPoint(10, 10)));
        QVERIFY(menu->EntryByTag(5)->isEnabled());
        menu->hide();

        // A right click selects the row under the mouse, then the menu opens there.
        QWidget* viewport = F->Window.FileView()->viewport();
        const QPoint onRow = F->Window.FileView()->RowCellRect(3).center();
        QTest::mousePress(viewport, Qt::RightButton, {}, onRow);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, onRow);
        QContextMenuEvent event(QContextMenuEvent::Mouse, onRow, viewport->mapToGlobal(onRow));
        QApplication::sendEvent(viewport, &event);
        QCOMPARE(F->Window.FileView()->SelectedRow(), 3);
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
    }

    // Ctrl and Shift choose several rows away from the boxes; a right click inside the choice
    // keeps it, Space ticks them all, and Open hands each file to the desktop.
    void severalRowsForTheMenu() {
        TResultsView* view = F->Window.FileView();
        QWidget* viewport = view->viewport();
        const auto onText = [&](int Row) {
            return QPoint(view->columnViewportPosition(1) + 20,
                          view->RowCellRect(Row).center().y());
        };
        QTest::mouseClick(viewport, Qt::LeftButton, {}, onText(0));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onText(2));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onText(4));
        QCOMPARE(view->SelectedRows(), (QList<int>{0, 2, 4}));
        QCOMPARE(F->Window.GetCheckedCount(), 0); // choosing rows ticks nothing

        QTest::mousePress(viewport, Qt::RightButton, {}, onText(2));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, onText(2));
        QCOMPARE(view->SelectedRows(), (QList<int>{0, 2, 4}));
        QCOMPARE(view->SelectedRow(), 2);

        QTest::keyClick(view, Qt::Key_Space);
        for (int row = 0; row < 7; ++row)
            QCOMPARE(F->Window.FileModel()->IsChecked(row), row == 0 || row == 2 || row == 4);
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(F->Window.GetCheckedCount(), 0);

        QStringList opened;
        SetDesktopOpener([&](const QString& Uri, QObject*, std::function<void(bool)> Done) {
            opened << Uri;
            Done(true);
        });
        F->Window.Pane()->pmPopItemClick(1);
        SetDesktopOpener({});
        QCOMPARE(opened.size(), 3);
        QStringList files;
        for (const QString& uri : opened)
            files << QUrl(uri).toLocalFile();
        QCOMPARE(files, (QStringList{F->RowPath(0), F->RowPath(2), F->RowPath(4)}));

        // A right click outside the choice chooses that row alone; Shift reaches from it.
        QTest::mousePress(viewport, Qt::RightButton, {}, onText(5));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, onText(5));
        QCOMPARE(view->SelectedRows(), QList<int>{5});
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, onText(3));
        QCOMPARE(view->SelectedRows(), (QList<int>{3, 4, 5}));
        // A plain click last: Qt keeps the modifiers of the last event for the next test.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, onText(3));
        QCOMPARE(view->SelectedRows(), QList<int>{3});
    }

    // Compact rows follow the setting once the window is active again after the settings.
    void compactRowsFollowTheSetting() {
        TResultsView* view = F->Window.FileView();
        QCOMPARE(view->rowHeight(0), TImgData::Instance().Metrics().RowHeight);
        AppConfig.CompactRows = true;
        F->Window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&F->Window));
        QEvent activated(QEvent::ActivationChange);
        QApplication::sendEvent(view, &activated);
        QCOMPARE(view->rowHeight(0), 22);
        // The box and the group's bracket still lie inside the row.
        const QRect row = view->RowCellRect(1);
        QVERIFY(row.contains(TResultsDelegate::CheckRect(row)));
        AppConfig.CompactRows = false;
        QApplication::sendEvent(view, &activated);
        QCOMPARE(view->rowHeight(0), TImgData::Instance().Metrics().RowHeight);
    }

    void propertiesFallBackToOurOwnDialog() {
        F->Window.FileView()->selectRow(0);
        QString name;
        QString size;
        WhenModalOpens<TFilePropertiesDialog>([&](TFilePropertiesDialog* Dialog) {
            name = Dialog->Value(MessageText("FileName"));
            size = Dialog->Value(MessageText("FileSize"));
            Dialog->accept();
        });
        F->Window.Pane()->pmPopItemClick(2);
        // With a session bus but no file manager the dialog opens once the bus has answered.
        QTRY_COMPARE(name, QFileInfo(F->RowPath(0)).fileName());
        QVERIFY(!size.isEmpty());
    }

    void csvExportWritesEveryRowAndShowsAFailure() {
        const QString target = FTree->Path() + QStringLiteral("/list.csv");
        F->Window.FileView()->selectRow(0);
        Export(target);
        const QByteArray csv = ReadAll(target);
        QCOMPARE(csv.count("\r\n"), 8);
        QVERIFY(csv.startsWith('"' + MessageText("FileName").toUtf8() + "\","));
        // The quote inside a name is doubled, so the path reads back whole.
        QString quoted = Path("b/q\"uote,comma.z");
        quoted.replace(u'"', QStringLiteral("\"\""));
        QVERIFY(csv.contains("\r\n\"" + quoted.toUtf8() + "\","));

        // Beneath a regular file nothing can be written: the user is told, naming the file.
        const QString bad = Path("a/x") + QStringLiteral("/list.csv");
        TBoxAnswerer answerer(mbOK);
        Export(bad);
        QCOMPARE(answerer.Count(), 1);
        // Qt's dialog keeps the suggested dated name when handed a path below a file, so the
        // message is checked for the folder part that cannot exist.
        QVERIFY2(answerer.Texts().at(0).contains(Path("a/x") + u'/'),
                 qPrintable(answerer.Texts().at(0)));
    }

    // Back throws the result away: with ticks, also the hidden ones, it asks first, No by
    // default; without ticks it goes at once.
    void backAsksBeforeThrowingTicksAway() {
        auto* back = F->Control<TSkinButton>("btnBack");
        TFileListModel& model = *F->Window.FileModel();
        model.SetChecked(F->RowOf(Path("b/x")), true);
        model.SetFilter(QStringLiteral("/a/")); // the ticked row is hidden now
        QCOMPARE(F->Window.GetCheckedCount(), 0);
        bool noIsDefault = false;
        QString asked;
        WhenModalOpens<TSkinMessageBox>([&](TSkinMessageBox* Box) {
            asked = Box->Text();
            noIsDefault = Box->Button(mbNo)->isDefault();
            QTest::keyClick(Box, Qt::Key_Return);
        });
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(noIsDefault);
        QCOMPARE(asked, FormatLangText(MessageText("DiscardTicks"), {1}));
        QCOMPARE(F->Window.Face(), TfrmTRKMain::TFace::fcResult);
        model.SetFilter(QString());
        QVERIFY(model.IsChecked(F->RowOf(Path("b/x"))));
        {
            TBoxAnswerer yes(mbYes);
            QTest::mouseClick(back, Qt::LeftButton);
            QCOMPARE(yes.Count(), 1);
        }
        QCOMPARE(F->Window.Face(), TfrmTRKMain::TFace::fcIdle);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(F->Scan(FTree->Path()));
        TBoxAnswerer none(mbYes);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(F->Window.Face(), TfrmTRKMain::TFace::fcIdle);
        QCOMPARE(none.Count(), 0);
    }

    // A language switch words the totals line anew at once.
    void totalsLineFollowsALanguageSwitch() {
        F->Window.FileModel()->SetChecked(0, true);
        auto* totals = F->Control<TSkinLabel>("lblTotals");
        const QString english = totals->text();
        QCOMPARE(english, TotalsText(F->Window.FileModel()->Totals()));
        SwitchLanguage("German");
        const QString german = totals->text();
        QCOMPARE(german, TotalsText(F->Window.FileModel()->Totals()));
        SwitchLanguage("English");
        QVERIFY(german != english);
        QCOMPARE(totals->text(), english);
    }

    // The list's sizes and dates speak the chosen language.
    void sizesAndDatesFollowTheLanguage() {
        TFileListModel& model = *F->Window.FileModel();
        const int row = F->RowOf(Path("a/x")); // 12 bytes, modified 2023-01-04 12:00
        const auto cell = [&](int Column) {
            return model.data(model.index(row, Column), Qt::DisplayRole).toString();
        };
        QCOMPARE(cell(TFileListModel::colFileSize), QStringLiteral("12 Bytes"));
        SwitchLanguage("Russian");
        QCOMPARE(cell(TFileListModel::colFileSize), QStringLiteral("12 байт"));
        QVERIFY2(cell(TFileListModel::colLastDate).startsWith(QStringLiteral("04.01.2023 12")),
                 qPrintable(cell(TFileListModel::colLastDate)));
        SwitchLanguage("Japanese");
        QVERIFY2(cell(TFileListModel::colLastDate).startsWith(QStringLiteral("2023/01/04 12")),
                 qPrintable(cell(TFileListModel::colLastDate)));
        SwitchLanguage("English");
        QCOMPARE(cell(TFileListModel::colFileSize), QStringLiteral("12 Bytes"));
    }

private:
    QString Path(const char* Relative) const {
        return FTree->Path() + u'/' + QString::fromUtf8(Relative);
    }
    QString Path(const QString& Relative) const { return FTree->Path() + u'/' + Relative; }
    void Export(const QString& Target) {
        WhenModalOpens<QFileDialog>([Target](QFileDialog* Dialog) {
            Dialog->selectFile(Target);
            static_cast<QDialog*>(Dialog)->done(
                QDialog::Accepted); // no check that the folder exists
        });
        F->Window.Pane()->pmPopItemClick(7);
    }

    std::unique_ptr<TTempTree> FTree;
    std::unique_ptr<TWindowFixture> F;
};

TARNWICK_GUI_TEST_MAIN(TSelectionTest)
#include "MainWindowSelectionTest.moc"
