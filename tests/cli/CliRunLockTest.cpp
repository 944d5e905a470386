// SPDX-License-Identifier: GPL-3.0-or-later
// Two acting runs of the real tarnwick-cli at once, and the lock that keeps them apart.
#include "../common/TempFolder.h"
#include "CliProcess.h"
#include "platform/RunLock.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void SetTime(const std::string& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class CliRunLockTest : public testing::Test {
protected:
    /// Starts the program with the tree's private settings and runtime folder; its output
    /// goes to Scratch/<Tag>.out and .err.
    pid_t Start(const std::string& Tag, std::vector<std::string> Args) {
        return StartCli(Tree, Runtime(), std::move(Args), Scratch / (Tag + ".out"),
                        Scratch / (Tag + ".err"));
    }
    static int Wait(pid_t Pid) { return WaitForExit(Pid); }
    std::string Err(const std::string& Tag) const { return ReadAll(Scratch / (Tag + ".err")); }
    std::string Runtime() const { return Scratch.Path(); }
    std::string LockFile() const { return Runtime() + "/tarnwick-deletion.lock"; }

    TTempFolder Tree;
    TTempFolder Scratch;
};

// Without the lock, the run keeping the newest and the run keeping the oldest each passed
// their checks while the other had not yet removed anything, and both copies of some groups
// went. With it, the second run finds every kept copy gone and refuses.
TEST_F(CliRunLockTest, TwoRunsWithOppositeKeepChoicesNeverRemoveAGroupsLastCopy) {
    constexpr int kGroups = 2000;
    constexpr int kRounds = 3;
    std::size_t lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string data = Tree / ("data" + std::to_string(round));
        for (int g = 0; g < kGroups; ++g) {
            const std::string content = "content " + std::to_string(g);
            const std::string folder = "data" + std::to_string(round) + "/" + std::to_string(g);
            SetTime(Tree.Write(folder + "/a", content), 1000);
            SetTime(Tree.Write(folder + "/b", content), 2000);
        }
        const std::string plan = Scratch / "plan.json";
        ASSERT_EQ(Wait(Start("scan", {"--no-cache", "--format", "json", "-o", plan, data})), 0)
            << Err("scan");
        const pid_t newest =
            Start("newest", {"--from-json", plan, "--select", "newest", "--delete", "permanent"});
        const pid_t oldest =
            Start("oldest", {"--from-json", plan, "--select", "oldest", "--delete", "permanent"});
        const int first = Wait(newest), second = Wait(oldest);
        // One run does everything, the other refuses everything (its kept copies are gone).
        EXPECT_TRUE((first == 0 && second == 3) || (first == 3 && second == 0))
            << first << " " << second << Err("newest") << Err("oldest");
        for (int g = 0; g < kGroups; ++g) {
            const std::string folder = data + "/" + std::to_string(g);
            const std::string content = "content " + std::to_string(g);
            const bool kept =
                ReadAll(folder + "/a") == content || ReadAll(folder + "/b") == content;
            lost += kept ? 0 : 1;
        }
    }
    EXPECT_EQ(lost, 0u) << "groups left without a copy, of " << kGroups * kRounds;
}

TEST_F(CliRunLockTest, ASecondRunWaitsAndSaysForWhomOrEndsWithNoWait) {
    SetTime(Tree.Write("data/a/f", "same"), 1000);
    SetTime(Tree.Write("data/b/f", "same"), 2000);
    platform::TRunLock held(LockFile());
    ASSERT_EQ(held.TryTake(), platform::TRunLock::rlTaken);

    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(Wait(Start("nowait", {"--no-cache", "--select", "oldest", "--delete", "permanent",
                                    "--no-wait", Tree / "data"})),
              1);
    EXPECT_NE(Err("nowait").find("another deletion run is under way (process " + pid + ")"),
              std::string::npos)
        << Err("nowait");
    EXPECT_TRUE(std::filesystem::exists(Tree / "data/b/f"));

    const pid_t waiting =
        Start("wait", {"--no-cache", "--select", "oldest", "--delete", "permanent", Tree / "data"});
    // It says whom it waits for, and touches nothing while it waits.
    for (int i = 0; i < 600 && Err("wait").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(Err("wait").find("waiting for the deletion run of process " + pid), std::string::npos)
        << Err("wait");
    EXPECT_TRUE(std::filesystem::exists(Tree / "data/b/f"));
    held.Release();
    EXPECT_EQ(Wait(waiting), 0) << Err("wait");
    EXPECT_FALSE(std::filesystem::exists(Tree / "data/b/f"));
    EXPECT_TRUE(std::filesystem::exists(Tree / "data/a/f"));
}

TEST_F(CliRunLockTest, ADryRunNeedsNoLock) {
    SetTime(Tree.Write("data/a/f", "same"), 1000);
    SetTime(Tree.Write("data/b/f", "same"), 2000);
    platform::TRunLock held(LockFile());
    ASSERT_EQ(held.TryTake(), platform::TRunLock::rlTaken);
    EXPECT_EQ(Wait(Start("dry", {"--no-cache", "--select", "oldest", "--delete", "permanent",
                                 "--dry-run", "--no-wait", Tree / "data"})),
              0)
        << Err("dry");
}

// Ctrl+C while the archive is written abandons it: the run ends as stopped (130), not as a
// failed archive (1), and nothing is deleted.
TEST_F(CliRunLockTest, CtrlCDuringTheArchiveEndsWith130AndDeletesNothing) {
    std::string content(48 << 20, '\0');
    std::uint32_t state = 12345;
    for (char& c : content) { // incompressible, so the archive takes a while
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    SetTime(Tree.Write("data/a/big", content), 1000);
    SetTime(Tree.Write("data/b/big", content), 2000);
    content.clear();
    const std::string backup = Tree / "backup";
    std::filesystem::create_directories(backup);
    const pid_t run = Start("archive", {"--no-cache", "--select", "newest", "--delete", "permanent",
                                        "--backup", backup, Tree / "data"});
    // The archive's first bytes are on disk: the run is in the archive phase.
    bool archiving = false;
    for (int i = 0; i < 6000 && !archiving; ++i) {
        std::error_code ec;
        archiving = std::filesystem::directory_iterator(backup, ec) !=
                    std::filesystem::directory_iterator();
        if (!archiving)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(archiving);
    ::kill(run, SIGINT);
    const int status = Wait(run);
    // A run that finished its archive before the signal came could not show the fault.
    if (status == 0)
        GTEST_SKIP() << "the archive was written before Ctrl+C arrived";
    EXPECT_EQ(status, 130) << Err("archive");
    EXPECT_TRUE(std::filesystem::exists(Tree / "data/a/big"));
    EXPECT_TRUE(std::filesystem::exists(Tree / "data/b/big"));
}

} // namespace
