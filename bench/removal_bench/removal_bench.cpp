// SPDX-License-Identifier: GPL-3.0-or-later
// What a deletion run costs per file removed, on many small duplicate pairs.
//
//   removal_bench <work folder> [pairs, default 10000] [rounds, default 3]
//
// Writes <pairs> pairs of small identical files (each pair its own content) under
// <work folder>/tree, builds the rows as a whole-MD5 scan would (the first file of each pair
// kept, the second ticked), and times TBackupThread::Execute alone, permanently and to the
// trash (XDG_DATA_HOME is pointed into the work folder), with verification on and off. The
// tree is written again before each run, and the page cache is warm: the figure is the
// checks and the removal, not the disk.
#include "app/deletion/BackupThread.h"
#include "engine/ContentHasher.h"
#include "engine/DuplicateFile.h"
#include "engine/FileStore.h"
#include "platform/LocalTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TTree {
    TFileStore Store;
    std::deque<TDuplicateFile> Files;
    std::vector<TItemRow> Rows;
};

void Record(TTree& tree, const std::string& path, std::uint32_t group, bool checked) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        std::exit(1);
    const std::size_t slash = path.rfind('/');
    TDuplicateFile& file = tree.Files.emplace_back();
    file.FolderEntry = tree.Store.NewFolder(std::string_view(path).substr(0, slash + 1), st.st_dev);
    file.Name = tree.Store.CopyText(std::string_view(path).substr(slash + 1));
    file.Order = static_cast<std::uint32_t>(tree.Files.size() - 1);
    file.FileSize = st.st_size;
    file.Inode = st.st_ino;
    file.LastTime = platform::UnixToLocalDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    file.CreateTime = file.LastTime;
    file.Md5 = GetFileMd5(path, true);
    TItemRow row;
    row.DupFile = &file;
    row.Group = group;
    row.Checked = checked;
    tree.Rows.push_back(row);
}

void Build(TTree& tree, const fs::path& root, int pairs) {
    fs::remove_all(root);
    for (int i = 0; i < pairs; ++i) {
        const fs::path folder = root / ("d" + std::to_string(i % 100));
        fs::create_directories(folder);
        std::string body;
        for (int k = 0; k < 4; ++k)
            body += "content of pair " + std::to_string(i) + "\n";
        for (const char* name : {"a", "b"}) {
            const std::string path = folder / (name + std::to_string(i) + ".txt");
            std::ofstream(path, std::ios::binary) << body;
            Record(tree, path, static_cast<std::uint32_t>(i), *name == 'b');
        }
    }
}

double Seconds(const fs::path& work, int pairs, bool recycle, bool verify) {
    TTree tree;
    Build(tree, work / "tree", pairs);
    fs::remove_all(work / "data");
    TDeleteOptions options;
    options.Mode = dtMd5;
    options.RecycleDelete = recycle;
    options.AutoBackup = false;
    options.VerifyBeforeDelete = verify;
    std::int64_t failed = 0;
    TBackupThread run(
        tree.Rows, options,
        [&](const TDeleteStatus& s) {
            failed += s.Code == dsDeleteTotals ? s.Failed : 0;
            return s.Code == dsDeleteFailed ? faDoNotAskAgain : 0;
        },
        nullptr);
    const auto start = std::chrono::steady_clock::now();
    run.Execute();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (failed != 0 || run.Succeeded() != pairs) {
        std::fprintf(stderr, "%lld failed, %lld deleted\n", static_cast<long long>(failed),
                     static_cast<long long>(run.Succeeded()));
        std::exit(1);
    }
    return elapsed.count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: removal_bench <work folder> [pairs] [rounds]\n");
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    ::setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    for (const bool recycle : {false, true})
        for (const bool verify : {true, false}) {
            std::vector<double> times;
            for (int r = 0; r < rounds; ++r)
                times.push_back(Seconds(work, pairs, recycle, verify));
            std::sort(times.begin(), times.end());
            std::printf("%-9s verify %-3s: %7.1f us per file removed (median of %d)\n",
                        recycle ? "trash" : "permanent", verify ? "on" : "off",
                        times[times.size() / 2] / pairs * 1e6, rounds);
        }
    fs::remove_all(work / "tree");
    fs::remove_all(work / "data");
    return 0;
}
