// SPDX-License-Identifier: GPL-3.0-or-later
// The results list with 1,000,000 rows: time to fill the model, to lay out and paint the
// view the first time, to scroll page by page and by jumps, to sort by each key and to
// filter (goal: under a second each, with the repaint), and to empty it again.
//   tarnwick_results_model_bench [rows]     (offscreen unless a display is given)
#include "engine/DuplicateFile.h"
#include "engine/FileStore.h"
#include "gui/mainwindow/FileListModel.h"
#include "gui/mainwindow/ResultsView.h"
#include "gui/toolkit/ImgData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

/// A million engine records in groups of two to five, as a big scan would deliver them.
struct TBenchResult {
    TFileStore Store;
    std::vector<const TFolderEntry*> Folders;
    std::deque<std::string> Names;
    std::vector<TDuplicateFile> Files;
    TDuplicateResult Groups;

    explicit TBenchResult(int Rows) {
        // Folders as the walk keeps them: a tree of names, each path built where shown.
        const TFolderEntry* top = Store.NewFolder("/home/ada/", 0);
        const TFolderEntry* pictures = Store.NewFolderEntry("Pictures/", 0, top);
        const TFolderEntry* camera = nullptr;
        for (int n = 0; n < 2000; ++n) {
            if (n % 100 == 0)
                camera = Store.NewFolderEntry(
                    Store.CopyText("Camera " + std::to_string(n / 100) + "/"), 0, pictures);
            Folders.push_back(Store.NewFolderEntry(
                Store.CopyText("album " + std::to_string(n) + "/"), 0, camera));
        }
        Files.reserve(static_cast<std::size_t>(Rows));
        QRandomGenerator random(7);
        while (static_cast<int>(Files.size()) < Rows) {
            const int size = std::min(2 + static_cast<int>(random.bounded(4)),
                                      Rows - static_cast<int>(Files.size()));
            const std::string& name =
                Names.emplace_back("IMG_" + std::to_string(Names.size()) + ".jpg");
            TDuplicateGroup group;
            for (int k = 0; k < std::max(size, 1); ++k) {
                TDuplicateFile file{};
                file.FolderEntry = Folders[random.bounded(static_cast<int>(Folders.size()))];
                file.Name = name.c_str();
                file.CreateTime = 45000.25 + k;
                file.LastTime = 45100.5 + k;
                file.FileSize = 1000 + static_cast<std::int64_t>(random.bounded(9000000));
                Files.push_back(file);
                group.push_back(&Files.back());
            }
            Groups.push_back(std::move(group));
        }
    }
};

double Ms(const QElapsedTimer& Timer) {
    return static_cast<double>(Timer.nsecsElapsed()) / 1e6;
}

struct TFrames {
    double Total = 0;
    double Worst = 0;
    int Count = 0;
    void Add(double Ms) {
        Total += Ms;
        Worst = std::max(Worst, Ms);
        ++Count;
    }
};

/// Moves the list to each position and paints it at once, as a scroll would.
TFrames Scroll(TResultsView& View, const std::vector<int>& Positions) {
    TFrames frames;
    for (int position : Positions) {
        QElapsedTimer timer;
        timer.start();
        View.verticalScrollBar()->setValue(position);
        View.viewport()->repaint();
        frames.Add(Ms(timer));
    }
    return frames;
}

void PrintFrames(const char* What, const TFrames& Frames) {
    std::printf("%-34s %6d frames, mean %6.2f ms, worst %6.2f ms\n", What, Frames.Count,
                Frames.Total / Frames.Count, Frames.Worst);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    TImgData skin;
    skin.ApplyTo(app);

    QElapsedTimer timer;
    timer.start();
    const TBenchResult result(rows);
    std::printf("records made:                      %8.1f ms (%d rows, %zu groups)\n", Ms(timer),
                rows, result.Groups.size());

    {
        TFileListModel alone;
        timer.restart();
        alone.LoadResults(result.Groups);
        std::printf("fill a model without a view:       %8.1f ms\n", Ms(timer));
    }

    TFileListModel model;
    TResultsView view;
    view.SetFileModel(&model);
    view.resize(948, 460); // the list's size in a 960 x 640 window
    view.show();
    QApplication::processEvents();

    timer.restart();
    const int added = model.LoadResults(result.Groups);
    const double fill = Ms(timer);
    timer.restart();
    view.viewport()->repaint(); // lays out every row and paints the first page
    const double firstPaint = Ms(timer);
    std::printf("fill the model:                    %8.1f ms (%d rows)\n", fill, added);
    std::printf("first layout and paint of the view:%8.1f ms\n", firstPaint);
    std::printf("load total (model and view):       %8.1f ms\n", fill + firstPaint);

    QScrollBar& bar = *view.verticalScrollBar();
    const int page = bar.pageStep();
    std::vector<int> pages;
    for (int position = 0; position < std::min(bar.maximum(), 300 * page); position += page)
        pages.push_back(position);
    PrintFrames("scroll page by page (first 300):", Scroll(view, pages));
    std::vector<int> steps;
    for (int position = bar.maximum() / 2, n = 0; n < 300; ++n, position += 40)
        steps.push_back(position);
    PrintFrames("scroll row by row (mid-list):", Scroll(view, steps));
    std::vector<int> jumps;
    QRandomGenerator random(11);
    for (int n = 0; n < 300; ++n)
        jumps.push_back(static_cast<int>(random.bounded(bar.maximum() + 1)));
    PrintFrames("jump to random places:", Scroll(view, jumps));

    // Each order as a header click or the order box asks for it, with the repaint after.
    const std::pair<const char*, int> orders[] = {
        {"sort by space wasted:", TFileListModel::SortByWasted},
        {"sort by name:", TFileListModel::colFileName},
        {"sort by folder:", TFileListModel::colFolderName},
        {"sort by size:", TFileListModel::colFileSize},
        {"sort by modified:", TFileListModel::colLastDate},
        {"back to the order found:", TFileListModel::SortNone},
    };
    for (const auto& [what, column] : orders) {
        timer.restart();
        view.ApplyOrder(column, Qt::DescendingOrder);
        view.viewport()->repaint();
        std::printf("%-35s%8.1f ms\n", what, Ms(timer));
    }
    const std::pair<const char*, const char*> filters[] = {
        {"filter by text (a tenth shown):", "album 1"},
        {"filter by mask:", "*/album 12*/IMG_1*.jpg"},
        {"filter cleared:", ""},
    };
    for (const auto& [what, text] : filters) {
        timer.restart();
        model.SetFilter(QString::fromUtf8(text));
        view.viewport()->repaint();
        std::printf("%-35s%8.1f ms (%d rows shown)\n", what, Ms(timer), model.rowCount());
    }
    model.SetFilter(QStringLiteral("album 1"));
    timer.restart();
    view.ApplyOrder(TFileListModel::SortByWasted, Qt::DescendingOrder);
    view.viewport()->repaint();
    std::printf("%-35s%8.1f ms\n", "sort a filtered list by space:", Ms(timer));
    model.SetFilter({});

    for (int row = 0; row < rows; row += 2)
        model.SetChecked(row, true);
    timer.restart();
    model.ClearFileList();
    view.viewport()->repaint();
    std::printf("empty the list:                    %8.1f ms\n", Ms(timer));
    return 0;
}
