// SPDX-License-Identifier: GPL-3.0-or-later
// The search reports and reads only the files it scanned: folders swapped for links during
// the walk or before hashing, files swapped for others, locations that are links, and
// names of one file (hard links, bind mounts), which never make a file its own duplicate.
#include "../platform/PrivateMounts.h"
#include "SearchTree.h"
#include "engine/ContentHasher.h"
#include "engine/FileStore.h"
#include "engine/FolderBelow.h"
#include "engine/FolderWalker.h"
#include "engine/ProgressPoster.h"
#include "platform/PinnedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Groups = std::vector<std::vector<std::string>>;

namespace {

using TId = std::pair<std::uint64_t, std::uint64_t>;

TId IdentityOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

// Groups with their members sorted, the groups sorted: for modes whose order is not the point.
Groups Sorted(Groups groups) {
    for (auto& group : groups)
        std::sort(group.begin(), group.end());
    std::sort(groups.begin(), groups.end());
    return groups;
}

// Moves the folder at path aside and puts a link to target in its place.
void SwapForLink(const std::string& path, const std::string& target) {
    fs::rename(path, path + ".moved");
    fs::create_directory_symlink(target, path);
}

} // namespace

TEST(FolderBelow, OpensFoldersBelowARootWithoutFollowingLinks) {
    TSearchTree tree;
    fs::create_directories(tree.Path("root/a/b"));
    fs::create_directories(tree.Path("outside/b"));
    tree.Write("root/a/file", "x");
    fs::create_directory_symlink(tree.Path("outside"), tree.Path("root/link"));
    fs::create_directory_symlink("a", tree.Path("root/relative-link"));
    const TUniqueFd root(open(tree.Path("root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(root.Valid());

    struct Case {
        const char* relative;
        const char* opens; // folder expected, relative to the tree; null: must fail
    } cases[] = {
        {"", "root"},
        {"a", "root/a"},
        {"a/b", "root/a/b"},
        {"link", nullptr},   // the last name is a link
        {"link/b", nullptr}, // a folder on the way is a link
        {"relative-link/b", nullptr},
        {"a/file", nullptr}, // not a folder
        {"a/missing", nullptr},
        {"../outside", nullptr}, // would leave the root
        {"/etc", nullptr},
    };
    for (const bool stepwise : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.relative) + (stepwise ? " stepwise" : " openat2"));
            const TUniqueFd fd = OpenFolderBelow(root.Get(), c.relative, stepwise);
            if (!c.opens) {
                EXPECT_FALSE(fd.Valid());
                continue;
            }
            ASSERT_TRUE(fd.Valid()) << std::strerror(errno);
            struct stat st {};
            ASSERT_EQ(fstat(fd.Get(), &st), 0);
            EXPECT_EQ(TId(st.st_dev, st.st_ino), IdentityOf(tree.Path(c.opens)));
            EXPECT_NE(fcntl(fd.Get(), F_GETFL) & O_ACCMODE, O_PATH); // listable
        }
}

// A folder on the way to the one about to be opened is swapped for a link to a look-alike
// tree outside the location, at the moment the walk opens it.
struct TWalkSwap {
    const char* Name;
    const char* OpenedFolder; // relative to the location: when to swap
    const char* Swapped;      // relative to the tree: what becomes a link
    const char* Target;       // relative to the tree: where the link points
};

void PrintTo(const TWalkSwap& swap, std::ostream* out) {
    *out << swap.Name;
}

class WalkSwapTest : public ::testing::TestWithParam<TWalkSwap> {};

TEST_P(WalkSwapTest, NoFileOutsideTheLocationIsCollected) {
    const TWalkSwap& swap = GetParam();
    TSearchTree tree;
    tree.Write("loc/a/b/inside.bin", "in");
    tree.Write("loc/a/top.bin", "in");
    tree.Write("outside/a/b/outside.bin", "out");
    tree.Write("outside/b/outside.bin", "out");
    std::set<TId> inside = {IdentityOf(tree.Path("loc/a/b/inside.bin")),
                            IdentityOf(tree.Path("loc/a/top.bin"))};

    TWalkOptions options;
    options.Locations = {tree.Path("loc")};
    int swaps = 0;
    options.BeforeOpen = [&](const std::string& path) {
        if (path == tree.Path(std::string("loc/") + swap.OpenedFolder) && swaps++ == 0)
            SwapForLink(tree.Path(swap.Swapped), tree.Path(swap.Target));
    };
    std::atomic<std::int32_t> stop{0};
    TProgressPoster poster(nullptr);
    TFileStore store;
    std::vector<TDuplicateFile*> files;
    TFolderWalker(options, stop, poster).Run(files, store);

    EXPECT_EQ(swaps, 1);
    for (const TDuplicateFile* file : files) {
        EXPECT_STRNE(file->Name, "outside.bin") << file->FileName();
        EXPECT_TRUE(inside.count({file->Device(), file->Inode})) << file->FileName();
    }
}

INSTANTIATE_TEST_SUITE_P(Swaps, WalkSwapTest,
                         ::testing::Values(TWalkSwap{"TheFolderItself", "a/b", "loc/a/b",
                                                     "outside/b"},
                                           TWalkSwap{"ItsParent", "a/b", "loc/a", "outside/a"},
                                           TWalkSwap{"TheLocation", "a", "loc", "outside"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST(WalkRecords, HoldTheDeviceAndInodeOfEveryFile) {
    TSearchTree tree;
    tree.Write("a/one", "1");
    tree.Write("a/b/two", "22");
    TWalkOptions options;
    options.Locations = {tree.Root().string()};
    options.Threads = 2;
    std::atomic<std::int32_t> stop{0};
    TProgressPoster poster(nullptr);
    TFileStore store;
    for (bool stamps : {false, true}) {
        SCOPED_TRACE(stamps);
        options.KeepStamps = stamps;
        std::vector<TDuplicateFile*> files;
        TFolderWalker(options, stop, poster).Run(files, store);
        ASSERT_EQ(files.size(), 2u);
        for (TDuplicateFile* file : files) {
            EXPECT_EQ(TId(file->Device(), file->Inode), IdentityOf(file->FileName()));
            // The hash cache's key needs the times to the nanosecond, from this same look.
            struct stat st {};
            ASSERT_EQ(lstat(file->FileName().c_str(), &st), 0);
            std::int64_t mtime = 0, ctime = 0;
            ASSERT_EQ(file->TakeStamp(mtime, ctime), stamps);
            EXPECT_TRUE(file->Md5.Empty());
            if (stamps) {
                EXPECT_EQ(mtime, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec);
                EXPECT_EQ(ctime, st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec);
                EXPECT_FALSE(file->TakeStamp(mtime, ctime)); // taken once
            }
        }
    }
}

TEST(WalkRecords, AKeptStampIsAnEmptyDigestToEveryReader) {
    TDuplicateFile a{}, b{};
    a.KeepStamp(1'700'000'000'000'000'001, 1'700'000'000'000'000'002);
    b.KeepStamp(5, 6);
    const TDuplicateFile none{};
    for (const TDuplicateFile* file : {&a, &b}) {
        EXPECT_TRUE(file->Md5.Empty());
        EXPECT_EQ(file->Md5.Text(), "");
        EXPECT_EQ(file->Md5, none.Md5);
        EXPECT_EQ(Compare(file->Md5, none.Md5), 0);
    }
    EXPECT_EQ(Compare(a.Md5, b.Md5), 0);
    EXPECT_EQ(a.Md5, b.Md5);
}

class IdentitySearchTest : public ::testing::Test {
protected:
    Groups Search(TDuplicateType mode, std::vector<std::string> paths,
                  std::vector<std::string> excluded = {},
                  TSearchProgressReceiver* receiver = nullptr) {
        TSearchRequest request;
        request.Mode = mode;
        request.Locations = std::move(paths);
        request.ExcludeFolders = std::move(excluded);
        return RunSearch(holder, request, receiver);
    }
    std::string P(const std::string& relative) const { return tree.Path(relative); }

    TSearchTree tree;
    TSearchHolper holder;
};

TEST_F(IdentitySearchTest, ALocationThatIsALinkIsWalkedUnderItsRealPath) {
    tree.Write("d/one.bin", "same");
    tree.Write("d/sub/two.bin", "same");
    tree.Write("d/skip/three.bin", "same");
    fs::create_directory_symlink(P("d"), P("alias"));
    fs::create_directory_symlink(P("d/sub"), P("sub-alias"));
    // Excluded as spelt through the link; records hold link-free paths.
    EXPECT_EQ(Search(dtMd5, {P("alias")}, {P("alias/skip")}),
              (Groups{{P("d/one.bin"), P("d/sub/two.bin")}}));
    // A link to a folder inside another location adds nothing and changes no order.
    const Groups plain = Search(dtDataSize, {P("d")});
    ASSERT_EQ(Sorted(plain), (Groups{{P("d/one.bin"), P("d/skip/three.bin"), P("d/sub/two.bin")}}));
    for (const auto& paths : {std::vector<std::string>{P("sub-alias"), P("d")},
                              std::vector<std::string>{P("d"), P("sub-alias"), P("alias/")}})
        EXPECT_EQ(Search(dtDataSize, paths), plain);
}

TEST_F(IdentitySearchTest, NamesOfOneFileAreNeverItsOwnDuplicate) {
    // x/f.bin and y/f.bin are one file: same name, size and content. Its only partners are
    // its own names, so no mode may group it; a real copy still pairs with the first name.
    tree.Write("x/f.bin", TSearchTree::Bytes(9000, 1));
    fs::create_directories(P("y"));
    fs::create_hard_link(P("x/f.bin"), P("y/f.bin"));
    fs::create_hard_link(P("x/f.bin"), P("third-name.bin"));
    for (TDuplicateType mode : {dtMd5, dtMd5Part, dtFileName, dtDataSize})
        EXPECT_TRUE(Search(mode, {tree.Root().string()}).empty()) << static_cast<int>(mode);
    // Also when a stop at the end of the walk makes the later phases hurry.
    for (TDuplicateType mode : {dtFileName, dtDataSize}) {
        TRecordingReceiver receiver;
        receiver.StopOn(&holder, spCountFiles, 3); // the root, x and y: the walk is over
        EXPECT_TRUE(Search(mode, {tree.Root().string()}, {}, &receiver).empty())
            << static_cast<int>(mode);
    }
    tree.Write("z/copy.bin", TSearchTree::Bytes(9000, 1));
    for (TDuplicateType mode : {dtMd5, dtMd5Part, dtDataSize}) {
        const Groups groups = Search(mode, {tree.Root().string()});
        ASSERT_EQ(groups.size(), 1u) << static_cast<int>(mode);
        ASSERT_EQ(groups[0].size(), 2u) << static_cast<int>(mode);
        EXPECT_EQ(std::count(groups[0].begin(), groups[0].end(), P("z/copy.bin")), 1)
            << static_cast<int>(mode);
    }
}

TEST_F(IdentitySearchTest, AFileSwappedBeforeHashingIsNotHashedAsTheScannedOne) {
    // At the start of hashing, b's file is replaced by an identical copy (another inode)
    // and folder c by a link to a folder holding c's file: neither name is to be read.
    struct TSwapper : TSearchProgressReceiver {
        TSearchTree* Tree;
        std::string Name;
        void PostSearchProgress(TSearchMessage m) override {
            if (m.Phase != spBeginHash)
                return;
            const std::string b = Tree->Path("b/" + Name);
            fs::copy_file(b, b + ".new");
            fs::rename(b + ".new", b);
            // The same file in another folder: only the link on the way tells them apart.
            fs::create_directory(Tree->Path("c-other"));
            fs::create_hard_link(Tree->Path("c/" + Name), Tree->Path("c-other/" + Name));
            SwapForLink(Tree->Path("c"), Tree->Path("c-other"));
        }
    };
    struct Case {
        TDuplicateType mode;
        std::size_t size; // each reaches the files its own way
    } cases[] = {{dtMd5, 3000}, {dtMd5Part, 100000}, {dtMd5, 100000}, {dtMd5Part, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.size));
        TSearchTree local;
        const std::string name = "f" + std::to_string(c.size);
        for (const char* folder : {"a/", "b/", "c/", "d/"})
            local.Write(folder + name, TSearchTree::Bytes(c.size, 1));
        TSwapper swapper;
        swapper.Tree = &local;
        swapper.Name = name;
        TSearchRequest request;
        request.Mode = c.mode;
        request.Locations = {local.Root().string()};
        EXPECT_EQ(RunSearch(holder, request, &swapper),
                  (Groups{{local.Path("a/" + name), local.Path("d/" + name)}}));
    }
}

TEST(FileDigest, FollowsNoLinkAndReadsAnOpenDescriptorWhereItIs) {
    TSearchTree tree;
    tree.Write("d/big", TSearchTree::Bytes(9000, 1));
    fs::create_directory_symlink(tree.Path("d"), tree.Path("linked"));
    fs::create_symlink(tree.Path("d/big"), tree.Path("d/link"));
    EXPECT_FALSE(GetFileMd5(tree.Path("d/big"), true).Empty());
    EXPECT_TRUE(GetFileMd5(tree.Path("linked/big"), true).Empty());
    EXPECT_TRUE(GetFileMd5(tree.Path("d/link"), true).Empty());

    const TUniqueFd file(open(tree.Path("d/big").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(lseek(file.Get(), 100, SEEK_SET), 100);
    for (const bool whole : {true, false}) {
        EXPECT_EQ(GetFileMd5(file.Get(), whole), GetFileMd5(tree.Path("d/big"), whole));
        EXPECT_EQ(lseek(file.Get(), 0, SEEK_CUR), 100); // still open, offset unmoved
    }
    const TUniqueFd pathOnly(open(tree.Path("d/big").c_str(), O_PATH | O_CLOEXEC));
    const TUniqueFd folder(open(tree.Path("d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_TRUE(GetFileMd5(pathOnly.Get(), true).Empty());
    EXPECT_TRUE(GetFileMd5(folder.Get(), true).Empty());
    EXPECT_TRUE(GetFileMd5(-1, true).Empty());
}

// Candidates are opened by their whole path in one call, or by their name in their folder:
// neither way may follow a link, at the end or on the way.
TEST(FileDigest, TheCandidateOpenerFollowsNoLinkEitherWay) {
    TSearchTree tree;
    tree.Write("d/file", "x");
    fs::create_directory_symlink(tree.Path("d"), tree.Path("linked"));
    fs::create_symlink(tree.Path("d/file"), tree.Path("d/link"));
    const TUniqueFd folder(open(tree.Path("d").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.Valid());
    struct Case {
        const char* relative;
        bool opens;
    } cases[] = {
        {"d/file", true},
        {"d/link", false},      // the name is a link
        {"linked/file", false}, // a folder on the way is a link
        {"d/missing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        const std::string path = tree.Path(c.relative);
        const TUniqueFd whole = platform::OpenFileNoFollow(AT_FDCWD, path.c_str(), O_NOATIME);
        if (whole.Valid() || errno != ENOSYS) { // ENOSYS: no openat2 here, the folder way counts
            EXPECT_EQ(whole.Valid(), c.opens);
            if (whole.Valid()) {
                EXPECT_EQ(fcntl(whole.Get(), F_GETFL) & O_ACCMODE, O_RDONLY);
            }
        }
        if (std::string(c.relative).starts_with("d/")) {
            const TUniqueFd inFolder =
                platform::OpenFileNoFollow(folder.Get(), c.relative + 2, O_NOATIME);
            EXPECT_EQ(inFolder.Valid(), c.opens);
        }
    }
}

namespace {

// Runs work in a child with its own mount namespace, so that its mounts vanish with it.
// 0: work passed, 77: mounting refused, else failed.
int InPrivateMountNamespace(const std::function<bool()>& work) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
            _exit(77);
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string Describe(const Groups& groups) {
    std::string text;
    for (const auto& group : groups) {
        text += "{";
        for (const auto& name : group)
            text += " " + name;
        text += " }";
    }
    return text;
}

} // namespace

TEST_F(IdentitySearchTest, AFileBindMountedOverAnotherIsOneFile) {
    // b/x.bin shows a/x.bin through a bind mount: one file with one link, two names. Folder m
    // shows a folder from outside the location: its files are other files, and collected.
    tree.Write("loc/a/x.bin", TSearchTree::Bytes(500, 1));
    tree.Write("loc/a/z.bin", TSearchTree::Bytes(500, 1));
    tree.Write("loc/b/x.bin", TSearchTree::Bytes(500, 2));
    tree.Write("loc/a/w.bin", TSearchTree::Bytes(700, 3));
    tree.Write("ext/w.bin", TSearchTree::Bytes(700, 3));
    fs::create_directories(P("loc/m"));
    const Groups pairs = {{P("loc/a/x.bin"), P("loc/a/z.bin")},
                          {P("loc/a/w.bin"), P("loc/m/w.bin")}};
    const std::pair<TDuplicateType, Groups> cases[] = {
        {dtMd5, pairs},
        {dtMd5Part, pairs},
        {dtDataSize, pairs},
        {dtFileName, {{P("loc/a/w.bin"), P("loc/m/w.bin")}}},
    };
    const int status = InPrivateMountNamespace([&] {
        if (mount(P("loc/a/x.bin").c_str(), P("loc/b/x.bin").c_str(), nullptr, MS_BIND, nullptr) ||
            mount(P("ext").c_str(), P("loc/m").c_str(), nullptr, MS_BIND, nullptr))
            _exit(77);
        bool ok = true;
        for (const auto& [mode, expected] : cases) {
            // Whichever name of the file came first in collection stands for it.
            Groups groups = Search(mode, {P("loc")});
            for (auto& group : groups)
                std::replace(group.begin(), group.end(), P("loc/b/x.bin"), P("loc/a/x.bin"));
            groups = Sorted(std::move(groups));
            if (groups != Sorted(expected)) {
                std::fprintf(stderr, "mode %d: %s\n", mode, Describe(groups).c_str());
                ok = false;
            }
        }
        return ok;
    });
    if (status == 77)
        GTEST_SKIP() << "no private mount namespace or bind mount allowed here";
    EXPECT_EQ(status, 0) << "see the groups the child printed";
}

namespace {

std::vector<const TDuplicateFile*> Walk(const std::string& location, TFileStore& store) {
    TWalkOptions options;
    options.Locations = {location};
    options.Threads = 2;
    std::atomic<std::int32_t> stop{0};
    TProgressPoster poster(nullptr);
    std::vector<TDuplicateFile*> files;
    TFolderWalker(options, stop, poster).Run(files, store);
    return {files.begin(), files.end()};
}

std::vector<const TDuplicateFile*> ResultFiles(const TSearchHolper& holder) {
    std::vector<const TDuplicateFile*> files;
    for (const auto& group : *holder.DuplicateResult())
        files.insert(files.end(), group.begin(), group.end());
    return files;
}

// What is wrong with the records' folder entries, empty for nothing: each record must name
// its file and hold its device, and the records of one folder and device share one entry,
// of which there are entries in all.
std::string EntryFaults(const std::vector<const TDuplicateFile*>& files, std::size_t entries) {
    std::string faults;
    std::map<std::pair<std::string, std::uint64_t>, const TFolderEntry*> shared;
    for (const TDuplicateFile* file : files) {
        const std::string path = file->FileName();
        if (TId(file->Device(), file->Inode) != IdentityOf(path))
            faults += path + ": not the device and inode of the file\n";
        const auto [entry, added] =
            shared.try_emplace({file->FolderPath(), file->Device()}, file->FolderEntry);
        if (entry->second != file->FolderEntry)
            faults += path + ": an entry of its own beside its folder's\n";
    }
    if (shared.size() != entries)
        faults += std::to_string(shared.size()) + " folder entries, expected " +
                  std::to_string(entries) + "\n";
    return faults;
}

} // namespace

TEST_F(IdentitySearchTest, FilesOfOneFolderShareItsEntryFromTheWalkToTheResult) {
    for (const char* name : {"a/1.bin", "a/2.bin", "a/b/3.bin", "c/4.bin", "c/5.bin"})
        tree.Write(name, TSearchTree::Bytes(600, 1));
    tree.Write("a/alone.bin", TSearchTree::Bytes(600, 2));
    tree.Write("c/alone.bin", TSearchTree::Bytes(700, 3));
    TFileStore store;
    const std::vector<const TDuplicateFile*> walked = Walk(tree.Root().string(), store);
    EXPECT_EQ(walked.size(), 7u);
    EXPECT_EQ(EntryFaults(walked, 3), "");
    // The result is copied into a store of its own and the walk's let go: its entries too.
    ASSERT_EQ(Search(dtMd5, {tree.Root().string()}).size(), 1u);
    EXPECT_EQ(ResultFiles(holder).size(), 5u);
    EXPECT_EQ(EntryFaults(ResultFiles(holder), 3), "");
}

TEST_F(IdentitySearchTest, AFileBindMountedFromAnotherDeviceHasAnEntryOfItsOwn) {
    // loc/a/x.bin shows a file of another file system: its folder's text, another device.
    // Hashing checks that device, so x is found only when its record holds its own.
    tree.Write("loc/a/x.bin", TSearchTree::Bytes(600, 2)); // hidden by the mount
    tree.Write("loc/a/y.bin", TSearchTree::Bytes(600, 1));
    tree.Write("loc/a/z.bin", TSearchTree::Bytes(600, 1));
    fs::create_directories(P("disk"));
    const TPrivateMountsRun run = InPrivateMounts([&] {
        TChildChecks checks;
        if (!checks.Check(MountTmpfs(P("disk")), "tmpfs mount failed"))
            return checks.Text();
        tree.Write("disk/x.bin", TSearchTree::Bytes(600, 1));
        if (!checks.Check(BindMount(P("disk/x.bin"), P("loc/a/x.bin")), "bind mount failed"))
            return checks.Text();
        checks.Check(IdentityOf(P("loc/a/x.bin")).first != IdentityOf(P("loc/a")).first,
                     "the mounted file is on its folder's device");
        TFileStore store;
        const std::vector<const TDuplicateFile*> walked = Walk(P("loc"), store);
        checks.Equal(walked.size(), std::size_t{3}, "files walked");
        checks.Equal(EntryFaults(walked, 2), std::string(), "walked");
        const Groups groups = Sorted(Search(dtMd5, {P("loc")}));
        checks.Check(groups == Groups{{P("loc/a/x.bin"), P("loc/a/y.bin"), P("loc/a/z.bin")}},
                     "groups: " + Describe(groups));
        checks.Equal(EntryFaults(ResultFiles(holder), 2), std::string(), "result");
        return checks.Text();
    });
    if (run.Skipped)
        GTEST_SKIP() << run.Message;
    EXPECT_EQ(run.Message, "");
}
