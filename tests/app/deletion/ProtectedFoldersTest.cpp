// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/ProtectedFolders.h"

#include "../platform/PrivateMounts.h"
#include "DeletionFixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

// Name is the test-name suffix, Path is checked against Folders, and Expected is whether it counts
// as inside one of them.
struct TProtectCase {
    const char* Name;
    const char* Path;
    std::vector<std::string> Folders;
    bool Expected;
};

class ProtectedFolderTest : public testing::TestWithParam<TProtectCase> {};

TEST_P(ProtectedFolderTest, WholeComponentsOfNormalisedPaths) {
    const TProtectCase& c = GetParam();
    // The cases use paths that do not exist, so the answers come from the text alone. After
    // normalising, a path is inside a folder when the folder's components are a leading run of its
    // own.
    EXPECT_EQ(InProtectedFolder(c.Path, c.Folders), c.Expected) << c.Path;
}

// Worked examples: /a/b/../bc/x normalises to /a/bc/x, whose second component bc differs from b,
// so it is outside /a/b. /../../a/b normalises to /a/b because .. at the root stays at the root.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectedFolderTest,
    testing::Values(TProtectCase{"FileBelow", "/a/b/c", {"/a/b"}, true},
                    TProtectCase{"DeepBelow", "/a/b/c/d/e", {"/a/b"}, true},
                    TProtectCase{"FolderItself", "/a/b", {"/a/b"}, true},
                    TProtectCase{"SiblingWithSamePrefix", "/a/bc", {"/a/b"}, false},
                    TProtectCase{"SiblingFolderWithSamePrefix", "/a/bc/x", {"/a/b"}, false},
                    TProtectCase{"Parent", "/a", {"/a/b"}, false},
                    TProtectCase{"TrailingSlashesIgnored", "/a/b/c", {"/a/b///"}, true},
                    TProtectCase{"RepeatedSlashesAndDots", "/a/./b//c", {"/a/b"}, true},
                    TProtectCase{"DotDotLeavesTheFolder", "/a/b/../bc/x", {"/a/b"}, false},
                    TProtectCase{"DotDotInTheFolder", "/a/b/c", {"/a/x/../b"}, true},
                    TProtectCase{"DotDotAboveTheRoot", "/../../a/b", {"/a"}, true},
                    TProtectCase{"RootProtectsAll", "/x/y", {"/"}, true},
                    TProtectCase{"RelativeFolderProtectsNothing", "/a/b/c", {"a/b"}, false},
                    TProtectCase{"EmptyFolderProtectsNothing", "/a/b/c", {""}, false},
                    TProtectCase{"NoFolders", "/a/b/c", {}, false},
                    TProtectCase{"AnyOfSeveral", "/a/b/c", {"/z", "", "/a"}, true},
                    TProtectCase{"CaseMatters", "/A/b", {"/a"}, false},
                    // The system sees a name up to its NUL: so does the protection.
                    TProtectCase{"NulInTheFolder", "/a/b/c", {std::string("/a/b\0junk", 9)}, true}),
    [](const testing::TestParamInfo<TProtectCase>& testInfo) { return testInfo.param.Name; });

// Repeated slashes and . vanish, and .. removes the previous component. A .. above the root of an
// absolute path is dropped but kept at the front of a relative one, and the empty path becomes a
// single dot.
TEST(NormalPathTest, ResolvesDotsAndSlashesLexically) {
    EXPECT_EQ(NormalPathLexically("/"), "/");
    EXPECT_EQ(NormalPathLexically("//"), "/");
    EXPECT_EQ(NormalPathLexically("/a//b/./c/"), "/a/b/c");
    EXPECT_EQ(NormalPathLexically("/a/b/../../.."), "/");
    EXPECT_EQ(NormalPathLexically("a/../../b"), "../b");
    EXPECT_EQ(NormalPathLexically(""), ".");
}

/// Spellings of a protected folder that are not its text: each must still protect it, both
/// when the run is handed the folders and for the rows it is handed.
class ProtectedSpellingTest : public DeletionTest {
protected:
    // keep2 beside keep checks whole components. Recycling and backup are off, so a ticked row
    // that is not protected is simply removed.
    ProtectedSpellingTest() {
        Keep = Tree.Write("real/keep/f.txt", "same");
        Copy = Tree.Write("real/keep/sub/g.txt", "same");
        Other = Tree.Write("real/keep2/h.txt", "same");
        Options.Mode = dtMd5;
        Options.RecycleDelete = false;
        Options.AutoBackup = false;
    }
    /// Ticks Copy and Other (Keep is kept) and runs with Folders protected.
    void RunWith(const std::vector<std::string>& Folders) {
        Options.ProtectedFolders = Folders;
        Run({Row(Records.Scan(Keep, dtMd5), 0), Row(Records.Scan(Copy, dtMd5), 0, true),
             Row(Records.Scan(Other, dtMd5), 0, true)});
    }
    std::string Keep, Copy, Other;
};

TEST_F(ProtectedSpellingTest, AFolderGivenThroughALinkProtectsTheRealFolder) {
    // alias is a directory symlink to real/keep. Protection given through it must cover the files
    // under the real folder, so in the run only Other is removed while Copy is refused.
    std::filesystem::create_directory_symlink(Tree / "real/keep", Tree / "alias");
    TProtectedFolders folders({Tree / "alias"});
    EXPECT_TRUE(folders.Contains(Copy));
    EXPECT_TRUE(folders.Contains(Keep));
    EXPECT_FALSE(folders.Contains(Other)); // whole components: keep2 is not keep
    RunWith({Tree / "alias"});
    EXPECT_TRUE(Exists(Copy));
    EXPECT_FALSE(Exists(Other));
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 1);
}

TEST_F(ProtectedSpellingTest, APathOrAFolderWithANulIsNeverTakenForAnother) {
    // A folder holding a NUL counts up to the NUL, here Tree/real/keep. A path that holds a NUL is
    // treated as protected even when no listed folder matches it.
    TProtectedFolders folders({std::string(Tree / "real/keep") + std::string("\0x", 2)});
    EXPECT_TRUE(folders.Contains(Copy));
    EXPECT_FALSE(folders.Contains(Other));
    EXPECT_TRUE(TProtectedFolders({"/nowhere"}).Contains(Other + std::string("\0", 1)));
}

TEST_F(ProtectedSpellingTest, TheFolderChainIsWalkedFromAnOpenFolder) {
    TProtectedFolders folders({Tree / "real/keep"});
    // IsProtected takes an open folder and walks up its chain of parents: sub lies below keep and
    // keep2 does not. The root is protected only when / itself is listed.
    const TUniqueFd deep(::open((Tree / "real/keep/sub").c_str(), O_RDONLY | O_DIRECTORY));
    const TUniqueFd beside(::open((Tree / "real/keep2").c_str(), O_RDONLY | O_DIRECTORY));
    const TUniqueFd root(::open("/", O_RDONLY | O_DIRECTORY));
    EXPECT_TRUE(folders.IsProtected(deep.Get()));
    EXPECT_FALSE(folders.IsProtected(beside.Get()));
    EXPECT_FALSE(folders.IsProtected(root.Get()));
    EXPECT_TRUE(TProtectedFolders({"/"}).IsProtected(root.Get()));
}

// A bind mount shows the protected folder under another name: same device and inode.
TEST_F(ProtectedSpellingTest, AFolderReachedThroughABindMountIsProtected) {
    std::filesystem::create_directories(Tree / "view");
    // InPrivateMounts runs the lambda in a private mount namespace. An empty returned string means
    // success and any other is the failure; Skipped is set when such a namespace cannot be had.
    const TPrivateMountsRun run = InPrivateMounts([&]() -> std::string {
        if (::mount((Tree / "real/keep").c_str(), (Tree / "view").c_str(), nullptr, MS_BIND,
                    nullptr) != 0)
            return std::string("bind mount: ") + std::strerror(errno);
        // Through the bind mount this path reaches the same file as Copy but with different text,
        // so only device and inode can tie it to the protected folder.
        const std::string viewed = Tree / "view/sub/g.txt";
        TProtectedFolders folders({Tree / "real/keep"});
        if (!folders.Contains(viewed))
            return "the bind-mounted copy is not protected";
        Options.ProtectedFolders = {Tree / "real/keep"};
        Run({Row(Records.Scan(Keep, dtMd5), 0), Row(Records.Scan(viewed, dtMd5), 0, true)});
        if (!Exists(Copy))
            return "the protected file was deleted through its bind mount";
        return {};
    });
    if (run.Skipped)
        GTEST_SKIP() << run.Message;
    EXPECT_EQ(run.Message, "");
}

// Asked again of the folder the file is pinned in: a protected folder mounted over the file's
// folder after the run was handed its rows still wins.
TEST_F(ProtectedSpellingTest, AProtectedFolderMountedAfterTheRunBeganStillWins) {
    const std::string view = Tree / "view";
    std::filesystem::create_directories(view);
    const TPrivateMountsRun run = InPrivateMounts([&]() -> std::string {
        const std::string keep = Tree / "real/keep";
        if (::mount(keep.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("bind mount: ") + std::strerror(errno);
        const std::string viewed = view + "/sub/g.txt";
        // The rows are made through the mounted view. Then the mount is removed and a plain folder
        // takes its place before the run object is built, so at construction the path lies outside
        // any protected folder.
        const std::vector<TItemRow> rows{Row(Records.Scan(Keep, dtMd5), 0),
                                         Row(Records.Scan(viewed, dtMd5), 0, true)};
        // While the run is made, the name leads to a plain folder of no protected one.
        if (::umount(view.c_str()) != 0)
            return std::string("umount: ") + std::strerror(errno);
        std::filesystem::create_directories(view + "/sub");
        Options.ProtectedFolders = {keep};
        TBackupThread body(rows, Options, nullptr, nullptr);
        // The protected folder is mounted again before Execute, so only a check made while
        // deleting, on the folder the file is opened in, can see it.
        if (::mount(keep.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("second bind mount: ") + std::strerror(errno);
        body.Execute();
        if (!Exists(Copy))
            return "the protected file was deleted through a mount made after the run began";
        // The refused file must be counted once in Failed().
        if (body.Failed() != 1)
            return "the file was not counted as refused";
        return {};
    });
    if (run.Skipped)
        GTEST_SKIP() << run.Message;
    EXPECT_EQ(run.Message, "");
}

} // namespace
