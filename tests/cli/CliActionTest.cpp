// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real tarnwick-cli with its acting options on small trees and looks at what is left.
#include "../app/LoopImage.h"
#include "../common/TempFolder.h"
#include "../platform/PrivateMounts.h"
#include "CliProcess.h"
#include "app/backup/BackupList.h"
#include "app/backup/RestoreThread.h"
#include "engine/ResultJson.h"
#include "platform/LocaleInfo.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Status is what WaitForExit returned, and Out and Err are the whole stdout and stderr files, read
// back after the process has ended.
struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// lstat looks at a link itself, so a symbolic link gets its own inode rather than its target's;
// the result is 0 when lstat fails.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Sets both the access and the modification time to the given seconds; the result is ignored, so a
// failure shows only through a later expectation.
void SetTime(const std::string& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Returns bare file names, not paths, from the whole tree below folder, sorted and with repeats
// kept; thanks to the error_code overload, a missing folder gives an empty list instead of
// throwing.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (!entry.is_directory())
            names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

/// A tree of duplicates with the program's own folders (settings, log, trash, cache) inside
/// it, so that nothing of the user's is read or written.
class CliActionTest : public testing::Test {
protected:
    // Modification times order the f.txt copies as guard 1000, one 2000, two 3000 and three 4000,
    // and the g.bin pair as u 1000 and v 2000. So newest keeps three and v, and oldest keeps guard
    // and u.
    CliActionTest() {
        // Group of four: one (oldest) ... three (newest), and guard (older than all).
        for (const auto& [name, time] :
             std::vector<std::pair<std::string, time_t>>{{"data/one/f.txt", 2000},
                                                         {"data/two/f.txt", 3000},
                                                         {"data/three/f.txt", 4000},
                                                         {"data/guard/f.txt", 1000}})
            SetTime(Tree.Write(name, "alpha"), time);
        SetTime(Tree.Write("data/u/g.bin", "beta beta"), 1000);
        SetTime(Tree.Write("data/v/g.bin", "beta beta"), 2000);
    }

    // Starts the CLI on this tree with stdout and stderr sent to files in Scratch, waits for it to
    // exit, then reads both files back; env is handed to StartCli for this run only.
    TRun Cli(std::vector<std::string> args,
             const std::vector<std::pair<std::string, std::string>>& env = {}) {
        const std::string out = Scratch / "stdout", err = Scratch / "stderr";
        // The deletion lock of this tree's runs alone (the tree is 0700).
        const int status = WaitForExit(StartCli(Tree, Tree.Path(), std::move(args), out, err, env));
        return {status, ReadAll(out), ReadAll(err)};
    }

    std::string Data(const std::string& relative) const { return Tree / ("data/" + relative); }
    // FilesIn keeps repeated names, so two trashed f.txt copies count as two entries.
    std::vector<std::string> Trashed() const { return FilesIn(Tree / "share/Trash/files"); }
    // Joins every log file in name order, so a test can search all of them as one text; a missing
    // log folder gives an empty string.
    std::string Log() const {
        std::string all;
        for (const std::string& name : FilesIn(Tree / "config/Tarnwick/log"))
            all += ReadAll(Tree / ("config/Tarnwick/log/" + name));
        return all;
    }

    TTempFolder Tree;
    // Scratch keeps captured output and saved result files out of Tree.
    TTempFolder Scratch;
};

/// What is left of a file afterwards.
enum TLeft { lfKept, lfGone, lfLinked };

// Left names only the files a case cares about, while Trashed, Archive and Logged are checked in
// every case. Relative arguments such as bk and data/guard resolve below the tree, as the Archive
// check on Tree/bk shows.
struct TActionCase {
    const char* Name;
    std::vector<std::string> Args; ///< "@" stands for the tree's data folder
    int Status;
    std::map<std::string, TLeft> Left; ///< by path below data/
    std::size_t Trashed = 0;
    bool Archive = false;
    bool Logged = true;
};

class CliActionTableTest : public CliActionTest, public testing::WithParamInterface<TActionCase> {};

TEST_P(CliActionTableTest, DoesWhatItSaysAndNothingElse) {
    const TActionCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& arg : c.Args)
        args.push_back(arg == "@" ? Tree / "data" : arg);
    const TRun run = Cli(args);
    ASSERT_EQ(run.Status, c.Status) << run.Out << run.Err;
    for (const auto& [path, left] : c.Left) {
        const std::string file = Data(path);
        switch (left) {
        case lfKept:
            EXPECT_TRUE(std::filesystem::exists(file)) << path;
            break;
        case lfGone:
            EXPECT_FALSE(std::filesystem::exists(file)) << path;
            break;
        case lfLinked:
            // A linked file must share an inode with one of the two copies a link could point at:
            // one/f.txt for the text group or u/g.bin for the binary pair.
            EXPECT_TRUE(InodeOf(file) == InodeOf(Data("one/f.txt")) ||
                        InodeOf(file) == InodeOf(Data("u/g.bin")))
                << path;
            break;
        }
        if (left != lfGone) {
            // Kept and linked files must still hold their group's content, so a link to the wrong
            // group or a truncated file fails here.
            EXPECT_EQ(ReadAll(file), path.ends_with(".txt") ? "alpha" : "beta beta") << path;
        }
    }
    // Nothing else was touched: linked files share one inode, every other one has its own.
    EXPECT_EQ(Trashed().size(), c.Trashed);
    // True when any file at all exists under the tree's bk folder.
    EXPECT_EQ(!FilesIn(Tree / "bk").empty(), c.Archive);
    EXPECT_EQ(!Log().empty(), c.Logged) << Log();
}

// Traces: Trash with newest keeps three and v and trashes one, two, guard and u, which is the four
// names. PermanentWithBackup with oldest keeps guard and u and deletes the other four outright, so
// the trash stays empty and an archive appears in bk.
INSTANTIATE_TEST_SUITE_P(
    Ways, CliActionTableTest,
    testing::Values(
        TActionCase{
            "DryRunChangesNothing",
            {"--select", "newest", "--delete", "permanent", "--backup", "bk", "--dry-run", "@"},
            0,
            {{"one/f.txt", lfKept},
             {"two/f.txt", lfKept},
             {"three/f.txt", lfKept},
             {"guard/f.txt", lfKept},
             {"u/g.bin", lfKept}},
            0,
            false,
            false},
        TActionCase{"Trash",
                    {"--select", "newest", "--delete", "trash", "@"},
                    0,
                    {{"one/f.txt", lfGone},
                     {"two/f.txt", lfGone},
                     {"three/f.txt", lfKept},
                     {"guard/f.txt", lfGone},
                     {"u/g.bin", lfGone},
                     {"v/g.bin", lfKept}},
                    4},
        TActionCase{"PermanentWithBackup",
                    {"--select", "oldest", "--delete", "permanent", "--backup", "bk", "@"},
                    0,
                    {{"one/f.txt", lfGone},
                     {"three/f.txt", lfGone},
                     {"guard/f.txt", lfKept},
                     {"u/g.bin", lfKept},
                     {"v/g.bin", lfGone}},
                    0,
                    true},
        TActionCase{"Link",
                    {"--select", "oldest", "--protect", "data/guard", "--delete", "link", "@"},
                    0,
                    {{"one/f.txt", lfKept},
                     {"two/f.txt", lfLinked},
                     {"three/f.txt", lfLinked},
                     {"guard/f.txt", lfKept},
                     {"u/g.bin", lfKept},
                     {"v/g.bin", lfLinked}}},
        // The newest rule would tick the protected file, the oldest: it stays, and so does the
        // newest copy; the rest goes.
        TActionCase{
            "ProtectedFolderNeverTouched",
            {"--select", "newest", "--protect", "data/guard/", "--delete", "permanent", "@"},
            0,
            {{"one/f.txt", lfGone},
             {"two/f.txt", lfGone},
             {"three/f.txt", lfKept},
             {"guard/f.txt", lfKept}}}),
    [](const testing::TestParamInfo<TActionCase>& testInfo) { return testInfo.param.Name; });

// Qt takes the locale from the environment, so no system locale need be generated for it.
TEST_F(CliActionTest, AnArchiveWrittenUnderACommaLocaleIsListedAndRestoredByTheBackupManager) {
    // The test relies on de_DE using a comma as its decimal separator; this assertion stops it
    // early where that does not hold.
    const std::string comma = platform::NumberSeparators("de_DE").Decimal;
    ASSERT_EQ(comma, ",");
    // LC_ALL and LC_NUMERIC are emptied so that LANG alone sets the child's number format.
    const TRun run =
        Cli({"--select", "newest", "--delete", "permanent", "--backup", "bk", Tree / "data"},
            {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}, {"LC_NUMERIC", ""}});
    ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
    ASSERT_FALSE(std::filesystem::exists(Data("one/f.txt")));
    // The backup manager under that locale lists it; under a point locale it would not.
    const std::vector<TBackupInfo> listed = ListBackups(Tree / "bk", comma);
    // Four entries: newest deletes one, two and guard from the text group and u from the binary
    // pair.
    ASSERT_EQ(listed.size(), 1u) << run.Out;
    EXPECT_NE(listed[0].Name.find(','), std::string::npos) << listed[0].Name;
    EXPECT_EQ(listed[0].Entries, 4);
    EXPECT_TRUE(ListBackups(Tree / "bk", ".").empty());

    // The journal folder lies inside the tree, so the restore writes nothing outside it.
    TRestoreThread restore({listed[0].Path});
    restore.SetJournalFolder(Tree / "config/Tarnwick/");
    restore.Execute();
    ASSERT_EQ(restore.RestoredArchives(), std::vector<std::string>{listed[0].Path});
    // Each deleted file comes back with its old content; three/f.txt and v/g.bin were never
    // deleted.
    for (const char* path : {"one/f.txt", "two/f.txt", "guard/f.txt"})
        EXPECT_EQ(ReadAll(Data(path)), "alpha") << path;
    EXPECT_EQ(ReadAll(Data("u/g.bin")), "beta beta");
}

// The dry run goes first because the real run changes the tree. The real output must equal the
// planned lines in the same order, with the six-character prefix "would " removed.
TEST_F(CliActionTest, DryRunPrintsExactlyWhatTheRunThenDoes) {
    const std::vector<std::string> args = {"--select", "newest", "--delete", "trash",
                                           Tree / "data"};
    std::vector<std::string> dry = args;
    dry.insert(dry.begin(), "--dry-run");
    const TRun planned = Cli(dry);
    ASSERT_EQ(planned.Status, 0) << planned.Err;
    const TRun done = Cli(args);
    ASSERT_EQ(done.Status, 0) << done.Err;
    std::string expected;
    std::istringstream lines(planned.Out);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(line.starts_with("would ")) << line;
        expected += line.substr(6) + "\n";
    }
    EXPECT_EQ(done.Out, expected);
    EXPECT_EQ(Trashed().size(), 4u);
}

TEST_F(CliActionTest, ASavedResultIsActedOnAfterARecheckAndAChangedFileIsRefused) {
    const TRun saved =
        Cli({"--select", "oldest", "--format", "json", "-o", Scratch / "plan.json", Tree / "data"});
    ASSERT_EQ(saved.Status, 0) << saved.Err;
    const auto plan = nlohmann::json::parse(ReadAll(Scratch / "plan.json"));
    std::size_t ticked = 0;
    // groups is an array of groups, each an array of file objects that carry a checked flag.
    for (const auto& group : plan["groups"])
        for (const auto& file : group)
            ticked += file["checked"].get<bool>() ? 1 : 0;
    EXPECT_EQ(ticked, 4u);
    // Behind the program's back: one ticked file grows, another is swapped for a link.
    std::ofstream(Data("three/f.txt"), std::ios::app) << "!";
    std::filesystem::remove(Data("v/g.bin"));
    std::filesystem::create_symlink(Data("u/g.bin"), Data("v/g.bin"));

    const TRun run = Cli({"--from-json", Scratch / "plan.json", "--delete", "permanent"});
    // Status 3 comes with the refused lines, yet the ticked files that did not change, one and
    // two, are still deleted.
    EXPECT_EQ(run.Status, 3) << run.Out << run.Err;
    EXPECT_FALSE(std::filesystem::exists(Data("one/f.txt")));
    EXPECT_FALSE(std::filesystem::exists(Data("two/f.txt")));
    EXPECT_EQ(ReadAll(Data("three/f.txt")), "alpha!");
    EXPECT_TRUE(std::filesystem::is_symlink(Data("v/g.bin")));
    EXPECT_EQ(ReadAll(Data("u/g.bin")), "beta beta");
    EXPECT_EQ(ReadAll(Data("guard/f.txt")), "alpha");
    EXPECT_NE(run.Out.find("refused: " + Data("three/f.txt")), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("refused: " + Data("v/g.bin")), std::string::npos) << run.Out;
}

// A link would give the name the kept copy's owner and permissions: refused with the reason
// unless --link-any-owner says so, and that option means nothing without --delete link.
TEST_F(CliActionTest, ALinkThatWouldChangePermissionsNeedsTheOption) {
    ::chmod(Data("two/f.txt").c_str(), 0600);
    // Only two/f.txt differs in mode from one/f.txt, the copy the others get linked to, so only
    // that link is refused while three is still linked.
    for (const char* other : {"one/f.txt", "three/f.txt", "guard/f.txt"})
        ::chmod(Data(other).c_str(), 0644);
    const std::vector<std::string> args = {"--select", "oldest", "--protect",  Data("guard"),
                                           "--delete", "link",   Tree / "data"};
    const TRun refused = Cli(args);
    EXPECT_EQ(refused.Status, 3) << refused.Out << refused.Err;
    EXPECT_NE(InodeOf(Data("two/f.txt")), InodeOf(Data("one/f.txt")));
    EXPECT_EQ(InodeOf(Data("three/f.txt")), InodeOf(Data("one/f.txt")));
    EXPECT_NE(refused.Out.find("refused: " + Data("two/f.txt") + " (The link would give"),
              std::string::npos)
        << refused.Out;

    std::vector<std::string> any = args;
    // The option goes before the other arguments; with it, the same run links two as well and
    // exits 0.
    any.insert(any.begin(), "--link-any-owner");
    const TRun linked = Cli(any);
    EXPECT_EQ(linked.Status, 0) << linked.Out << linked.Err;
    EXPECT_EQ(InodeOf(Data("two/f.txt")), InodeOf(Data("one/f.txt")));

    // Without --delete link the option is rejected with status 2.
    EXPECT_EQ(
        Cli({"--link-any-owner", "--select", "oldest", "--delete", "trash", Tree / "data"}).Status,
        2);
}

TEST(ResultJsonTest, Base64AndUtf8) {
    // "caf\xe9 \xff" is six bytes, so it encodes to eight characters with no padding, while the
    // four bytes of "caf\xe9" need two '=' signs.
    EXPECT_EQ(resultjson::Base64Encode("caf\xe9 \xff"), "Y2Fm6SD/");
    EXPECT_EQ(resultjson::Base64Encode("caf\xe9"), "Y2Fm6Q==");
    EXPECT_EQ(resultjson::Base64Decode("Y2Fm6Q=="), "caf\xe9");
    EXPECT_EQ(resultjson::Base64Decode("Y2Fm6SD/"), "caf\xe9 \xff");
    // Each rejected input breaks the padding rules: too little padding, padding in the middle,
    // data after padding, padding alone, or a second block after a padded one. Base64Decode then
    // yields no value.
    for (const char* bad : {"Y2Fm6Q=", "Y2F=6Q==", "Y2Fm6Q=A", "====", "Y2Fm6Q==Y2Fm"})
        EXPECT_FALSE(resultjson::Base64Decode(bad)) << bad;
    EXPECT_TRUE(resultjson::IsValidUtf8("caf\xc3\xa9 \xf0\x9f\x98\x80"));
    // The rejected inputs are a stray high byte, an overlong encoding, a surrogate, a code point
    // beyond the Unicode range and a cut-off sequence.
    for (const char* bad : {"\xe9", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"})
        EXPECT_FALSE(resultjson::IsValidUtf8(bad)) << bad;
}

TEST_F(CliActionTest, ANameThatIsNotUtf8IsActedOnExactly) {
    // odd has a name that is not valid UTF-8, similar has a different, valid UTF-8 name and
    // different content, and plain shares odd's content. Since odd is older, newest ticks it.
    const std::string odd = Tree.Write("data/odd/caf\xe9 \xff.txt", "gamma");
    const std::string similar = Tree.Write("data/odd/caf\xc3\xa9 \xc3\xbf.txt", "other");
    const std::string plain = Tree.Write("data/odd/plain.txt", "gamma");
    SetTime(odd, 1000);
    SetTime(plain, 2000);
    const TRun saved = Cli(
        {"--select", "newest", "--format", "json", "-o", Scratch / "plan.json", Tree / "data/odd"});
    ASSERT_EQ(saved.Status, 0) << saved.Err;
    const auto plan = nlohmann::json::parse(ReadAll(Scratch / "plan.json"));
    ASSERT_EQ(plan["groups"].size(), 1u);
    bool found = false;
    // The name that is not UTF-8 is expected under path_base64, and decoding it must give back
    // odd's bytes exactly.
    for (const auto& file : plan["groups"][0])
        if (file.contains("path_base64")) {
            found = true;
            EXPECT_TRUE(file["checked"].get<bool>());
            EXPECT_EQ(resultjson::Base64Decode(file["path_base64"].get<std::string>()), odd);
        }
    EXPECT_TRUE(found);
    // Acting on the plan removes odd by its exact bytes and leaves similar, whose name differs in
    // bytes, untouched.
    const TRun run = Cli({"--from-json", Scratch / "plan.json", "--delete", "permanent"});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_FALSE(std::filesystem::exists(odd));
    EXPECT_EQ(ReadAll(similar), "other");
    EXPECT_EQ(ReadAll(plain), "gamma");
}

TEST_F(CliActionTest, AGroupIsNeverLeftWithoutACopy) {
    // A result edited to tick every file of a group.
    const TRun saved =
        Cli({"--select", "first", "--format", "json", "-o", Scratch / "plan.json", Tree / "data"});
    ASSERT_EQ(saved.Status, 0) << saved.Err;
    auto plan = nlohmann::json::parse(ReadAll(Scratch / "plan.json"));
    for (auto& group : plan["groups"])
        for (auto& file : group)
            file["checked"] = true;
    std::ofstream(Scratch / "plan.json", std::ios::trunc) << plan.dump();
    const TRun run = Cli({"--from-json", Scratch / "plan.json", "--delete", "permanent"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // All six files remain, the four f.txt copies and the two g.bin copies, and stderr reports the
    // groups as left alone.
    EXPECT_EQ(FilesIn(Tree / "data").size(), 6u);
    EXPECT_NE(run.Err.find("left alone"), std::string::npos) << run.Err;
}

// --protect names a folder through a link, or the settings' folder is reached through one:
// either way the real folder is what is protected.
TEST_F(CliActionTest, AProtectedFolderGivenThroughALinkProtectsTheRealFolder) {
    // alias is a link at the top of the tree to data/guard and is given relative to the tree;
    // without the protection, newest would tick guard's copy.
    std::filesystem::create_directory_symlink(Data("guard"), Tree / "alias");
    const TRun run =
        Cli({"--select", "newest", "--protect", "alias", "--delete", "permanent", Tree / "data"});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(ReadAll(Data("guard/f.txt")), "alpha");
    EXPECT_EQ(ReadAll(Data("three/f.txt")), "alpha");
    EXPECT_FALSE(std::filesystem::exists(Data("one/f.txt")));
}

// A saved result is acted on only when every group in it can be a group of duplicates.
TEST_F(CliActionTest, ASavedResultWithAForgedGroupIsRefusedWhole) {
    const TRun saved =
        Cli({"--select", "oldest", "--format", "json", "-o", Scratch / "plan.json", Tree / "data"});
    ASSERT_EQ(saved.Status, 0) << saved.Err;
    auto plan = nlohmann::json::parse(ReadAll(Scratch / "plan.json"));
    // Two different files joined into one group, their digests made equal.
    ASSERT_EQ(plan["groups"].size(), 2u);
    // The first g.bin file gets the text group's md5 and a tick. Its 9 bytes still differ from the
    // 5 bytes of alpha, so the whole plan is refused with status 1 and no file is deleted; the
    // message numbers the first group as 1.
    nlohmann::json forged = plan["groups"][1][0];
    forged["md5"] = plan["groups"][0][0]["md5"];
    forged["checked"] = true;
    plan["groups"][0].push_back(forged);
    std::ofstream(Scratch / "plan.json", std::ios::trunc) << plan.dump();
    const TRun run = Cli({"--from-json", Scratch / "plan.json", "--delete", "permanent"});
    EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("group 1 refused (the sizes differ)"), std::string::npos) << run.Err;
    EXPECT_EQ(FilesIn(Tree / "data").size(), 6u);

    // What stands at the path says what it is, and a FIFO is never waited on.
    ASSERT_EQ(::mkfifo((Scratch / "fifo").c_str(), 0600), 0);
    // The empty name makes the path Scratch itself, a folder. Opening a FIFO for reading would
    // block until a writer came, so the CLI has to reject it before reading.
    for (const auto& [name, said] : std::vector<std::pair<std::string, std::string>>{
             {"fifo", "is not a regular file"}, {"", "is a folder"}}) {
        const TRun other = Cli({"--from-json", Scratch / name, "--delete", "permanent"});
        EXPECT_EQ(other.Status, 1);
        EXPECT_NE(other.Err.find(said), std::string::npos) << other.Err;
    }
}

// On a Btrfs image: the dry run names each share and the bytes it would free, the run frees
// them, and a second run finds everything already shared and touches nothing.
TEST_F(CliActionTest, DedupeSharesStorageOnceAndSaysWhatItFrees) {
    const std::string image = Scratch / "disk.img";
    // The image is made, then mounted and used inside InPrivateMounts; the child exits with 77
    // when mounting fails, and run.Skipped then skips the test.
    if (!MakeImage("btrfs", image))
        GTEST_SKIP() << "no btrfs image could be made here";
    const std::string disk = Tree / "disk";
    std::filesystem::create_directories(disk);
    const TPrivateMountsRun run = InPrivateMounts([&]() -> std::string {
        if (!MountImage(image, disk))
            ::_exit(77);
        // Failures are collected in checks and returned as text from the child; an empty message
        // at the end means every check passed.
        TChildChecks checks;
        // 1 << 20 is 1048576 bytes, which divides into the 256 blocks the comment names at 4096
        // bytes each.
        const std::string bytes(1 << 20, 'q'); // 256 blocks, already whole
        for (const char* name : {"a/f.bin", "b/f.bin", "c/f.bin"}) {
            std::filesystem::create_directories(disk + "/" + std::string(name).substr(0, 1));
            std::ofstream(disk + "/" + name, std::ios::binary) << bytes;
        }
        ::sync();
        // Counts the lines that start with Start. "share: " does not match lines starting "would
        // share: " or "already shared: ", so each count sees one kind of line only.
        const auto count = [](const std::string& Text, const std::string& Start) {
            std::size_t n = 0;
            std::istringstream lines(Text);
            for (std::string line; std::getline(lines, line);)
                n += line.starts_with(Start) ? 1 : 0;
            return n;
        };
        const std::vector<std::string> args = {"--no-cache", "--select", "first",
                                               "--delete",   "dedupe",   disk};
        std::vector<std::string> dry = args;
        dry.insert(dry.begin(), "--dry-run");
        const TRun planned = Cli(dry);
        checks.Equal(planned.Status, 0, "dry run status: " + planned.Err);
        // first keeps a/f.bin, so b and c are shared with it, and two shares of 1048576 bytes free
        // 2097152.
        checks.Equal(count(planned.Out, "would share: "), 2u, "dry run: " + planned.Out);
        checks.Check(planned.Out.find("would free: 2097152 bytes\n") != std::string::npos,
                     "dry run: " + planned.Out);
        const TRun done = Cli(args);
        checks.Equal(done.Status, 0, "run status: " + done.Err);
        checks.Equal(count(done.Out, "share: "), 2u, "run: " + done.Out);
        checks.Equal(count(done.Out, "freed: "), 1u, "run: " + done.Out);
        checks.Check(Log().find("Shared:") != std::string::npos, "log: " + Log());
        // A second real run finds both copies already shared and shares nothing, and a new dry run
        // would free 0 bytes.
        const TRun again = Cli(args);
        checks.Equal(again.Status, 0, "second run status: " + again.Err);
        checks.Equal(count(again.Out, "already shared: "), 2u, "second run: " + again.Out);
        checks.Equal(count(again.Out, "share: "), 0u, "second run: " + again.Out);
        const TRun dryAgain = Cli(dry);
        checks.Check(dryAgain.Out.find("would free: 0 bytes\n") != std::string::npos,
                     "dry run after: " + dryAgain.Out);
        return checks.Text();
    });
    if (run.Skipped)
        GTEST_SKIP() << "loop devices cannot be mounted here";
    EXPECT_EQ(run.Message, "");
}

} // namespace

namespace {

// Three copies of one folder and a guard older than all, and a pair: as folders, rows stand
// for whole folders and acting removes the ticked ones with everything in them.
TEST_F(CliActionTest, FoldersAreListedAsRowsAndRemovedWhole) {
    // With no -o, the listing goes to stdout; each folder holding a copy is one row, giving six
    // folders in two groups.
    const TRun listed = Cli({"--mode", "folders", "--format", "json", Tree / "data"});
    ASSERT_EQ(listed.Status, 0) << listed.Err;
    const auto json = nlohmann::json::parse(listed.Out);
    EXPECT_EQ(json.at("mode"), "folders");
    std::vector<std::string> paths;
    for (const auto& group : json.at("groups"))
        for (const auto& folder : group)
            paths.push_back(folder.at("path"));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{Data("guard"), Data("one"), Data("three"),
                                               Data("two"), Data("u"), Data("v")}));

    const TRun run =
        Cli({"--mode", "folders", "--select", "oldest", "--delete", "permanent", Tree / "data"});
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    for (const char* gone : {"one", "two", "three", "v"})
        EXPECT_FALSE(std::filesystem::exists(Data(gone))) << gone;
    EXPECT_EQ(ReadAll(Data("guard/f.txt")), "alpha");
    EXPECT_EQ(ReadAll(Data("u/g.bin")), "beta beta");
    EXPECT_NE(run.Out.find("delete: " + Data("two") + "\n"), std::string::npos) << run.Out;
    // The folder options belong to the folder mode; folders are never links.
    EXPECT_EQ(Cli({"--other-names", Tree / "data"}).Status, 2);
    EXPECT_EQ(Cli({"--mode", "folders", "--delete", "link", Tree / "data"}).Status, 2);
}

} // namespace
