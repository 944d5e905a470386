// SPDX-License-Identifier: GPL-3.0-or-later
// The results face on real files: protected, hidden and changed files never reach a deletion,
// whether protected by the settings, by the context menu or by an opened result file; ticking
// by folder; the list's keys and mouse habits; the context menu naming what Delete acts on;
// a refused deletion leaving its reason on the row; the preview of pictures and texts.
#include "DeleteTestSupport.h"
#include "gui/mainwindow/PreviewPanel.h"
#include "gui/mainwindow/ResultsBar.h"
#include "gui/mainwindow/ResultsDelegate.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/toolkit/SkinEdit.h"
#include "gui/toolkit/SkinLabel.h"
#include "gui/toolkit/SkinPopupMenu.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QStringList L(std::initializer_list<const char*> Texts) {
    QStringList list;
    for (const char* text : Texts)
        list << QString::fromUtf8(text);
    return list;
}

// Three groups of two or three copies, spread so that folders and subfolders differ.
const char* const kFiles[][2] = {
    {"keep/a.txt", "alpha"},
    {"keep/sub/a.txt", "alpha"},
    {"junk/a.txt", "alpha"},
    {"keep/b.txt", "bravo bravo"},
    {"junk/b.txt", "bravo bravo"},
    {"junk/sub/c.txt", "charlie charlie charlie"},
    {"other/c.txt", "charlie charlie charlie"},
};

} // namespace

class TResultsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FTree = std::make_unique<TTempTree>();
        for (const auto& [name, content] : kFiles) {
            FTree->Write(QLatin1String(name), content);
            // The files under keep/ are the older ones.
            SetModified(Path(QLatin1String(name)), QByteArray(name).startsWith("keep/") ? 1 : 10);
        }
        F = std::make_unique<TWindowFixture>();
        AppConfig.RecycleDelete = false;
        AppConfig.AutoBackup = false;
        AppConfig.ProtectedFolders.clear();
        QVERIFY(F->Scan(FTree->Path()));
        QCOMPARE(Model().rowCount(), 7);
    }
    void cleanup() {
        F.reset();
        FTree.reset();
        AppConfig.ProtectedFolders.clear();
    }

    // Every file that can be ticked is, and deleted for good; what stays is exactly what was
    // out of reach.
    void untouchableFilesSurviveDeletion_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("surviving");
        const QStringList keep = L({"keep/a.txt", "keep/sub/a.txt", "keep/b.txt"});
        QTest::newRow("protected in the settings") << QStringLiteral("settings") << keep;
        QTest::newRow("protected from the context menu, subfolders too")
            << QStringLiteral("menu") << keep;
        QTest::newRow("hidden by the filter")
            << QStringLiteral("filter")
            << L({"junk/a.txt", "junk/b.txt", "junk/sub/c.txt", "other/c.txt"});
        QTest::newRow("protected by an opened result file") << QStringLiteral("file") << keep;
        // The changed copy is not the same content any more, so the run keeps the other
        // one as the group's last copy.
        QTest::newRow("changed since the result was saved")
            << QStringLiteral("changed") << L({"junk/b.txt", "keep/b.txt"});
    }
    void untouchableFilesSurviveDeletion() {
        QFETCH(QString, how);
        QFETCH(QStringList, surviving);
        QTemporaryDir saved;
        const QString resultFile = saved.filePath(QStringLiteral("result.json"));
        if (how == QLatin1String("settings")) {
            AppConfig.ProtectedFolders = {(FTree->Path() + QStringLiteral("/keep")).toStdString()};
            Model().SetProtectedFolders(F->Window.Pane()->ProtectedFolders());
        } else if (how == QLatin1String("menu")) {
            SelectRow(Path("keep/a.txt"));
            ClickPopEntry(14);
        } else if (how == QLatin1String("filter")) {
            F->Window.Pane()->ResultsBar()->FilterEdit()->setText(QStringLiteral("/keep/"));
            QTRY_COMPARE(Model().rowCount(), 3);
        } else if (how == QLatin1String("file")) {
            AppConfig.ProtectedFolders = {(FTree->Path() + QStringLiteral("/keep/")).toStdString()};
            QVERIFY(F->Window.Pane()->SaveResultsTo(resultFile));
            AppConfig.ProtectedFolders.clear();
            QVERIFY(F->Window.Pane()->OpenResultsFrom(resultFile));
            QCOMPARE(Model().rowCount(), 7);
        } else if (how == QLatin1String("changed")) {
            QVERIFY(F->Window.Pane()->SaveResultsTo(resultFile));
            // Behind the program's back: same name, same size, another file.
            const QString changed = Path("junk/b.txt");
            Swap(QStringLiteral("junk/b.txt"), "BRAVO BRAVO");
            QVERIFY(F->Window.Pane()->OpenResultsFrom(resultFile));
            QVERIFY(Model()
                        .data(Model().index(F->RowOf(changed), 0), TFileListModel::ChangedRole)
                        .toBool());
        }
        TickEverything();
        TBoxAnswerer yes(mbYes);
        QVERIFY(F->Delete());
        QStringList left;
        for (const auto& [name, content] : kFiles)
            if (QFile::exists(Path(name)))
                left << QLatin1String(name);
        std::sort(surviving.begin(), surviving.end());
        std::sort(left.begin(), left.end());
        QCOMPARE(left.join(u','), surviving.join(u','));
        for (const QString& name : surviving)
            QVERIFY(!ReadAll(Path(name)).isEmpty());
    }

    void tickByFolder_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("folder only") << 10 << L({"junk/a.txt", "junk/b.txt"});
        QTest::newRow("with subfolders") << 11 << L({"junk/a.txt", "junk/b.txt", "junk/sub/c.txt"});
        QTest::newRow("untick folder only") << 12 << L({"junk/sub/c.txt"});
        QTest::newRow("untick with subfolders") << 13 << L({});
    }
    void tickByFolder() {
        QFETCH(int, tag);
        QFETCH(QStringList, ticked);
        if (tag >= 12) { // untick from a start where the whole of junk is ticked
            SelectRow(Path("junk/a.txt"));
            ClickPopEntry(11);
        }
        SelectRow(Path("junk/a.txt"));
        ClickPopEntry(tag);
        QStringList now;
        for (int row = 0; row < Model().rowCount(); ++row)
            if (Model().IsChecked(row))
                now << F->RowPath(row).mid(FTree->Path().size() + 1);
        std::sort(now.begin(), now.end());
        QCOMPARE(now, ticked);
    }

    void keysAndMouse() {
        TResultsView* view = F->Window.FileView();
        view->setFocus();
        view->setCurrentIndex(Model().index(0, 0));
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), 6);
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->currentIndex().row(), 0);
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(Model().IsChecked(0));
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(!Model().IsChecked(0));
        // Tick row 1 by hand, then Shift+Space on row 4 ticks 1..4.
        view->setCurrentIndex(Model().index(1, 0));
        QTest::keyClick(view, Qt::Key_Space);
        view->setCurrentIndex(Model().index(4, 0));
        QTest::keyClick(view, Qt::Key_Space, Qt::ShiftModifier);
        for (int row = 0; row < 7; ++row)
            QCOMPARE(Model().IsChecked(row), row >= 1 && row <= 4);
        // Shift+click on a box reaches back to the last box ticked by hand: row 4, unticked
        // now, so 4..6 go unticked too.
        view->setCurrentIndex(Model().index(4, 0));
        QTest::keyClick(view, Qt::Key_Space);
        const QRect box6 = TResultsDelegate::CheckRect(view->RowCellRect(6));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, box6.center());
        for (int row = 0; row < 7; ++row)
            QCOMPARE(Model().IsChecked(row), row >= 1 && row <= 3);
        // Ctrl+A: every file but the first of each group as shown.
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Model().GetCheckedCount(), 7 - 3);
        for (int row = 0; row < 7; ++row)
            QCOMPARE(Model().IsChecked(row),
                     Model().GroupPosition(row) != TFileListModel::GroupFirst);
        // The context menu's Delete counts the ticked files.
        SelectRow(Path("keep/a.txt"));
        TSkinPopupMenu* menu = F->Window.Pane()->ContextMenu();
        emit menu->aboutToShow();
        QVERIFY2(menu->EntryByTag(5)->text().contains(u'4'),
                 qPrintable(menu->EntryByTag(5)->text()));
        // The totals line tells the same.
        QVERIFY(
            F->Window.Pane()->ResultsBar()->TotalsLabel()->text().contains(QStringLiteral("4")));
    }

    void keepOneMenuOpensAtItsButton() {
        auto* button = F->Control<TSkinButton>("btnKeepOne");
        QTest::mouseClick(button, Qt::LeftButton);
        TSkinPopupMenu* menu = F->Window.Pane()->KeepOneMenu();
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->geometry().left(), button->mapToGlobal(QPoint(0, 0)).x());
        // The shortest path in each group is kept; ties go by the date rule.
        menu->EntryByTag(8)->trigger();
        menu->hide();
        for (const char* kept : {"keep/a.txt", "keep/b.txt", "other/c.txt"})
            QVERIFY2(!Model().IsChecked(F->RowOf(Path(kept))), kept);
        QCOMPARE(Model().GetCheckedCount(), 4);
    }

    // A file swapped behind the program's back is refused, and the row says why.
    void refusedDeletionLeavesItsReasonOnTheRow() {
        const QString swapped = Path("junk/a.txt");
        Swap(QStringLiteral("junk/a.txt"), "alpha");
        Model().SetChecked(F->RowOf(swapped), true);
        TBoxAnswerer yes(mbYes);
        QVERIFY(F->Delete());
        QVERIFY(QFile::exists(swapped));
        const int row = F->RowOf(swapped);
        QVERIFY(row >= 0);
        QVERIFY(
            !Model().data(Model().index(row, 0), TFileListModel::FailedRole).toString().isEmpty());
    }

    void previewShowsPicturesAndTexts() {
        QTemporaryDir dir;
        QImage big(3000, 1500, QImage::Format_RGB32);
        big.fill(Qt::darkCyan);
        const QString picture = dir.filePath(QStringLiteral("big.png"));
        QVERIFY(big.save(picture));
        TPreviewContent content = LoadPreview(QFile::encodeName(picture), QSize(300, 300));
        QCOMPARE(content.Image.size(), QSize(300, 150));
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int line = 0; line < 500; ++line)
            file.write("line " + QByteArray::number(line) + " \xC3\xA9t\xC3\xA9\n");
        file.close();
        content = LoadPreview(QFile::encodeName(text), QSize(300, 300));
        QVERIFY(content.Image.isNull());
        QVERIFY(content.Text.startsWith(QStringLiteral("line 0 \u00E9t\u00E9\nline 1")));
        QVERIFY(content.Text.count(u'\n') < 100);
        const QString binary = dir.filePath(QStringLiteral("data.bin"));
        QFile raw(binary);
        QVERIFY(raw.open(QIODevice::WriteOnly));
        raw.write(QByteArray("\x00\x01\x02\x03", 4).repeated(100));
        raw.close();
        content = LoadPreview(QFile::encodeName(binary), QSize(300, 300));
        QVERIFY(content.Image.isNull() && content.Text.isEmpty() && !content.Info.isEmpty());
        // A link in the file's place is not followed.
        const QString link = dir.filePath(QStringLiteral("link.png"));
        QVERIFY(QFile::link(picture, link));
        QVERIFY(LoadPreview(QFile::encodeName(link), QSize(300, 300)).Missing);

        // The panel follows the focused row without the list waiting for it.
        F->Control<TSkinButton>("btnPreview")->click();
        QVERIFY(F->Window.Pane()->PreviewPanel()->isVisible());
        QVERIFY(AppConfig.ShowPreview);
        const int before = F->Window.Pane()->PreviewPanel()->Shown();
        F->Window.FileView()->setCurrentIndex(Model().index(F->RowOf(Path("keep/b.txt")), 0));
        QTRY_VERIFY(F->Window.Pane()->PreviewPanel()->Shown() > before);
        QCOMPARE(F->Window.Pane()->PreviewPanel()->Content().Text, QStringLiteral("bravo bravo"));
        F->Control<TSkinButton>("btnPreview")->click();
        QVERIFY(!AppConfig.ShowPreview);
    }

private:
    TFileListModel& Model() { return *F->Window.FileModel(); }
    /// Puts another file with Content in Relative's place, as a sync tool would: written
    /// beside it and renamed over it, so it is surely another inode.
    void Swap(const QString& Relative, const QByteArray& Content) {
        FTree->Write(Relative + QStringLiteral(".new"), Content);
        QCOMPARE(::rename(QFile::encodeName(Path(Relative + QStringLiteral(".new"))).constData(),
                          QFile::encodeName(Path(Relative)).constData()),
                 0);
    }
    QString Path(const QString& Relative) const { return FTree->Path() + u'/' + Relative; }
    QString Path(const char* Relative) const { return Path(QString::fromUtf8(Relative)); }
    void SelectRow(const QString& File) {
        const int row = F->RowOf(File);
        QVERIFY(row >= 0);
        F->Window.FileView()->setCurrentIndex(Model().index(row, 0));
    }
    void ClickPopEntry(int Tag) {
        TSkinPopupMenu* menu = F->Window.Pane()->ContextMenu();
        emit menu->aboutToShow();
        QAction* entry = menu->EntryByTag(Tag);
        QVERIFY(entry && entry->isEnabled());
        entry->trigger();
    }
    /// Asks the model to tick every row, hidden ones included, as a careless caller might.
    void TickEverything() {
        std::vector<TItemRow> rows = Model().ItemRows();
        for (TItemRow& row : rows)
            row.Checked = true;
        Model().ApplyChecks(rows);
    }

    std::unique_ptr<TTempTree> FTree;
    std::unique_ptr<TWindowFixture> F;
};

TARNWICK_GUI_TEST_MAIN(TResultsWindowTest)

#include "MainWindowResultsTest.moc"
