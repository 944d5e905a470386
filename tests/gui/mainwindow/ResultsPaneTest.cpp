// SPDX-License-Identifier: GPL-3.0-or-later
// The results pane on its own, without a window or a scan: the deletion and the hard-link run
// are asked for by signal, a lock while a run works on the rows keeps the ticks as they are,
// and an opened result tells the window what it holds.
#include "gui/mainwindow/ResultsPane.h"

#include "FakeResult.h"
#include "GuiTestSupport.h"
#include "config/AppConfig.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/PreviewPanel.h"
#include "gui/mainwindow/ResultsBar.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinPopupMenu.h"

#include <QSignalSpy>
#include <QTemporaryDir>

class TResultsPaneTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FResult = std::make_unique<TFakeResult>();
        FResult->AddGroup({"/nowhere/a/one.txt", "/nowhere/b/one.txt"});
        FResult->AddGroup({"/nowhere/a/two.txt", "/nowhere/c/two.txt"}, 20);
        FPane = std::make_unique<TResultsPane>();
        FPane->BuildPopupMenus();
        QCOMPARE(FPane->FileModel()->LoadResults(FResult->Result()), 4);
        FPane->FileView()->selectRow(0);
    }
    void cleanup() {
        FPane.reset();
        FResult.reset();
    }

    void contextMenuAsksTheWindow_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("delete the ticked files") << 5 << false;
        QTest::newRow("replace them with hard links") << 15 << true;
    }
    void contextMenuAsksTheWindow() {
        QFETCH(int, tag);
        QFETCH(bool, hardLink);
        QSignalSpy deletion(FPane.get(), &TResultsPane::DeleteRequested);
        QSignalSpy links(FPane.get(), &TResultsPane::HardLinkRequested);
        FPane->FileModel()->SetChecked(1, true);
        QAction* entry = FPane->ContextMenu()->EntryByTag(tag);
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(deletion.count(), hardLink ? 0 : 1);
        QCOMPARE(links.count(), hardLink ? 1 : 0);
        // The pane removes nothing itself: that is the window's run.
        QCOMPARE(FPane->FileModel()->rowCount(), 4);
    }

    // A folder row's preview lists what the folder holds, as scanned, without reading it.
    void previewOfAFolderRowListsItsFiles() {
        TFakeResult folders;
        folders.AddGroup({"/nowhere/a/photos", "/nowhere/b/photos"}, 30);
        const TDuplicateFile& inside = folders.Add("/nowhere/a/photos/2019/beach.jpg", 30);
        TFolderContents contents;
        for (const TDuplicateFile* row : folders.Result()[0]) {
            TFolderContent& content = contents[row];
            content.Path = "/nowhere/a/photos/";
            content.Files = {&inside};
            content.Folders = {{"/nowhere/a/photos/2019/", 0, 0}};
        }
        const bool shown = AppConfig.ShowPreview;
        const auto restore = qScopeGuard([shown] { AppConfig.ShowPreview = shown; });
        FPane->show();
        if (!FPane->PreviewPanel()->isVisible())
            FPane->ResultsBar()->PreviewButton()->click();
        QVERIFY(FPane->PreviewPanel()->isVisible());
        FPane->FileModel()->ClearFileList();
        FPane->FileModel()->SetFolderContents(&contents);
        QCOMPARE(FPane->FileModel()->LoadResults(folders.Result()), 2);
        FPane->FileView()->selectRow(1);
        FPane->FileView()->selectRow(0);
        const TPreviewContent& preview = FPane->PreviewPanel()->Content();
        QVERIFY2(preview.Text.startsWith(QStringLiteral("2019/beach.jpg")),
                 qPrintable(preview.Text));
        QVERIFY2(preview.Info.startsWith(QStringLiteral("1 files, 1 folders")),
                 qPrintable(preview.Info));
        FPane->FileModel()->ClearFileList();
    }

    void lockKeepsTheTicks() {
        QSignalSpy ticked(FPane.get(), &TResultsPane::TickedCountChanged);
        FPane->SetLocked(true);
        FPane->TickAllButFirst();
        FPane->ContextMenu()->EntryByTag(10)->trigger(); // tick every file in this folder
        QCOMPARE(FPane->GetCheckedCount(), 0);
        emit FPane->ContextMenu()->aboutToShow();
        QVERIFY(!FPane->ContextMenu()->EntryByTag(10)->isEnabled());
        QVERIFY(!FPane->ContextMenu()->EntryByTag(15)->isEnabled());
        QCOMPARE(ticked.count(), 0);

        FPane->SetLocked(false);
        FPane->TickAllButFirst();
        QCOMPARE(FPane->GetCheckedCount(), 2);
        QVERIFY(!ticked.isEmpty());
        QCOMPARE(ticked.last().at(0).toInt(), 2);
        emit FPane->ContextMenu()->aboutToShow();
        QVERIFY(FPane->ContextMenu()->EntryByTag(15)->isEnabled());
    }

    void openedResultTellsTheWindowWhatItHolds() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("result.json"));
        FPane->FileModel()->SetChecked(1, true);
        QVERIFY(FPane->SaveResultsTo(file));
        QSignalSpy opened(FPane.get(), &TResultsPane::ResultOpened);
        QVERIFY(FPane->OpenResultsFrom(file));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), file);
        QCOMPARE(opened.at(0).at(1).toLongLong(), 2);
        QCOMPARE(opened.at(0).at(2).toLongLong(), 4);
        // None of the files exists: every row is marked changed and none stays ticked.
        QCOMPARE(opened.at(0).at(3).toLongLong(), 4);
        QCOMPARE(FPane->GetCheckedCount(), 0);

        FPane->SetLocked(true);
        QVERIFY(!FPane->OpenResultsFrom(file));
        QCOMPARE(opened.count(), 1);
    }

private:
    std::unique_ptr<TFakeResult> FResult;
    std::unique_ptr<TResultsPane> FPane;
};

TARNWICK_GUI_TEST_MAIN(TResultsPaneTest)

#include "ResultsPaneTest.moc"
