// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/InterruptFlag.h"
#include "cli/ProgressLine.h"
#include "cli/ProgressState.h"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>

namespace {

using namespace std::chrono_literals;

// Value and text default to zero and empty, for phases that carry neither.
TSearchMessage Message(TSearchPhase phase, std::int64_t value = 0, std::string text = {}) {
    return TSearchMessage{phase, value, std::move(text)};
}

// State keeps only what the latest messages say. FilesCollected takes the last spCountFiles value
// (25, not 10 + 25). Candidates comes from spEndCountFiles and HashTotal from spBeginHash. Each
// spHashFile adds one to Hashed and replaces CurrentFile.
TEST(ProgressStateTest, KeepsTheLatestValuesAndSignalsTheFinish) {
    TProgressState state;
    // Before spFinish is posted, a wait times out and returns false; afterwards even a zero wait
    // returns true.
    EXPECT_FALSE(state.WaitForFinish(1ms));
    for (TSearchMessage m :
         {Message(spStart), Message(spBeginCountFiles), Message(spCountFiles, 10),
          Message(spCountFiles, 25), Message(spEndCountFiles, 7), Message(spBeginHash, 7),
          Message(spHashFile, 0, "/a/one"), Message(spHashFile, 0, "/a/two")})
        state.PostSearchProgress(std::move(m));
    const TProgressSnapshot s = state.Snapshot();
    EXPECT_EQ(s.Phase, spHashFile);
    EXPECT_EQ(s.FilesCollected, 25);
    EXPECT_EQ(s.Candidates, 7);
    EXPECT_EQ(s.HashTotal, 7);
    EXPECT_EQ(s.Hashed, 2);
    EXPECT_EQ(s.CurrentFile, "/a/two");
    state.PostSearchProgress(Message(spFinish));
    EXPECT_TRUE(state.WaitForFinish(0ms));
}

// Visible columns of a line made of ASCII and the two-column characters used below.
std::size_t Columns(const std::string& text) {
    std::size_t columns = 0;
    // Counts one column per byte, except a 0xE6 byte, which with the two bytes after it counts as
    // two. That is enough for the one multibyte character these tests use.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) == 0xE6) // lead byte of 文 (two columns)
            columns += 2, i += 2;
        else
            ++columns;
    return columns;
}

// Keeps the head and the tail around '...' so the result fits the limit: 31 characters into 15
// keep 6 at the start, '...' and 6 at the end. Escape, newline and bytes that are not valid UTF-8
// each become '?'. A two-column character is never split: four of them (8 columns) fit into 7 as
// one, '...', one (2 + 3 + 2).
TEST(ProgressLineTest, ElidesInTheMiddleAndNeutralisesControlBytes) {
    EXPECT_EQ(TProgressLine::Elide("/short/path", 40), "/short/path");
    EXPECT_EQ(TProgressLine::Elide("/home/user/documents/report.txt", 15), "/home/...rt.txt");
    EXPECT_EQ(TProgressLine::Elide("a\x1b[2Jb\n\xff\xc3", 40), "a?[2Jb???");
    EXPECT_EQ(TProgressLine::Elide("\xe6\x96\x87\xe6\x96\x87\xe6\x96\x87\xe6\x96\x87", 7),
              "\xe6\x96\x87...\xe6\x96\x87");
}

// For every width, even 1, the line stays below the last column. The wide line shows grouped
// thousands, 999.4 as 999 and the current file last; while collecting, only the count appears.
TEST(ProgressLineTest, LineNeverReachesTheLastColumn) {
    TProgressSnapshot s;
    s.Phase = spHashFile;
    s.FilesCollected = 1234567;
    s.Candidates = 45678;
    s.HashTotal = 45678;
    s.Hashed = 123;
    s.CurrentFile = "/home/user/" + std::string(200, 'x') + "\xe6\x96\x87/file.bin";
    for (std::size_t width : {1u, 10u, 40u, 80u, 200u, 500u}) {
        const std::string line = TProgressLine::Format(s, 999.4, true, width);
        // At width 1, width − 1 would be 0, so one column is still allowed.
        EXPECT_LE(Columns(line), std::max<std::size_t>(width - 1, 1)) << width << ": " << line;
    }
    const std::string wide = TProgressLine::Format(s, 999.4, false, 500);
    EXPECT_EQ(wide.rfind("Hashing 123/45,678 (1,234,567 files), 999 files/s: /home/user/xxx", 0),
              0u)
        << wide;
    s.Phase = spCountFiles;
    EXPECT_EQ(TProgressLine::Format(s, -1, false, 80), "Collecting: 1,234,567 files");
}

// A background job may inherit SIGINT ignored; each case sets the disposition it needs.
TEST(InterruptFlagTest, RecordsTheFirstInterrupt) {
    // Each test sets the disposition it needs first and restores the previous one at the end, so
    // later tests see what they started with.
    const auto previous = std::signal(SIGINT, SIG_DFL);
    {
        TInterruptFlag flag;
        EXPECT_FALSE(flag.Raised());
        // std::raise runs the handler in this thread before it returns, so the flag can be checked
        // right away.
        std::raise(SIGINT);
        EXPECT_TRUE(flag.Raised());
    }
    std::signal(SIGINT, previous);
}

// Whoever sleeps on the descriptor (the acting path, while the run's worker works) wakes,
// whichever thread the signal reaches.
TEST(InterruptFlagTest, MakesItsDescriptorReadable) {
    const auto previous = std::signal(SIGINT, SIG_DFL);
    {
        TInterruptFlag flag;
        ASSERT_GE(flag.WakeFd(), 0);
        pollfd wait{flag.WakeFd(), POLLIN, 0};
        // A zero timeout makes poll return at once: 0 before the signal, 1 readable descriptor
        // after it.
        EXPECT_EQ(::poll(&wait, 1, 0), 0);
        std::raise(SIGINT);
        EXPECT_EQ(::poll(&wait, 1, 0), 1);
    }
    std::signal(SIGINT, previous);
}

// With SIGINT ignored when the flag is built, a raised SIGINT leaves the flag down.
TEST(InterruptFlagTest, LeavesAnIgnoredInterruptIgnored) {
    const auto previous = std::signal(SIGINT, SIG_IGN);
    {
        TInterruptFlag flag;
        std::raise(SIGINT);
        EXPECT_FALSE(flag.Raised());
    }
    // The disposition returned on restore must still be SIG_IGN, so neither the flag nor its
    // destruction replaced the ignore.
    EXPECT_EQ(std::signal(SIGINT, previous), SIG_IGN);
}

} // namespace
