/*
 * Tests for the daily delete log, which writes each line to a text file named after the line's
 * date and appends to whatever that day's file already holds, in the file's own encoding. The log
 * reads time from a clock function, and the fixture drives that function through Now, counted in
 * days. LoadTodayLog is called before any line is written. Written lines stay in memory until
 * Flush, which returns false when the file cannot be written.
 */
#include "app/DeleteLog.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr double kMarch1 = 44986.0; // 2023-03-01 00:00
// One second as a fraction of a day, the unit the clock counts in.
constexpr double kSecond = 1.0 / 86400;

class DeleteLogTest : public testing::Test {
protected:
    DeleteLogTest() { std::filesystem::create_directories(Folder); }

    TDeleteLog MakeLog() {
        // The lambda reads Now at every call, so a test moves time by changing Now after the log
        // is made.
        return TDeleteLog(Folder, [this] { return Now; });
    }

    TTempTree Tree;
    std::string Folder = Tree / "log";
    // Half a day past midnight, so the first line is stamped 12:00:00.
    double Now = kMarch1 + 0.5;
};

TEST_F(DeleteLogTest, NothingDeletedAndNoFileMeansNoFile) {
    TDeleteLog log = MakeLog();
    log.LoadTodayLog();
    // With no lines, Flush succeeds without creating the day's file.
    EXPECT_TRUE(log.Flush());
    EXPECT_FALSE(Exists(Folder + "/2023-03-01.txt"));
    // Any time on the day, here 0.99 of it, maps to that date's file name.
    EXPECT_EQ(log.GetLogFileName(kMarch1 + 0.99), Folder + "/2023-03-01.txt");
}

TEST_F(DeleteLogTest, ASecondRunOfTheDayAppendsToTheFirst) {
    {
        TDeleteLog log = MakeLog();
        log.LoadTodayLog();
        log.WriteDeleteLog("/data/img (2), copy.jpg", true);
        // 5 seconds later the line is stamped 12:00:05.
        Now += 5 * kSecond;
        log.WriteDeleteLog("/data/b.txt", false);
        ASSERT_TRUE(log.Flush());
    }
    // 3600 more seconds gives 13:00:05, written by a fresh log below the first run's two lines.
    Now += 3600 * kSecond;
    TDeleteLog log = MakeLog();
    log.LoadTodayLog();
    log.WriteDeleteLog("/data/c.txt", true);
    ASSERT_TRUE(log.Flush());
    EXPECT_EQ(ReadFile(Folder + "/2023-03-01.txt"),
              "2023-03-01 12:00:00 File:/data/img (2), copy.jpg DelSuccess:True\r\n"
              "2023-03-01 12:00:05 File:/data/b.txt DelSuccess:False\r\n"
              "2023-03-01 13:00:05 File:/data/c.txt DelSuccess:True\r\n");
}

TEST_F(DeleteLogTest, LinesAfterMidnightGoToTheNewDaysFile) {
    // One second short of a whole day gives 23:59:59.
    Now = kMarch1 + 1 - kSecond; // 23:59:59
    TDeleteLog log = MakeLog();
    log.LoadTodayLog();
    log.WriteDeleteLog("/before", true);
    Now = kMarch1 + 1 + 2 * kSecond; // 00:00:02 the next day
    log.WriteDeleteLog("/after", true);
    // The earlier day was written at the first attempt after midnight...
    EXPECT_EQ(ReadFile(Folder + "/2023-03-01.txt"),
              "2023-03-01 23:59:59 File:/before DelSuccess:True\r\n");
    EXPECT_FALSE(Exists(Folder + "/2023-03-02.txt"));
    // ...the new day's lines at the next flush.
    ASSERT_TRUE(log.Flush());
    EXPECT_EQ(ReadFile(Folder + "/2023-03-02.txt"),
              "2023-03-02 00:00:02 File:/after DelSuccess:True\r\n");
}

TEST_F(DeleteLogTest, AFileWithAByteOrderMarkIsWrittenBackInItsEncoding) {
    // FF FE followed by each character and a zero byte is UTF-16 little-endian, and the appended
    // line must come back in that same form after the mark.
    const std::string bom("\xFF\xFE", 2);
    std::string utf16 = bom;
    for (char c : std::string("old line\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    Tree.Write("log/2023-03-01.txt", utf16);
    TDeleteLog log = MakeLog();
    log.LoadTodayLog();
    log.WriteDeleteLog("/x", true);
    ASSERT_TRUE(log.Flush());
    std::string expected = bom;
    for (char c : std::string("old line\r\n2023-03-01 12:00:00 File:/x DelSuccess:True\r\n")) {
        expected += c;
        expected += '\0';
    }
    EXPECT_EQ(ReadFile(Folder + "/2023-03-01.txt"), expected);
}

TEST_F(DeleteLogTest, AFailedWriteIsReportedOnceAndKeepsTheLines) {
    TDeleteLog log = MakeLog();
    std::vector<std::string> reported;
    log.SetWriteFailedHandler([&](const std::string& file) { reported.push_back(file); });
    log.LoadTodayLog();
    // With the folder gone, every write fails until it is created again.
    std::filesystem::remove_all(Folder);
    log.WriteDeleteLog("/a", true);
    EXPECT_FALSE(log.Flush());
    // One whole day forward, so the next line crosses midnight and triggers a second write
    // attempt, which also fails.
    Now += 1; // the change of day tries again
    log.WriteDeleteLog("/b", true);
    EXPECT_FALSE(log.Flush());
    EXPECT_TRUE(log.WriteFailed());
    // Two failures, but the handler is called once, with the first day's file.
    EXPECT_EQ(reported, std::vector<std::string>{Folder + "/2023-03-01.txt"});
    EXPECT_EQ(log.LogList().size(), 2u);
    std::filesystem::create_directories(Folder);
    EXPECT_TRUE(log.Flush());
    // Both lines went to the day the lines in memory began on: none is lost.
    EXPECT_EQ(ReadFile(Folder + "/2023-03-01.txt"),
              "2023-03-01 12:00:00 File:/a DelSuccess:True\r\n"
              "2023-03-02 12:00:00 File:/b DelSuccess:True\r\n");
}

} // namespace
