// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderEntry.h"

#include "SearchTree.h"
#include "engine/FileStore.h"
#include "engine/FolderWalker.h"
#include "engine/ProgressPoster.h"
#include "engine/SearchHolper.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(FolderEntry, PathsJoinTheNamesOfTheChainAfterWhatOutHolds) {
    TFileStore store;
    const TFolderEntry* top = store.NewFolder("/data/", 7);
    const TFolderEntry* a = store.NewFolderEntry("a\xff/", 7, top);
    const TFolderEntry* b = store.NewFolderEntry("b b/", 8, a);
    EXPECT_EQ(top->Path(), "/data/");
    EXPECT_EQ(a->Path(), "/data/a\xff/");
    EXPECT_EQ(b->Path(), "/data/a\xff/b b/");
    EXPECT_EQ(b->Length, b->Path().size());
    EXPECT_EQ(b->TextLength(), 4u);
    std::string out = "x:";
    b->AppendPath(out);
    EXPECT_EQ(out, "x:/data/a\xff/b b/");

    TDuplicateFile record{};
    record.FolderEntry = b;
    record.Name = "n";
    EXPECT_EQ(record.FolderPath(), "/data/a\xff/b b/");
    EXPECT_EQ(record.FileName(), "/data/a\xff/b b/n");
    EXPECT_EQ(record.FolderLength(), b->Length);
    EXPECT_EQ(record.Device(), 8u);
    TDuplicateFile none{};
    none.Name = "n";
    EXPECT_EQ(none.FolderPath(), "");
    EXPECT_EQ(none.FileName(), "n");
}

// A tree whose paths the walk has to rebuild from names: names that are not UTF-8, and
// folders so deep that the paths of their files reach 4,096 bytes and beyond, which only
// folder descriptors can reach.
class FolderPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string root = tree.Root().string();
        for (const char* name : {"top.bin", "caf\xe9/x.bin", "caf\xe9/\xff\xfe name.bin",
                                 "d\x80ir/sub dir/line\nbreak.bin", "same/same/same.bin"}) {
            tree.Write(name, "content");
            expected.insert(root + "/" + name);
        }
        // Folders of 200-byte names until the folder's path is close to PATH_MAX.
        std::string deep = root;
        for (char c = 'a'; deep.size() + 202 < PATH_MAX - 100; ++c)
            deep += "/" + std::string(200, c);
        fs::create_directories(deep);
        deepFolder = deep + "/";
        const TUniqueFd folder(open(deep.c_str(), O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder.Valid()) << std::strerror(errno);
        // One file path exactly PATH_MAX bytes long, and ones beyond it.
        const std::size_t exact = PATH_MAX - deepFolder.size();
        ASSERT_LT(exact, 256u);
        for (const std::string& name :
             {std::string(exact, 'e'), std::string(250, 'f'), std::string(240, 'g') + "\xfe"}) {
            const TUniqueFd file(
                openat(folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            ASSERT_TRUE(file.Valid()) << std::strerror(errno);
            ASSERT_EQ(write(file.Get(), "content", 7), 7);
            deepNames.push_back(name);
            expected.insert(deepFolder + name);
        }
        ASSERT_EQ((deepFolder + deepNames[0]).size(), std::size_t{PATH_MAX});
    }

    void TearDown() override {
        // The tree's removal goes by path: the files beyond PATH_MAX go by descriptor first.
        const TUniqueFd folder(open(deepFolder.c_str(), O_DIRECTORY | O_CLOEXEC));
        for (const std::string& name : deepNames)
            unlinkat(folder.Get(), name.c_str(), 0);
    }

    // What is wrong with the records' paths, empty for nothing.
    std::string Faults(const std::vector<const TDuplicateFile*>& files) const {
        std::string faults;
        std::set<std::string> seen;
        for (const TDuplicateFile* file : files) {
            const std::string path = file->FileName();
            const std::string folder = file->FolderPath();
            if (path != folder + file->Name)
                faults += path + ": folder " + folder + "\n";
            if (folder.size() != file->FolderLength() || folder.empty() || folder.back() != '/')
                faults += path + ": folder length " + std::to_string(file->FolderLength()) + "\n";
            seen.insert(path);
        }
        for (const std::string& path : expected)
            if (!seen.contains(path))
                faults += "missing: " + path + "\n";
        for (const std::string& path : seen)
            if (!expected.contains(path))
                faults += "not walked: " + path + "\n";
        return faults;
    }

    TSearchTree tree;
    std::set<std::string> expected;
    std::string deepFolder;
    std::vector<std::string> deepNames;
};

TEST_F(FolderPathTest, PathsBuiltOnDemandAreTheWalkedPathsByteForByte) {
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        TWalkOptions options;
        options.Locations = {tree.Root().string()};
        options.Threads = threads;
        std::atomic<std::int32_t> stop{0};
        TProgressPoster poster(nullptr);
        std::vector<TDuplicateFile*> files;
        TFileStore store;
        TFolderWalker(options, stop, poster).Run(files, store);
        EXPECT_EQ(Faults({files.begin(), files.end()}), "");
    }
}

TEST_F(FolderPathTest, TheResultKeepsThePathsWhenItsStoreIsCompacted) {
    // Every file holds the same content, so the result holds them all, each read through
    // the path its record builds, in a store copied from the walk's.
    TSearchHolper holder;
    TSearchRequest request;
    request.Mode = dtMd5;
    request.Locations = {tree.Root().string()};
    ASSERT_EQ(RunSearch(holder, request).size(), 1u);
    std::vector<const TDuplicateFile*> files;
    for (const auto& group : *holder.DuplicateResult())
        files.insert(files.end(), group.begin(), group.end());
    EXPECT_EQ(Faults(files), "");
}

} // namespace
