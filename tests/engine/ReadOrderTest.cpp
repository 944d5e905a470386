// SPDX-License-Identifier: GPL-3.0-or-later
// The order in which candidates are read: by place on a rotating disk, folder by folder
// elsewhere, and the same digests whatever the order.
#include "engine/ReadOrder.h"

#include "SearchTree.h"
#include "engine/ContentHasher.h"
#include "engine/FileStore.h"
#include "engine/FolderWalker.h"
#include "engine/ProgressPoster.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Answers from tables: which devices rotate, and each file's first extent by name.
class TFakeExtents final : public TExtentSource {
public:
    std::map<std::uint64_t, bool> Rotating;
    std::map<std::string, std::uint64_t> Extents;
    std::atomic<int> Asked{0};

    bool Rotational(std::uint64_t device) override { return Rotating[device]; }
    std::optional<std::uint64_t> FirstExtent(int, const TDuplicateFile& file) override {
        ++Asked;
        const auto found = Extents.find(file.Name);
        if (found == Extents.end())
            return std::nullopt;
        return found->second;
    }
};

} // namespace

TEST(DiskOrder, RotatingDisksByExtentThenInodeOthersAsGiven) {
    const char* folderA = "/a/";
    const char* folderB = "/b/";
    struct Row {
        const char* name;
        const char* folder;
        std::uint64_t device;
        std::uint64_t inode;
        std::optional<std::uint64_t> extent;
    };
    // Given in walk order; devices 1 and 3 rotate, device 2 does not.
    const Row rows[] = {
        {"r1", folderB, 1, 10, 9000},
        {"s1", folderB, 2, 50, std::nullopt},
        {"r2", folderA, 1, 11, 100},
        {"r3", folderA, 1, 5, std::nullopt},
        {"s2", folderA, 2, 40, std::nullopt},
        {"r4", folderA, 1, 7, std::nullopt},
        {"t1", folderA, 3, 1, 5},
        {"r5", folderB, 1, 12, 100},
    };
    TFakeExtents source;
    source.Rotating = {{1, true}, {2, false}, {3, true}};
    TFileStore store;
    std::vector<TDuplicateFile> records(std::size(rows));
    std::vector<TDuplicateFile*> files;
    std::vector<std::optional<std::uint64_t>> extents;
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].Name = rows[i].name;
        // The texts themselves, not copies: the order below compares their addresses.
        records[i].FolderEntry = store.NewFolderEntry(rows[i].folder, rows[i].device);
        records[i].Inode = rows[i].inode;
        files.push_back(&records[i]);
        extents.push_back(rows[i].extent);
    }
    std::vector<std::string> names;
    for (std::size_t i : DiskOrder(files, extents, source))
        names.push_back(files[i]->Name);
    // The disk that does not rotate goes folder by folder (the folder texts' order), keeping
    // the walk order within one; then each rotating disk by extent, the same extent by
    // inode, and files without a known extent by inode at its end.
    const bool aFirst = folderA < folderB;
    const std::vector<std::string> notRotating =
        aFirst ? std::vector<std::string>{"s2", "s1"} : std::vector<std::string>{"s1", "s2"};
    std::vector<std::string> expected = notRotating;
    for (const char* name : {"r2", "r5", "r1", "r3", "r4", "t1"})
        expected.push_back(name);
    EXPECT_EQ(names, expected);
}

TEST(DiskOrder, TheHasherReadsARotatingDiskInExtentOrder) {
    TSearchTree tree;
    // Walked folder by folder; placed on the disk the other way round.
    const std::vector<std::string> names = {"a/1", "a/2", "b/3", "b/4", "c/5", "c/6"};
    TFakeExtents source;
    for (std::size_t i = 0; i < names.size(); ++i) {
        tree.Write(names[i], TSearchTree::Bytes(9000, 1) + std::string(1, char('0' + i % 2)));
        source.Extents[names[i].substr(2)] = 1000 - i;
    }
    TWalkOptions options;
    options.Locations = {tree.Root().string()};
    std::atomic<std::int32_t> stop{0};
    TProgressPoster quiet(nullptr);
    TFileStore store;
    std::vector<TDuplicateFile*> files;
    TFolderWalker(options, stop, quiet).Run(files, store);
    ASSERT_EQ(files.size(), names.size());
    source.Rotating[files.front()->Device()] = true;

    TRecordingReceiver receiver;
    TProgressPoster poster(&receiver);
    TContentHasher hasher(dtMd5Part, stop, poster, 1);
    hasher.SetExtentSource(source);
    ASSERT_TRUE(hasher.Run(files));
    std::vector<std::string> read;
    for (const TSearchMessage& message : receiver.Messages())
        if (message.Phase == spHashFile)
            read.push_back(message.Text.substr(tree.Root().string().size() + 1));
    EXPECT_EQ(read, (std::vector<std::string>{"c/6", "c/5", "b/4", "b/3", "a/2", "a/1"}));
    EXPECT_EQ(source.Asked.load(), int(names.size()));
    // The order changes nothing but the order: each file has its own sample digest.
    for (const TDuplicateFile* file : files)
        EXPECT_EQ(file->Md5, GetFileMd5(file->FileName(), false)) << file->FileName();
}
