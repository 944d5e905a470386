// SPDX-License-Identifier: GPL-3.0-or-later
// The folder mode over small real trees: which folders group, which are left out as
// implied by a larger pair, and what each row holds.
#include "SearchTree.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using Groups = std::vector<std::vector<std::string>>;

namespace {

// One tree per instantiation. Make fills a fresh TSearchTree, Expected holds relative paths that
// the test turns absolute with tree.Path, and OtherNames and EmptyFolders pass straight into the
// request.
struct TFolderCase {
    const char* Name;
    std::function<void(TSearchTree&)> Make;
    Groups Expected; // relative paths; groups and members in any order
    bool OtherNames = false;
    bool EmptyFolders = false;
};

// Each file is written under both a and b with the same relative name and content. When a equals
// b, the same file is written twice, leaving a single folder that holds the set.
void Pair(TSearchTree& tree, const std::string& a, const std::string& b,
          const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, content] : files) {
        tree.Write(a + "/" + name, content);
        tree.Write(b + "/" + name, content);
    }
}

// The three contents have distinct sizes (9000, 300 and 20000 bytes) and different seeds.
const std::string kP = TSearchTree::Bytes(9000, 1);
const std::string kQ = TSearchTree::Bytes(300, 2);
const std::string kR = TSearchTree::Bytes(20000, 3);

// Each group and then the list of groups are sorted, so the comparison ignores the order in which
// the search returns them.
Groups Sorted(Groups groups) {
    for (auto& group : groups)
        std::sort(group.begin(), group.end());
    std::sort(groups.begin(), groups.end());
    return groups;
}

} // namespace

class FolderGroupsTest : public ::testing::TestWithParam<TFolderCase> {};

TEST_P(FolderGroupsTest, GroupsTheLargestMatchingFolders) {
    const TFolderCase& c = GetParam();
    TSearchTree tree;
    c.Make(tree);
    TSearchHolper holder;
    TSearchRequest request;
    request.Mode = dtFolders;
    request.Locations = {tree.Root().string()};
    request.OtherNames = c.OtherNames;
    request.EmptyFolders = c.EmptyFolders;
    // Masks and limits have no say over what a folder holds.
    request.IncludeMasks = {"*.none"};
    request.BeginSize = 100000;
    Groups found = RunSearch(holder, request);
    Groups expected;
    for (const auto& group : c.Expected) {
        expected.emplace_back();
        for (const auto& relative : group)
            expected.back().push_back(tree.Path(relative));
    }
    EXPECT_EQ(Sorted(found), Sorted(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Trees, FolderGroupsTest,
    ::testing::Values(
        TFolderCase{"TwoDepthsOnlyTopPair",
                    [](TSearchTree& tr) {
                        // a/x and b/x match as well, but that pair is implied by a and b, so only
                        // the top pair is expected. lone sits beside them and belongs to neither.
                        Pair(tr, "a", "b", {{"x/p", kP}, {"x/deeper/q", kQ}, {"r", kR}});
                        tr.Write("lone", TSearchTree::Bytes(77, 9));
                    },
                    {{"a", "b"}}},
        TFolderCase{"ThreeGenerations",
                    [](TSearchTree& tr) {
                        Pair(tr, "g1", "g2", {{"x/p", kP}, {"q", kQ}});
                        // Both names are g3, so g3 is one folder holding what g1 and g2 hold,
                        // which makes a group of three.
                        Pair(tr, "g3", "g3", {{"x/p", kP}, {"q", kQ}});
                    },
                    {{"g1", "g2", "g3"}}},
        TFolderCase{"OneExtraFile",
                    [](TSearchTree& tr) {
                        Pair(tr, "a", "b", {{"p", kP}, {"q", kQ}});
                        // b/p2 equals p, but a has no file named p2, so a and b differ and nothing
                        // groups.
                        tr.Write("b/p2", kP); // has a partner, yet only b holds it
                    },
                    {}},
        TFolderCase{"OneChangedByte",
                    [](TSearchTree& tr) {
                        Pair(tr, "a", "b", {{"p", kP}, {"s/q", kQ}});
                        std::string changed = kR;
                        // One bit flipped at offset 10000 makes b/s/r differ from a/s/r, which
                        // keeps a and b and also a/s and b/s apart. c holds only r, so it matches
                        // no folder either.
                        changed[10000] ^= 1;
                        tr.Write("a/s/r", kR);
                        tr.Write("b/s/r", changed);
                        tr.Write("c/r", changed);
                    },
                    {}},
        TFolderCase{"RenamedFile",
                    [](TSearchTree& tr) {
                        tr.Write("a/p", kP);
                        tr.Write("a/q", kQ);
                        tr.Write("b/p", kP);
                        // Without OtherNames, names count, so equal content under another name
                        // keeps a and b apart.
                        tr.Write("b/q-renamed", kQ);
                    },
                    {}},
        TFolderCase{"RenamedFileOtherNames",
                    [](TSearchTree& tr) {
                        // With OtherNames, file and subfolder names may differ. a and b group, and
                        // their matching subfolders are implied by that pair.
                        tr.Write("a/p", kP);
                        tr.Write("a/sub/q", kQ);
                        tr.Write("b/p-renamed", kP);
                        tr.Write("b/other/q2", kQ);
                    },
                    {{"a", "b"}},
                    true},
        TFolderCase{"EmptyFoldersOffByDefault",
                    [](TSearchTree& tr) {
                        // Folders holding only empty folders do not group by default. c and d
                        // group because each holds a zero-byte file.
                        fs::create_directories(tr.Root() / "a/e");
                        fs::create_directories(tr.Root() / "b/e");
                        tr.Write("c/empty-file", "");
                        tr.Write("d/empty-file", "");
                    },
                    {{"c", "d"}}},
        TFolderCase{"EmptyFoldersWhenAsked",
                    [](TSearchTree& tr) {
                        // When asked, a and b group, and a/e and b/e are implied by them.
                        fs::create_directories(tr.Root() / "a/e");
                        fs::create_directories(tr.Root() / "b/e");
                    },
                    {{"a", "b"}},
                    false,
                    true},
        TFolderCase{"FolderHoldingItsOwnCopy",
                    [](TSearchTree& tr) {
                        // c holds p, q and its own copy folder, so c holds more than c/copy. Only
                        // c/copy and y hold the same set.
                        Pair(tr, "c", "c/copy", {{"p", kP}, {"q", kQ}});
                        Pair(tr, "y", "y", {{"p", kP}, {"q", kQ}});
                    },
                    {{"c/copy", "y"}}},
        TFolderCase{"NestedCopiesInsideOnePair",
                    [](TSearchTree& tr) {
                        // x and y match inside each folder: more than the pair a, b says.
                        Pair(tr, "a", "b", {{"x/p", kP}, {"y/p", kP}, {"q", kQ}});
                    },
                    {{"a", "b"}, {"a/x", "a/y", "b/x", "b/y"}}},
        TFolderCase{"UniqueFileRulesOutItsFoldersOnly",
                    [](TSearchTree& tr) {
                        Pair(tr, "a/in", "b/in", {{"p", kP}});
                        // Seeds 8 and 9 make the two unique files differ, which rules out a and b
                        // but leaves a/in and b/in as a pair.
                        tr.Write("a/unique", TSearchTree::Bytes(5555, 8));
                        tr.Write("b/unique", TSearchTree::Bytes(5555, 9));
                    },
                    {{"a/in", "b/in"}}},
        TFolderCase{"LinkInsideIsNotScanned",
                    [](TSearchTree& tr) {
                        Pair(tr, "a", "b", {{"p", kP}});
                        Pair(tr, "a/s", "b/s", {{"q", kQ}});
                        // The symlink in b is not scanned as the file it names, but it still keeps
                        // a and b from matching. a/s and b/s group.
                        fs::create_symlink("p", tr.Root() / "b/link");
                    },
                    {{"a/s", "b/s"}}},
        TFolderCase{"HardLinkedSnapshots",
                    [](TSearchTree& tr) {
                        tr.Write("snap1/p", TSearchTree::Bytes(4321, 5));
                        fs::create_directories(tr.Root() / "snap2");
                        // snap2/p is a hard link to snap1/p, one inode under two folders, and the
                        // two folders still group.
                        fs::create_hard_link(tr.Root() / "snap1/p", tr.Root() / "snap2/p");
                    },
                    {{"snap1", "snap2"}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// The files sit at three depths, and b's file and folder names all differ, so only OtherNames lets
// a and b pair.
TEST(FolderRows, RowCarriesTotalsAndPairsFilesWithTheirCounterparts) {
    TSearchTree tree;
    tree.Write("a/p", kP);
    tree.Write("a/s/q", kQ);
    tree.Write("a/s/t/r", kR);
    tree.Write("b/p-other", kP);
    tree.Write("b/z/q-other", kQ);
    tree.Write("b/z/u/r", kR);
    TSearchHolper holder;
    TSearchRequest request;
    request.Mode = dtFolders;
    request.Locations = {tree.Root().string()};
    request.OtherNames = true;
    ASSERT_EQ(RunSearch(holder, request).size(), 1u);
    const TDuplicateGroup& group = holder.DuplicateResult()->front();
    ASSERT_EQ(group.size(), 2u);
    // FolderContents maps each folder record of the group to what that folder holds.
    const TFolderContent& first = holder.FolderContents()->at(group[0]);
    const TFolderContent& second = holder.FolderContents()->at(group[1]);
    EXPECT_EQ(group[0]->FileName(), tree.Path("a"));
    EXPECT_EQ(group[0]->FolderPath(), tree.Root().string() + "/");
    // A folder record's size is the sum of its files: 9000 + 300 + 20000 = 29300.
    EXPECT_EQ(group[0]->FileSize, static_cast<std::int64_t>(kP.size() + kQ.size() + kR.size()));
    struct stat st {};
    ASSERT_EQ(stat(tree.Path("a").c_str(), &st), 0);
    EXPECT_EQ(group[0]->Inode, st.st_ino);
    EXPECT_EQ(first.Inode, st.st_ino);
    ASSERT_EQ(first.Files.size(), 3u);
    ASSERT_EQ(second.Files.size(), 3u);
    // Files are paired index by index: the same size and digest, one under a and one under b.
    // rfind with position 0 tests for a prefix.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first.Files[i]->FileSize, second.Files[i]->FileSize);
        EXPECT_EQ(first.Files[i]->Md5, second.Files[i]->Md5);
        EXPECT_EQ(first.Files[i]->FileName().rfind(tree.Path("a/"), 0), 0u);
        EXPECT_EQ(second.Files[i]->FileName().rfind(tree.Path("b/"), 0), 0u);
    }
    // a holds two folders below it, s and s/t, and its Path ends with a slash.
    EXPECT_EQ(first.Folders.size(), 2u);
    EXPECT_EQ(first.Path, tree.Path("a") + "/");
}
