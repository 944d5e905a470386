// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/DeleteLog.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kMarch1 = 44986.0; // 2023-03-01 00:00
constexpr double kSecond = 1.0 / 86400;

// Widens each ASCII character to two bytes, low byte first, with no byte order mark, so "ok"
// becomes 'o',0,'k',0; callers add the mark themselves. It is only right for ASCII input.
std::string Utf16Le(const std::string& ascii) {
    std::string bytes;
    for (const char c : ascii)
        bytes += std::string{c, '\0'};
    return bytes;
}

// Same as Utf16Le but with the high byte first, so "ok" becomes 0,'o',0,'k'.
std::string Utf16Be(const std::string& ascii) {
    std::string bytes;
    for (const char c : ascii)
        bytes += std::string{'\0', c};
    return bytes;
}

// Splits on CRLF and drops the separators. A trailing CRLF gives no empty last line, because start
// then equals the size. For example, "a\r\nb\r\n" gives "a" (start 3) and "b" (start 6), then
// stops. A lone "\n" stays inside its line, and empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
        end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Each test gets its own private tree with a log folder. It also gets a clock that the test moves
// by assigning to Now.
class DeleteLogTest : public testing::Test {
protected:
    DeleteLogTest() { std::filesystem::create_directories(Folder); }

    TDeleteLog MakeLog() {
        // The lambda captures this, so the log reads Now at every call. Moving Now after MakeLog
        // is therefore seen by the log, and the fixture must outlive every log it made.
        return TDeleteLog(Folder, [this] { return Now; });
    }
    std::string Today() const { return Folder + "/2023-03-01.txt"; }

    TPrivateDataTree Tree;
    std::string Folder = Tree / "log";
    // Noon of the first day, which the log writes as 12:00:00, so steps of seconds or an hour stay
    // within the same file.
    double Now = kMarch1 + 0.5;
};

// With no file and nothing written, Flush succeeds and creates no file. GetLogFileName maps a time
// late in the day to the same file as noon.
TEST_F(DeleteLogTest, NothingDeletedAndNoFileMeansNoFile) {
    TDeleteLog log = MakeLog();
    log.LoadTodayLog();
    EXPECT_TRUE(log.Flush());
    EXPECT_FALSE(Exists(Today()));
    EXPECT_EQ(log.GetLogFileName(kMarch1 + 0.99), Today());
}

TEST_F(DeleteLogTest, ASecondRunOfTheDayAppendsToTheFirst) {
    {
        TDeleteLog log = MakeLog();
        log.LoadTodayLog();
        log.WriteDeleteLog("/data/img (2), copy.jpg", true);
        Now += 5 * kSecond;
        log.WriteDeleteLog("/data/b.txt", false);
        ASSERT_TRUE(log.Flush());
    }
    Now += 3600 * kSecond;
    TDeleteLog log = MakeLog();
    log.LoadTodayLog();
    // Loading reads back the two lines the first run left in the file.
    EXPECT_EQ(log.LogList().size(), 2u);
    log.WriteDeleteLog("/data/c.txt", true);
    ASSERT_TRUE(log.Flush());
    EXPECT_EQ(ReadFile(Today()),
              "2023-03-01 12:00:00 File:/data/img (2), copy.jpg DelSuccess:True\r\n"
              "2023-03-01 12:00:05 File:/data/b.txt DelSuccess:False\r\n"
              "2023-03-01 13:00:05 File:/data/c.txt DelSuccess:True\r\n");
    // LogList holds the file's lines without their CRLF endings, in file order.
    EXPECT_EQ(log.LogList(), LinesOf(ReadFile(Today())));
}

// No Flush is called, so each line must reach the file at once. The date is taken at each write,
// not at load.
TEST_F(DeleteLogTest, EachLineGoesToTheFileOfItsDayAtOnce) {
    Now = kMarch1 + 1 - kSecond; // 23:59:59
    TDeleteLog log = MakeLog();
    log.LoadTodayLog();
    log.WriteDeleteLog("/before", true);
    EXPECT_EQ(ReadFile(Today()), "2023-03-01 23:59:59 File:/before DelSuccess:True\r\n");
    Now = kMarch1 + 1 + 2 * kSecond; // 00:00:02 the next day
    log.WriteDeleteLog("/after", true);
    EXPECT_EQ(ReadFile(Folder + "/2023-03-02.txt"),
              "2023-03-02 00:00:02 File:/after DelSuccess:True\r\n");
    EXPECT_EQ(ReadFile(Today()), "2023-03-01 23:59:59 File:/before DelSuccess:True\r\n");
    // Once the day has changed, LogList follows only the new day's file.
    EXPECT_EQ(log.LogList(), LinesOf(ReadFile(Folder + "/2023-03-02.txt")));
}

// Two windows of the program (or two logs in one) open the day's log and delete in turns:
// neither may drop the other's lines, as rewriting the file from memory did.
TEST_F(DeleteLogTest, TwoLogsOfOneDayKeepEachOthersLines) {
    // Both logs load before either writes, so neither sees the other's lines in memory; only
    // appending to the file keeps all three.
    TDeleteLog first = MakeLog();
    TDeleteLog second = MakeLog();
    first.LoadTodayLog();
    second.LoadTodayLog();
    first.WriteDeleteLog("/one/a", true);
    Now += kSecond;
    second.WriteDeleteLog("/two/a", false);
    Now += kSecond;
    first.WriteDeleteLog("/one/b", true);
    // Flushing in the opposite order to the writes still leaves the file in write order, since
    // lines were appended when written.
    ASSERT_TRUE(second.Flush());
    ASSERT_TRUE(first.Flush());
    EXPECT_EQ(ReadFile(Today()), "2023-03-01 12:00:00 File:/one/a DelSuccess:True\r\n"
                                 "2023-03-01 12:00:01 File:/two/a DelSuccess:False\r\n"
                                 "2023-03-01 12:00:02 File:/one/b DelSuccess:True\r\n");
}

// Each forked child writes through its own log to the same day's file. Now never moves, so every
// line carries the same timestamp and only the path tells lines apart.
TEST_F(DeleteLogTest, ProcessesWritingAtOnceLoseNoLine) {
    constexpr int kWriters = 4;
    constexpr int kLines = 250;
    // Long paths make each write large, so that interleaved bytes would show.
    const std::string padding(1500, 'p');
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TDeleteLog log = MakeLog();
            log.LoadTodayLog();
            for (int i = 0; i < kLines; ++i)
                log.WriteDeleteLog(
                    "/w" + std::to_string(writer) + "/" + padding + "/" + std::to_string(i), true);
            ::_exit(log.Flush() && !log.WriteFailed() ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Every child is reaped; one that crashed or failed shows as a non-zero or abnormal status.
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = ReadFile(Today());
    // A final CRLF shows the last write landed whole.
    ASSERT_TRUE(text.ends_with("\r\n"));
    const std::vector<std::string> lines = LinesOf(text);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kWriters * kLines));
    // next[w] is the number the next line of writer w must carry, which checks that no line is
    // missing and each writer's lines stay in order.
    std::vector<int> next(kWriters, 0);
    for (const std::string& line : lines) {
        // Each writer's lines arrive whole and in its own order.
        const std::string head = "2023-03-01 12:00:00 File:/w";
        ASSERT_TRUE(line.starts_with(head) && line.ends_with(" DelSuccess:True")) << line;
        // The writer number is the single digit right after "/w", which works because kWriters is
        // below 10.
        const int writer = line[head.size()] - '0';
        ASSERT_TRUE(writer >= 0 && writer < kWriters) << line;
        // The tail checks that the padding is intact and the number is exact; the trailing " Del"
        // keeps, for example, 1 from matching 12.
        const std::string tail = "/" + padding + "/" + std::to_string(next[writer]) + " Del";
        EXPECT_EQ(line.compare(head.size() + 1, tail.size(), tail), 0) << line;
        ++next[writer];
    }
}

// Path is what is passed to WriteDeleteLog; Logged is how it must appear in the file. Label names
// the test.
struct TNameCase {
    const char* Label;
    std::string Path;
    std::string Logged;
};

class DeleteLogNameTest : public DeleteLogTest, public testing::WithParamInterface<TNameCase> {};

TEST_P(DeleteLogNameTest, ANameCannotForgeALine) {
    TDeleteLog log = MakeLog();
    log.LoadTodayLog();
    log.WriteDeleteLog(GetParam().Path, false);
    ASSERT_TRUE(log.Flush());
    EXPECT_EQ(ReadFile(Today()),
              "2023-03-01 12:00:00 File:" + GetParam().Logged + " DelSuccess:False\r\n");
}

// The cases fix the escaping. CR and LF become \r and \n, and a backslash is doubled so a real
// "\n" cannot be faked. Tab, ESC, DEL and the bytes of Unicode line breaks become uppercase \xHH,
// as do bytes that are not UTF-8. Valid letters of other scripts pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Names, DeleteLogNameTest,
    testing::Values(
        TNameCase{"Ordinary", "/data/a b, c (2).jpg", "/data/a b, c (2).jpg"},
        TNameCase{"OtherScripts", "/data/Grüße/日本.txt", "/data/Grüße/日本.txt"},
        TNameCase{"ForgedLine", "/x DelSuccess:False\r\n2023-03-01 12:00:00 File:/etc/passwd",
                  "/x DelSuccess:False\\r\\n2023-03-01 12:00:00 File:/etc/passwd"},
        TNameCase{"LoneLineFeed", "/a\nb", "/a\\nb"},
        TNameCase{"EscapeCannotBeForged", "/a\\nb", "/a\\\\nb"},
        TNameCase{"OtherControls", "/a\tb\x1B\x7F", "/a\\x09b\\x1B\\x7F"},
        TNameCase{"UnicodeLineBreaks", "/a\u0085b\u2028", "/a\\xC2\\x85b\\xE2\\x80\\xA8"},
        TNameCase{"NotUtf8", "/caf\xE9/\xFF", "/caf\\xE9/\\xFF"}),
    [](const auto& testInfo) { return std::string(testInfo.param.Label); });

struct TExistingCase {
    const char* Label;
    std::string Before;
    std::string After; ///< with the line "L" standing for the appended line
};

class DeleteLogExistingFileTest : public DeleteLogTest,
                                  public testing::WithParamInterface<TExistingCase> {};

// An existing file in any of these encodings must read back as the one line "old". The new line
// must be appended in the file's own encoding.
TEST_P(DeleteLogExistingFileTest, LinesJoinTheFileInItsEncoding) {
    Tree.Write("log/2023-03-01.txt", GetParam().Before);
    TDeleteLog log = MakeLog();
    log.LoadTodayLog();
    EXPECT_EQ(log.LogList(), std::vector<std::string>{"old"});
    log.WriteDeleteLog("/x", true);
    ASSERT_TRUE(log.Flush());
    std::string expected = GetParam().After;
    const std::size_t at = expected.find('L');
    const std::string line = "2023-03-01 12:00:00 File:/x DelSuccess:True\r\n";
    // In UTF-16 LE, L was widened to 'L',0, so two bytes are replaced at its index. In BE it was
    // widened to 0,'L', so find lands on the second byte and the replacement starts one byte
    // earlier.
    if (expected.starts_with("\xFF\xFE"))
        expected.replace(at, 2, Utf16Le(line));
    else if (expected.starts_with("\xFE\xFF"))
        expected.replace(at - 1, 2, Utf16Be(line));
    else
        expected.replace(at, 1, line);
    EXPECT_EQ(ReadFile(Today()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DeleteLogExistingFileTest,
    testing::Values(
        TExistingCase{"Utf8", "old\r\n", "old\r\nL"},
        TExistingCase{"Utf8WithMark", "\xEF\xBB\xBFold\r\n", "\xEF\xBB\xBFold\r\nL"},
        TExistingCase{"Utf16Le", "\xFF\xFE" + Utf16Le("old\r\n"), "\xFF\xFE" + Utf16Le("old\r\nL")},
        TExistingCase{"Utf16Be", "\xFE\xFF" + Utf16Be("old\r\n"), "\xFE\xFF" + Utf16Be("old\r\nL")},
        // A last line cut short (a crash, an editor) still ends before the new line.
        TExistingCase{"LastLineUnended", "old", "old\r\nL"},
        TExistingCase{"Utf16LeUnended", "\xFF\xFE" + Utf16Le("old"),
                      "\xFF\xFE" + Utf16Le("old\r\nL")}),
    [](const auto& testInfo) { return std::string(testInfo.param.Label); });

// Removing the folder makes every write fail. The handler must fire only once, naming the first
// day's file, even though the next day's write fails too.
TEST_F(DeleteLogTest, AFailedWriteIsReportedOnceAndKeepsTheLines) {
    TDeleteLog log = MakeLog();
    std::vector<std::string> reported;
    log.SetWriteFailedHandler([&](const std::string& file) { reported.push_back(file); });
    log.LoadTodayLog();
    std::filesystem::remove_all(Folder);
    log.WriteDeleteLog("/a", true);
    EXPECT_FALSE(log.Flush());
    // One whole day in the time unit.
    Now += 1; // the next day
    log.WriteDeleteLog("/b", true);
    EXPECT_FALSE(log.Flush());
    EXPECT_TRUE(log.WriteFailed());
    EXPECT_EQ(reported, std::vector<std::string>{Today()});
    // After the day changes, the list holds only the new day's pending line, /b.
    EXPECT_EQ(log.LogList().size(), 1u);
    std::filesystem::create_directories(Folder);
    // With the folder back, Flush writes each pending line into the file of its own day.
    EXPECT_TRUE(log.Flush());
    // None is lost, each in the file of its own day.
    EXPECT_EQ(ReadFile(Today()), "2023-03-01 12:00:00 File:/a DelSuccess:True\r\n");
    EXPECT_EQ(ReadFile(Folder + "/2023-03-02.txt"),
              "2023-03-02 12:00:00 File:/b DelSuccess:True\r\n");
    // A second Flush must not write the pending lines again.
    EXPECT_TRUE(log.Flush());
    EXPECT_EQ(LinesOf(ReadFile(Today())).size(), 1u); // written once
}

// A FIFO stands in place of the first day's file, and a directory in place of the second's.
// Opening a FIFO for writing can block until a reader appears, so the test would hang if the log
// opened it that way.
TEST_F(DeleteLogTest, WhatStandsInPlaceOfTheFileIsLeftAlone) {
    const std::string fifo = Today();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(Folder + "/2023-03-02.txt");
    for (const double day : {kMarch1, kMarch1 + 1}) {
        Now = day + 0.5;
        TDeleteLog log = MakeLog();
        int reports = 0;
        log.SetWriteFailedHandler([&](const std::string&) { ++reports; });
        log.LoadTodayLog();
        log.WriteDeleteLog("/a", true); // never waits for a reader of the FIFO
        EXPECT_FALSE(log.Flush());
        EXPECT_EQ(reports, 1);
    }
    // lstat looks at the FIFO entry itself, proving it was not replaced by a regular file.
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // The directory staying empty shows nothing was created inside it.
    EXPECT_TRUE(std::filesystem::is_empty(Folder + "/2023-03-02.txt"));
}

// A disk that fills up in the middle of a write: the part written is cut off again, so the
// next line does not continue a broken one.
TEST_F(DeleteLogTest, AWriteCutShortLeavesNoBrokenLine) {
    const std::string before = "2023-03-01 11:00:00 File:/old DelSuccess:True\r\n";
    Tree.Write("log/2023-03-01.txt", before);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // SIGXFSZ is ignored, so going past the size limit makes the write fail instead of killing the
    // child.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit leaves 20 bytes beyond the existing line, so the new line of over 200 bytes
        // can only be partly written.
        const rlimit limit{before.size() + 20, before.size() + 20};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        TDeleteLog log = MakeLog();
        log.LoadTodayLog();
        log.WriteDeleteLog("/" + std::string(200, 'n'), true);
        ::_exit(!log.Flush() && log.WriteFailed() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "no file size limit here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The file is exactly as before, so the partial write was cut off again.
    EXPECT_EQ(ReadFile(Today()), before);
}

} // namespace
