// SPDX-License-Identifier: GPL-3.0-or-later
// Searches over real temporary trees: what each mode groups, in which order, what the
// walk never collects, the progress protocol and stopping.
#include "SearchTree.h"
#include "engine/ContentHasher.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Groups = std::vector<std::vector<std::string>>;

class SearchTest : public ::testing::Test {
protected:
    Groups Search(TDuplicateType mode, std::int64_t begin = 1, std::int64_t end = -1) {
        TSearchRequest request;
        request.Mode = mode;
        request.Locations = {tree.Root().string()};
        request.BeginSize = begin;
        request.EndSize = end;
        return RunSearch(holder, request, &receiver);
    }
    std::string P(const std::string& relative) const { return tree.Path(relative); }

    TSearchTree tree;
    TSearchHolper holder;
    TRecordingReceiver receiver;
};

TEST_F(SearchTest, EachModeGroupsByItsOwnKey) {
    const std::string big = TSearchTree::Bytes(10000, 1);
    std::string middle = big;
    middle[5000] ^= 0x55; // same first and last KiB, different middle
    tree.Write("a/copy.bin", big);
    tree.Write("b/copy.bin", big);
    tree.Write("c/other-name.bin", big);
    tree.Write("d/copy.bin", middle);
    tree.Write("a/small.txt", TSearchTree::Bytes(5000, 2));
    tree.Write("b/small-copy.txt", TSearchTree::Bytes(5000, 2));
    tree.Write("a/Report.DOC", TSearchTree::Bytes(300, 3));
    tree.Write("b/report.doc", TSearchTree::Bytes(300, 4));
    tree.Write("c/report.doc", TSearchTree::Bytes(301, 5)); // same name, other size
    tree.Write("a/\xC3\x89t\xC3\xA9.txt", TSearchTree::Bytes(7, 6));
    tree.Write("b/\xC3\xA9t\xC3\xA9.txt", TSearchTree::Bytes(7, 6)); // differs in a non-ASCII case
    tree.Write("a/empty1", "");
    tree.Write("b/empty2", "");
    tree.Write("c/unique.bin", TSearchTree::Bytes(12345, 7));

    const std::vector<std::string> accents = {P("a/\xC3\x89t\xC3\xA9.txt"),
                                              P("b/\xC3\xA9t\xC3\xA9.txt")};
    EXPECT_EQ(Search(dtMd5), (Groups{accents,
                                     {P("a/small.txt"), P("b/small-copy.txt")},
                                     {P("a/copy.bin"), P("b/copy.bin"), P("c/other-name.bin")}}));
    EXPECT_EQ(Search(dtMd5Part),
              (Groups{accents,
                      {P("a/small.txt"), P("b/small-copy.txt")},
                      {P("a/copy.bin"), P("b/copy.bin"), P("c/other-name.bin"), P("d/copy.bin")}}));
    // Same name and size, whatever the content; letters compared without ASCII case only.
    Groups names = Search(dtFileName, -1);
    ASSERT_EQ(names.size(), 2u);
    for (auto& group : names)
        std::sort(group.begin(), group.end());
    EXPECT_EQ(names[0], (std::vector<std::string>{P("a/Report.DOC"), P("b/report.doc")}));
    EXPECT_EQ(names[1],
              (std::vector<std::string>{P("a/copy.bin"), P("b/copy.bin"), P("d/copy.bin")}));
    Groups empty = Search(dtDataSize, 0, 0);
    ASSERT_EQ(empty.size(), 1u);
    std::sort(empty[0].begin(), empty[0].end());
    EXPECT_EQ(empty[0], (std::vector<std::string>{P("a/empty1"), P("b/empty2")}));
}

TEST_F(SearchTest, GroupsComeInSizeOrderAndFilesInTheModesOrder) {
    tree.Write("z/x.bin", TSearchTree::Bytes(9000, 1));
    tree.Write("a/x.bin", TSearchTree::Bytes(9000, 1));
    tree.Write("m/y.bin", TSearchTree::Bytes(100, 2));
    tree.Write("b/y.bin", TSearchTree::Bytes(100, 2));
    const Groups md5 = Search(dtMd5);
    ASSERT_EQ(md5.size(), 2u);
    EXPECT_EQ(md5[0], (std::vector<std::string>{P("b/y.bin"), P("m/y.bin")})); // by path
    EXPECT_EQ(md5[1], (std::vector<std::string>{P("a/x.bin"), P("z/x.bin")}));
    const Groups names = Search(dtFileName);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(fs::path(names[0][0]).filename(), "y.bin");
}

TEST_F(SearchTest, LinksNeverMakeAFileItsOwnDuplicate) {
    tree.Write("data/file.bin", TSearchTree::Bytes(4000, 1));
    tree.Write("data/copy.bin", TSearchTree::Bytes(4000, 1));
    fs::create_hard_link(P("data/file.bin"), P("data/hardlink.bin"));
    fs::create_symlink(P("data/file.bin"), P("data/symlink.bin"));
    fs::create_directory_symlink(P("data"), P("linked-folder"));
    fs::create_directory_symlink(P("."), P("data/loop"));
    const Groups groups = Search(dtMd5);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[0][0], P("data/copy.bin"));
    // The first name of the hard-linked file in walk order stands for it.
    EXPECT_TRUE(groups[0][1] == P("data/file.bin") || groups[0][1] == P("data/hardlink.bin"));
}

TEST_F(SearchTest, NestedAndRepeatedLocationsCollectEachFileOnce) {
    tree.Write("d/sub/a.bin", TSearchTree::Bytes(600, 1));
    tree.Write("d/b.bin", TSearchTree::Bytes(600, 1));
    TSearchRequest request;
    fs::create_directory_symlink(P("d"), P("alias"));
    request.Locations = {P("d/sub"), P("d"), P("d/"), P("d/sub/../sub"), P("alias")};
    const Groups groups = RunSearch(holder, request, &receiver);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].size(), 2u);
}

TEST_F(SearchTest, ExcludedAndTrashFoldersAreNotEntered) {
    const std::string content = TSearchTree::Bytes(700, 1);
    for (const char* folder : {"keep", "skip-slash", "skip-bare", ".Trash-1000", "x/.Trash",
                               "$RECYCLE.BIN", "$Recycle.Bin"})
        tree.Write(std::string(folder) + "/f.bin", content);
    TSearchRequest request;
    request.Locations = {tree.Root().string()};
    request.ExcludeFolders = {P("skip-slash") + "/", P("skip-bare")};
    const Groups groups = RunSearch(holder, request, &receiver);
    ASSERT_EQ(groups.size(), 1u);
    // The recycle-bin test is case-sensitive: only the exact spelling is skipped.
    EXPECT_EQ(groups[0], (std::vector<std::string>{P("$Recycle.Bin/f.bin"), P("keep/f.bin")}));

    request.Locations = {P("skip-bare")}; // an excluded folder chosen as a location
    request.ExcludeFolders = {P("skip-bare")};
    EXPECT_TRUE(RunSearch(holder, request).empty());
}

TEST_F(SearchTest, TheHomeTrashIsNotEnteredHoweverItIsSpelt) {
    const std::string content = TSearchTree::Bytes(700, 1);
    for (const char* folder : {"share/Trash/files", "share/keep", "other"})
        tree.Write(std::string(folder) + "/f.bin", content);
    fs::create_directory_symlink(tree.Root(), P("link"));
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string before = saved ? saved : "";
    // The data folder as it really is, and through the link the location is given by.
    for (const std::string& dataHome : {P("share"), P("link/share")}) {
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        TSearchRequest request;
        request.Locations = {P("link")};
        EXPECT_EQ(RunSearch(holder, request), (Groups{{P("other/f.bin"), P("share/keep/f.bin")}}))
            << dataHome;
    }
    if (saved)
        setenv("XDG_DATA_HOME", before.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(SearchTest, NameMasksAndSizeLimits) {
    for (const char* name : {"photo.JPG", "copy.jpg", "photo.jpeg", "skip.jpg", "doc.png"})
        tree.Write(std::string("a/") + name, TSearchTree::Bytes(50, 1));
    tree.Write("a/big.jpg", TSearchTree::Bytes(5000, 2));
    tree.Write("b/big.jpg", TSearchTree::Bytes(5000, 2));
    TSearchRequest request;
    request.Locations = {tree.Root().string()};
    request.IncludeMasks = {"*.jpg", "*.png"};
    request.ExcludeMasks = {"skip*"}; // an exclude mask beats an include mask
    request.EndSize = 100;
    EXPECT_EQ(RunSearch(holder, request),
              (Groups{{P("a/copy.jpg"), P("a/doc.png"), P("a/photo.JPG")}}));
    request.BeginSize = 101;
    request.EndSize = -1;
    EXPECT_EQ(RunSearch(holder, request).size(), 1u);
}

TEST_F(SearchTest, SpecialFilesOddNamesAndDeepPathsAreHandled) {
    tree.Write("a/one", "same");
    tree.Write("b/\xFF\xFE-not-utf8", "same");
    ASSERT_EQ(mkfifo(P("a/fifo").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = P("a/sock");
    if (sockPath.size() < sizeof addr.sun_path) {
        std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    // A chain of folders deeper than PATH_MAX: the part beyond it is skipped quietly.
    std::string deep = "deep";
    while (deep.size() < 4300)
        deep += "/" + std::string(200, 'd');
    std::error_code ec;
    fs::create_directories(P("x"), ec);
    ASSERT_EQ(chdir(P("x").c_str()), 0);
    for (std::size_t start = 0; start < deep.size();) {
        const std::size_t end = std::min(deep.find('/', start), deep.size());
        const std::string part = deep.substr(start, end - start);
        mkdir(part.c_str(), 0700);
        ASSERT_EQ(chdir(part.c_str()), 0);
        start = end + 1;
    }
    ASSERT_EQ(chdir("/"), 0);

    const Groups groups = Search(dtMd5);
    close(sock);
    EXPECT_EQ(groups, (Groups{{P("a/one"), P("b/\xFF\xFE-not-utf8")}}));
}

TEST_F(SearchTest, DigestsFollowTheSampleRule) {
    tree.Write("abc", "abc");
    std::string sample = TSearchTree::Bytes(9000, 1);
    tree.Write("big", sample);
    EXPECT_EQ(GetFileMd5(P("abc"), true).Text(), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(GetFileMd5(P("abc"), false).Text(), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_NE(GetFileMd5(P("big"), true), GetFileMd5(P("big"), false));
    sample.replace(1024, 6000, std::string(6000, 'x')); // sample regions unchanged
    tree.Write("big2", sample);
    EXPECT_EQ(GetFileMd5(P("big"), false), GetFileMd5(P("big2"), false));
    EXPECT_TRUE(GetFileMd5(P("missing"), true).Empty());
}

TEST(SearchProtocol, EmptyLocationListSendsTheShortSequence) {
    TSearchHolper holder;
    for (TDuplicateType mode : {dtFileName, dtMd5}) {
        TRecordingReceiver receiver;
        TSearchRequest request;
        request.Mode = mode;
        EXPECT_TRUE(RunSearch(holder, request, &receiver).empty());
        const std::vector<int> expected = mode == dtMd5 ? std::vector<int>{9, 1, 2, 3, 5, 6, 7, 10}
                                                        : std::vector<int>{9, 1, 2, 6, 7, 10};
        EXPECT_EQ(receiver.Phases(), expected);
        for (const auto& m : receiver.Messages())
            EXPECT_EQ(m.Value, 0);
    }
}

TEST_F(SearchTest, ACompleteRunPostsEveryPhaseInOrder) {
    for (int i = 0; i < 6; ++i)
        tree.Write("f" + std::to_string(i % 3) + "/" + std::to_string(i) + ".bin",
                   TSearchTree::Bytes(i < 4 ? 20000 : 77, static_cast<unsigned>(i % 2)));
    tree.Write("lonely.bin", TSearchTree::Bytes(3, 9));
    Search(dtMd5);
    const auto messages = receiver.Messages();
    std::vector<int> phases;
    // The bytes read come among the files' messages, between 3 and 5 only.
    for (const auto& m : messages)
        if ((phases.empty() || phases.back() != m.Phase) && m.Phase != spHashBytes)
            phases.push_back(m.Phase);
    EXPECT_EQ(phases, (std::vector<int>{9, 1, 8, 2, 3, 4, 5, 6, 7, 10}));
    const auto phaseAt = [&](TSearchPhase phase) {
        return std::find_if(messages.begin(), messages.end(),
                            [&](const auto& m) { return m.Phase == phase; }) -
               messages.begin();
    };
    for (std::size_t i = 0; i < messages.size(); ++i)
        if (messages[i].Phase == spHashBytes) {
            EXPECT_GT(static_cast<std::ptrdiff_t>(i), phaseAt(spBeginHash));
            EXPECT_LT(static_cast<std::ptrdiff_t>(i), phaseAt(spEndHash));
        }
    EXPECT_EQ(receiver.Count(spCountFiles), 4); // the root and three folders
    const auto candidates = std::find_if(messages.begin(), messages.end(),
                                         [](const auto& m) { return m.Phase == spEndCountFiles; });
    EXPECT_EQ(candidates->Value, 6);
    EXPECT_EQ(receiver.Count(spHashFile), 6); // once per candidate, staged or not
    // The candidates' bytes are announced and then counted off file by file.
    EXPECT_EQ(candidates->Bytes, 4 * 20000 + 2 * 77);
    // Files read whole count their bytes as they are read, the others when they are done.
    std::int64_t hashedBytes = 0;
    std::int64_t readBytes = 0;
    for (const auto& m : messages) {
        if (m.Phase == spHashFile)
            hashedBytes += m.Bytes;
        if (m.Phase == spHashBytes)
            readBytes += m.Bytes;
    }
    EXPECT_EQ(readBytes, 4 * 20000);
    EXPECT_EQ(hashedBytes + readBytes, candidates->Bytes);
    EXPECT_EQ(holder.DuplicateResult()->size(), 2u);
}

TEST_F(SearchTest, AStartWhileRunningIsRefused) {
    tree.Write("a/f.bin", "x");
    tree.Write("b/f.bin", "x");
    // Holds the worker at its first message until the second start has been tried.
    struct TGate : TSearchProgressReceiver {
        std::promise<void> Open;
        std::shared_future<void> Opened = Open.get_future().share();
        void PostSearchProgress(TSearchMessage m) override {
            if (m.Phase == spStart)
                Opened.wait();
        }
    } gate;
    const std::vector<std::string> paths = {tree.Root().string()};
    ASSERT_EQ(holder.FindDuplicateFiles(&gate, dtMd5, paths, {}, {}, {}, 1, -1), 0u);
    EXPECT_TRUE(holder.IsRunning());
    EXPECT_EQ(holder.FindDuplicateFiles(nullptr, dtFileName, paths, {}, {}, {}, 0, -1), 1u);
    gate.Open.set_value();
    holder.WaitForSearch();
    EXPECT_FALSE(holder.IsRunning());
    EXPECT_EQ(holder.DuplicateResult()->size(), 1u); // the refused call changed nothing
}

TEST_F(SearchTest, AStopDuringTheWalkStillEndsWithFinish) {
    for (int i = 0; i < 40; ++i)
        tree.Write("d" + std::to_string(i) + "/f.bin", TSearchTree::Bytes(3000, 1));
    receiver.StopOn(&holder, spCountFiles, 3);
    Search(dtFileName);
    const auto phases = receiver.Phases();
    EXPECT_EQ(std::count(phases.begin(), phases.end(), spEndCountFiles), 0);
    EXPECT_EQ(std::vector<int>(phases.end() - 3, phases.end()), (std::vector<int>{6, 7, 10}));
    EXPECT_LT(receiver.Count(spCountFiles), 41);
    // Whatever was collected before the stop may still form a group.
    for (const auto& group : *holder.DuplicateResult())
        EXPECT_GE(group.size(), 2u);
    holder.Stop(); // after the end: no effect
}

TEST_F(SearchTest, AStopWhileHashingKeepsWhatWasHashed) {
    for (int i = 0; i < 30; ++i)
        tree.Write(std::to_string(i) + ".bin", TSearchTree::Bytes(100, 1));
    receiver.StopOn(&holder, spHashFile, 10);
    const Groups groups = Search(dtMd5Part);
    const auto phases = receiver.Phases();
    EXPECT_EQ(std::count(phases.begin(), phases.end(), spEndHash), 0);
    EXPECT_EQ(phases.back(), spFinish);
    EXPECT_LT(receiver.Count(spHashFile), 30);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_GE(groups[0].size(), 9u);
    EXPECT_LT(groups[0].size(), 30u);
}

TEST_F(SearchTest, AStopWhileSamplingNeverGroupsBySample) {
    // In the whole-content mode larger files are sampled first; a stop before their whole
    // contents are compared must leave them out, not grouped by what their samples share.
    const std::string base = TSearchTree::Bytes(9000, 1);
    for (int i = 0; i < 70; ++i) { // more of one size than are compared side by side
        std::string content = base;
        content[4500] = static_cast<char>(i);
        tree.Write("big/" + std::to_string(i), content);
    }
    for (int i = 0; i < 40; ++i) // small files, whose digests are posted while sampling
        tree.Write("small/" + std::to_string(i), TSearchTree::Bytes(100, 1));
    for (int stopAt : {1, 5, 20, 39}) {
        SCOPED_TRACE(stopAt);
        TRecordingReceiver stopper;
        stopper.StopOn(&holder, spHashFile, stopAt);
        TSearchRequest request;
        request.Mode = dtMd5;
        request.Locations = {tree.Root().string()};
        for (const auto& group : RunSearch(holder, request, &stopper))
            for (const std::string& path : group)
                EXPECT_EQ(path.find("/big/"), std::string::npos) << path;
    }
}

TEST_F(SearchTest, FilesOfEqualSampleAreSplitByTheirWholeContent) {
    // Many same-size files that share their sample: the whole read must tell them apart,
    // also beyond the batch size of files compared side by side.
    const std::string base = TSearchTree::Bytes(200 * 1024, 1);
    for (int i = 0; i < 70; ++i) {
        std::string content = base;
        content[100000 + i % 5] ^= 1; // five distinct contents, fourteen files each
        tree.Write("f" + std::to_string(i), content);
    }
    std::string loner = base;
    loner[150000] ^= 1;
    tree.Write("g/loner", loner);
    const Groups groups = Search(dtMd5);
    ASSERT_EQ(groups.size(), 5u);
    for (const auto& group : groups)
        EXPECT_EQ(group.size(), 14u);
    for (const auto& group : *holder.DuplicateResult())
        EXPECT_EQ(group.front()->Md5, GetFileMd5(group.front()->FileName(), true));
}

TEST_F(SearchTest, ManySetsReadAtOnceGetTheDigestsOfTheirWholeContent) {
    // More sets of same-size files than a thread hashes at once, of sizes that end inside
    // a block and span several chunks, some holding a look-alike that differs only in its
    // last bytes: every digest must be the file's own.
    for (int i = 0; i < 40; ++i) {
        const std::size_t size = 9000 + static_cast<std::size_t>(i) * 7919;
        const std::string content = TSearchTree::Bytes(size, i);
        const std::string set = "s" + std::to_string(i) + "/";
        for (int copy = 0; copy < 2 + i % 2; ++copy)
            tree.Write(set + std::to_string(copy), content);
        if (i % 3 == 0) {
            std::string other = content;
            other[size - 1] ^= 1;
            tree.Write(set + "other", other);
            tree.Write(set + "other-copy", other);
        }
    }
    const Groups groups = Search(dtMd5);
    EXPECT_EQ(groups.size(), 54u);
    for (const auto& group : *holder.DuplicateResult())
        for (const TDuplicateFile* file : group)
            EXPECT_EQ(file->Md5, GetFileMd5(file->FileName(), true)) << file->FileName();
}

TEST_F(SearchTest, ASizeSharedByThousandsOfFilesStaysWithinTheDescriptorLimit) {
    // The files of one size and sample are read in sets of 64; a thread must open a set
    // only when it reads it, or a size shared by more files than the process may hold open
    // leaves files without digests. The limit leaves room for every thread's set.
    const unsigned threads = std::max(8u, std::thread::hardware_concurrency());
    const std::size_t open = static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
    const rlim_t limit = open + threads * 64 + 64;
    const std::size_t count = (limit - open) + 200;
    const std::string base = TSearchTree::Bytes(9000, 3);
    for (std::size_t i = 0; i < count; ++i) {
        std::string content = base;
        content[4500] = static_cast<char>(i % 4); // four contents behind one sample
        tree.Write("many/" + std::to_string(i), content);
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_cur < limit)
        GTEST_SKIP() << "the descriptor limit is already below " << limit;
    rlimit lowered = saved;
    lowered.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const Groups groups = Search(dtMd5);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(groups.size(), 4u);
    std::size_t grouped = 0;
    for (const auto& group : groups)
        grouped += group.size();
    EXPECT_EQ(grouped, count);
}

TEST_F(SearchTest, FilesThatVanishOrChangeBeforeHashingAreLeftOut) {
    for (const char* name : {"a", "b", "c", "d"}) {
        tree.Write(std::string("small/") + name, TSearchTree::Bytes(3000, 1));
        tree.Write(std::string("large/") + name, TSearchTree::Bytes(100000, 2));
    }
    // Changes the tree once the walk is over and before the first file is read.
    struct TSaboteur : TSearchProgressReceiver {
        TSearchTree* Tree;
        void PostSearchProgress(TSearchMessage m) override {
            if (m.Phase != spBeginHash)
                return;
            for (const char* folder : {"small/", "large/"}) {
                std::filesystem::remove(Tree->Path(std::string(folder) + "a"));
                std::ofstream(Tree->Path(std::string(folder) + "b"), std::ios::app) << "more";
            }
        }
    } saboteur;
    saboteur.Tree = &tree;
    for (TDuplicateType mode : {dtMd5, dtMd5Part}) {
        TSearchRequest request;
        request.Mode = mode;
        request.Locations = {tree.Root().string()};
        const Groups groups = RunSearch(holder, request, &saboteur);
        EXPECT_EQ(groups, (Groups{{P("small/c"), P("small/d")}, {P("large/c"), P("large/d")}}));
        tree.Write("small/a", TSearchTree::Bytes(3000, 1));
        tree.Write("large/a", TSearchTree::Bytes(100000, 2));
        tree.Write("small/b", TSearchTree::Bytes(3000, 1));
        tree.Write("large/b", TSearchTree::Bytes(100000, 2));
    }
}
