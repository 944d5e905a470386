// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the main window's three faces into PNG files so that the look can be judged:
//   tarnwick_gui_screenshots <folder>
// The results face comes from a real scan of a small made-up tree.
#include "GuiTestSupport.h"
#include "ScreenshotSupport.h"
#include "config/AppConfig.h"
#include "engine/SearchHolper.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/mainwindow/SearchProgressRelay.h"
#include "gui/mainwindow/frmTRKMain.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace {

// Groups of two or three paths share a ShotContent seed and size, and two files stand alone with
// their own seed.
void MakeTree(const TShotTree& Tree) {
    const struct {
        const char* Path;
        int Seed;
        int Size;
    } files[] = {
        {"Pictures/2023/Holiday/IMG_2041.jpg", 1, 2400000},
        {"Pictures/Phone backup/IMG_2041.jpg", 1, 2400000},
        {"Desktop/IMG_2041 (copy).jpg", 1, 2400000},
        {"Documents/Taxes/return-2023.pdf", 2, 830000},
        {"Downloads/return-2023.pdf", 2, 830000},
        {"Music/Albums/Night Drive/04 Harbour Lights.mp3", 3, 5200000},
        {"Downloads/04 Harbour Lights.mp3", 3, 5200000},
        {"Documents/Projects/budget.xlsx", 4, 48000},
        {"Documents/Projects/old/budget.xlsx", 4, 48000},
        {"Documents/Projects/old/budget-v2.xlsx", 4, 48000},
        {"Videos/birthday.mp4", 5, 9100000},
        {"Desktop/birthday.mp4", 5, 9100000},
        {"Documents/notes.txt", 6, 1200},
        {"Documents/letter.odt", 7, 21000},
    };
    for (const auto& file : files)
        Tree.Write(QLatin1String(file.Path), ShotContent(file.Seed, file.Size));
}

// Posts a scan's progress straight to the relay with no search running, so the scanning face can
// be shot with fixed figures. The sequence is a start, the counting steps, the start of hashing
// and 740 hash events that all name the same picture path.
void FeedScanning(TSearchProgressRelay& Relay, const QString& Root) {
    Relay.PostSearchProgress({spStart, 0, {}});
    Relay.PostSearchProgress({spBeginCountFiles, 0, {}});
    Relay.PostSearchProgress({spCountFiles, 48213, {}});
    Relay.PostSearchProgress({spEndCountFiles, 2311, {}});
    Relay.PostSearchProgress({spBeginHash, 2311, {}});
    for (int n = 0; n < 740; ++n)
        Relay.PostSearchProgress(
            {spHashFile, 0,
             (Root + QStringLiteral("/Pictures/2023/Holiday/IMG_2041.jpg")).toStdString()});
}

} // namespace

// Three shots are taken: idle before any scan, scanning while fed made-up progress, and results
// from a real scan of the whole tree. The exit code is 1 if any save fails.
int main(int argc, char* argv[]) {
    TPrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = ShotFolder(argc, argv);
    TImgData skin;
    skin.ApplyTo(app);
    TShotTree tree;
    MakeTree(tree);

    TSearchHolper holder;
    TSearchProgressRelay relay;
    TfrmTRKMain window(&holder, &relay);
    // The idle face is shot with three folders of the tree included.
    AppConfig.includePath = {(tree.Path() + QStringLiteral("/Pictures")).toStdString(),
                             (tree.Path() + QStringLiteral("/Documents")).toStdString(),
                             (tree.Path() + QStringLiteral("/Desktop")).toStdString()};
    AppConfig.CompareMode = 2;
    window.show();
    Settle();
    bool ok = SaveShot(window, folder, "main-idle.png");

    FeedScanning(relay, tree.Path());
    Settle(400);
    // SaveShot runs before && ok, so a failed shot does not stop the later ones.
    ok = SaveShot(window, folder, "main-scanning.png") && ok;
    // The made-up scan is closed with spFinish, and btnCanceDelClick is called before a real
    // search is started over the whole tree root.
    relay.PostSearchProgress({spFinish, 0, {}});
    Settle();

    window.btnCanceDelClick();
    AppConfig.includePath = {tree.Path().toStdString()};
    window.StartSearch();
    QElapsedTimer wait;
    wait.start();
    while (window.Face() != TfrmTRKMain::TFace::fcResult && wait.elapsed() < 20000)
        Settle(20);
    TFileListModel& model = *window.FileModel();
    // Rows 1, 2, 4 and 6 are ticked only where the scan produced that many rows.
    for (int row : {1, 2, 4, 6})
        if (row < model.rowCount())
            model.SetChecked(row, true);
    window.FileView()->setCurrentIndex(model.index(8, 0));
    Settle();
    ok = SaveShot(window, folder, "main-results.png") && ok;
    return ok ? 0 : 1;
}
