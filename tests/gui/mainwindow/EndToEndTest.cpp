// SPDX-License-Identifier: GPL-3.0-or-later
// One real scan per comparison mode through the program's own engine instance and relay,
// started by a click on Scan, on a real X server (xvfb-run): the groups arrive in bands and
// the window on screen shows them.
#include "ElapsedSeconds.h"
#include "GuiTestSupport.h"
#include "config/AppConfig.h"
#include "config/LangFormat.h"
#include "config/LangText.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/mainwindow/frmTRKMain.h"
#include "gui/toolkit/SkinButton.h"
#include "gui/toolkit/SkinLabel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

// One window serves every data row. It is built once in initTestCase and brought back to the idle
// face at the end of each row.
class TEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The band check reads pixels from the X server, so the test stops at once on any other
        // platform.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        FTree.Write(QStringLiteral("a/photo.jpg"), "AAAA");
        FTree.Write(QStringLiteral("b/photo.jpg"), "AAAA");
        FTree.Write(QStringLiteral("d/photo.jpg"), "BBBB");
        FTree.Write(QStringLiteral("a/report.txt"), "hello world");
        FTree.Write(QStringLiteral("c/copy of report.txt"), "hello world");
        for (const char* name : {"a/empty1", "b/empty2", "c/empty3"})
            FTree.Write(QLatin1String(name), {});
        FWindow = std::make_unique<TfrmTRKMain>();
        FWindow->move(0, 0);
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    }
    void cleanupTestCase() { FWindow.reset(); }

    void scanEachMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("files");
        // Same name and size: the three 4-byte photo.jpg files make one group of 3. By content:
        // "AAAA" twice and "hello world" twice make 2 groups of 4 files. Empty files: the three
        // empties make 1 group of 3.
        QTest::newRow("same name and size") << 0 << 1 << 3;
        QTest::newRow("same content, sample") << 1 << 2 << 4;
        QTest::newRow("same content, whole") << 2 << 2 << 4;
        QTest::newRow("empty files") << 3 << 1 << 3;
    }
    void scanEachMode() {
        QFETCH(int, mode);
        QFETCH(int, groups);
        QFETCH(int, files);
        AppConfig.CompareMode = mode;
        AppConfig.includePath = {FTree.Path().toStdString()};
        // Hiding and showing again refreshes the path box with the new location.
        FWindow->hide();
        FWindow->show(); // shows the locations in the path box
        // Started before the click, so the time it reads afterwards is an upper bound for the
        // scan; the lower bound passed is 0.
        QElapsedTimer around;
        around.start();
        Click("btnScan");
        QTRY_COMPARE_WITH_TIMEOUT(FWindow->Face(), TfrmTRKMain::TFace::fcResult, 20000);
        const qint64 high = around.elapsed();
        QCOMPARE(FWindow->FileModel()->rowCount(), files);
        QCOMPARE(int(FWindow->FileModel()->GroupsAdded()), groups);
        // lblc must show the counts with a whole number of seconds between 0 and high/1000, both
        // rounded down.
        QVERIFY(ShowsElapsedWithin(FWindow->findChild<TSkinLabel*>(QStringLiteral("lblc"))->text(),
                                   groups, files, 0, high));
        CheckBandOnScreen();
        // Going back to idle lets the next data row click Scan again.
        Click("btnBack");
        QCOMPARE(FWindow->Face(), TfrmTRKMain::TFace::fcIdle);
    }

private:
    void Click(const char* Name) {
        auto* button = FWindow->findChild<TSkinButton*>(QLatin1String(Name));
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    /// The first row's band, as the X server shows it.
    void CheckBandOnScreen() {
        TResultsView* view = FWindow->FileView();
        // A short wait gives the server time to draw the rows before the grab.
        QTest::qWait(100);
        const QRect cell = view->RowCellRect(0);
        // A point 3 pixels inside the right edge of the first row's cell, at its vertical middle,
        // mapped to window coordinates.
        const QPoint inBand =
            view->viewport()->mapTo(FWindow.get(), QPoint(cell.right() - 3, cell.center().y()));
        const QImage screen = FWindow->screen()->grabWindow(FWindow->winId()).toImage();
        const qreal ratio = screen.devicePixelRatio();
        // The grab is in device pixels, so the point is scaled by the ratio. The first row's band
        // must use GroupColor1.
        QCOMPARE(screen.pixelColor(inBand * ratio), ColorFromRef(AppConfig.GroupColor1));
    }

    TTempTree FTree;
    // Held by pointer so cleanupTestCase can destroy the window while the application object still
    // exists.
    std::unique_ptr<TfrmTRKMain> FWindow;
};

TARNWICK_GUI_TEST_MAIN(TEndToEndTest)

#include "EndToEndTest.moc"
