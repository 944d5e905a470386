// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderWalker.h"

#include "SearchTree.h"
#include "engine/FileStore.h"
#include "engine/ProgressPoster.h"

#include <atomic>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The files below folder as one thread listing depth first would meet them: each folder's
// entries in the order the system lists them, a folder's files where it comes.
void ListingOrder(const std::string& folder, std::vector<std::string>& out) {
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        if (fs::is_directory(fs::symlink_status(path)))
            ListingOrder(path, out);
        else
            out.push_back(path);
    }
    closedir(dir);
}

TEST(FolderWalker, RecordsComeInTheOrderOfOneDepthFirstListingWhateverTheThreads) {
    // Enough files, with names of every length, that each thread's records and names fill
    // several blocks of its store and break off at every point of a block's end.
    TSearchTree tree;
    for (int i = 0; i < 12000; ++i) {
        std::string folder = "f" + std::to_string(i % 7);
        if (i % 3 == 0)
            folder += "/deeper" + std::to_string(i % 5);
        const std::size_t length = 1 + static_cast<std::size_t>(i * 37) % 240;
        std::string name = std::to_string(i) + "-";
        name += std::string(length > name.size() ? length - name.size() : 0, 'n');
        fs::create_directories(tree.Path(folder));
        std::ofstream(tree.Path(folder + "/" + name)) << i;
    }
    std::vector<std::string> expected;
    ListingOrder(tree.Root().string(), expected);
    ASSERT_EQ(expected.size(), 12000u);

    for (const unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(threads);
        TWalkOptions options;
        options.Locations = {tree.Root().string()};
        options.Threads = threads;
        std::atomic<std::int32_t> stop{0};
        TProgressPoster poster(nullptr);
        TWalkedFolders walked;
        options.Folders = &walked;
        // Records already in the list stay first; the new ones count on from them.
        TDuplicateFile earlier{};
        earlier.Name = "earlier";
        std::vector<TDuplicateFile*> files{&earlier};
        TFileStore store;
        TFolderWalker(options, stop, poster).Run(files, store);
        ASSERT_EQ(files.size(), expected.size() + 1);
        EXPECT_EQ(files[0], &earlier);
        ASSERT_EQ(walked.FolderOf.size(), expected.size());
        for (std::size_t i = 1; i < files.size(); ++i) {
            ASSERT_EQ(files[i]->FileName(), expected[i - 1]) << i;
            ASSERT_EQ(files[i]->Order, i);
            // The walked folder of each record is the one that holds it.
            ASSERT_EQ(walked.Folders[walked.FolderOf[i - 1]].Path(), files[i]->FolderPath());
        }
    }
}

} // namespace
