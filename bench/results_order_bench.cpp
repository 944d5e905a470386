// SPDX-License-Identifier: GPL-3.0-or-later
// The results list's order and filter without any widget, on 1,000,000 rows: the time to lay
// the rows out by each sort key, both ways, and under a few filters. The model's own figures,
// with the view's repaint, come from results_model_bench.
//   tarnwick_results_order_bench [rows]
#include "app/results/ResultsOrder.h"
#include "engine/DuplicateFile.h"
#include "engine/FileStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

/// Engine records in groups of two to five, as a big scan would deliver them.
struct TBenchRows {
    // The deques keep Names' c_str pointers and the addresses of Files' elements valid as more are
    // appended. A vector would move them and leave the pointers in Rows and in each TDuplicateFile
    // dangling.
    TFileStore Store;
    std::vector<const TFolderEntry*> Folders;
    std::deque<std::string> Names;
    std::deque<TDuplicateFile> Files;
    std::vector<TFileItemData> Rows;

    explicit TBenchRows(std::size_t Count) {
        // There are 2000 album folders, 100 under each "Camera" folder, so the paths run from
        // Camera 0 to Camera 19.
        for (int n = 0; n < 2000; ++n)
            Folders.push_back(Store.NewFolder("/home/ada/Pictures/Camera " +
                                                  std::to_string(n / 100) + "/album " +
                                                  std::to_string(n) + "/",
                                              0));
        // The fixed seed gives the same rows on every run, so figures from different runs can be
        // compared.
        std::mt19937 random(7);
        Rows.reserve(Count);
        for (std::uint32_t group = 0; Rows.size() < Count; ++group) {
            // Each group holds 2 to 5 rows, and the last group is cut to the rows still missing.
            // With Count 7 and a first group of 5, the second group gets min(size, 2) rows. A
            // remainder of 1 gives a one-row group.
            const std::size_t size = std::min<std::size_t>(2 + random() % 4, Count - Rows.size());
            const std::string& name = Names.emplace_back("IMG_" + std::to_string(group) + ".jpg");
            for (std::size_t k = 0; k < size; ++k) {
                TDuplicateFile file{};
                file.FolderEntry = Folders[random() % Folders.size()];
                file.Name = name.c_str();
                file.CreateTime = 45000.25 + static_cast<double>(k);
                file.LastTime = 45100.5 + static_cast<double>(random() % 1000);
                file.FileSize = 1000 + static_cast<std::int64_t>(random() % 9000000);
                // Every row of one group carries the same group number.
                Rows.push_back({&Files.emplace_back(file), 0, group});
            }
        }
    }
};

double MsSince(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
        .count();
}

} // namespace

int main(int argc, char* argv[]) {
    const std::size_t count =
        argc > 1 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[1]))) : 1000000;
    TBenchRows rows(count);
    const char* const keys[] = {"none", "name", "folder", "size", "modify", "create", "wasted"};
    // The label is keys[key + 1]. It lines up only while skNone is -1 and the keys run without
    // gaps up to skWasted.
    for (int key = TResultsOrder::skNone; key <= TResultsOrder::skWasted; ++key)
        for (bool descending : {false, true}) {
            // A fresh TResultsOrder is made for each run, so no sort state from an earlier key
            // carries over.
            TResultsOrder order;
            order.SetSort(key, descending);
            const auto start = std::chrono::steady_clock::now();
            const TShownRows shown = order.Arrange(rows.Rows);
            std::printf("sort by %-6s %-4s %8.1f ms (%zu rows, %lld groups)\n", keys[key + 1],
                        descending ? "desc" : "asc", MsSince(start), shown.View.size(),
                        static_cast<long long>(shown.Groups));
        }
    for (const char* filter : {"album 1", "IMG_7*.jpg", "nowhere"}) {
        TResultsOrder order;
        order.SetFilter(filter);
        const auto start = std::chrono::steady_clock::now();
        // The timing covers setting Hidden on every row as well as Arrange. Each filter overwrites
        // the flags left by the one before.
        for (TFileItemData& row : rows.Rows)
            row.Hidden = order.Hides(*row.DupFile) ? 1 : 0;
        const TShownRows shown = order.Arrange(rows.Rows);
        std::printf("filter %-12s     %8.1f ms (%zu rows shown)\n", filter, MsSince(start),
                    shown.View.size());
    }
    return 0;
}
