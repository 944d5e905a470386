// SPDX-License-Identifier: GPL-3.0-or-later
// The update check against a service of the test's own on 127.0.0.1: what each answer makes
// of the offered build, the download address and the saved answer file; the schedule of the
// automatic check; the answer file's safe creation.
#include "app/online/CheckUpdate.h"

#include "../../common/TempFolder.h"
#include "../EventLoop.h"
#include "LocalHttpServer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

using TReplies = std::map<std::string, std::string>;

// The build the checker starts from; any answer that offers no usable build leaves the answer's
// Build at this value, as every case expecting 100 shows.
constexpr int RunningBuild = 100;
// The only path the local server answers with the case's body; any other path gets its 404, so a
// check that asked a different query would fail the request-line check.
const std::string Query = "/software_update/getinfo.php?p_id=2";

// One service body and what the check must make of it; the text fields are compared as strings, so
// an empty literal means the field must stay empty.
struct TAnswerCase {
    const char* Name;
    std::string Body; ///< the service's body; empty: the server keeps the request waiting
    int Build;
    const char* DownloadUrl;
    const char* BlogUrl;
    // Entries expected in VerInfo; the update_info text that Full writes, two lines split at its
    // LF, gives 2.
    std::size_t NoteLines;
    bool Saved; ///< the answer went to a file in the temporary folder
};

// Stopped and Build are pasted in raw, so a caller passes a JSON number such as "120" or a quoted
// text such as "\"130\""; further fields can be inserted after the opening brace, as
// MarkerInsideJson does.
std::string Full(const std::string& Stopped, const std::string& Build) {
    return R"({"stopped":)" + Stopped + R"(,"build":)" + Build +
           R"(,"blog_url":"https://blog.example/r","url":"https://dl.example/t.tar",)"
           R"("update_info":"Faster scans\nFixes"})";
}

// Read across the table: the fields count in the order stopped, build, blog_url, url, update_info,
// and the reading stops at the first missing one, keeping what came before; without stopped or
// build nothing is kept. A nonzero stopped keeps the running build but still hands over both
// addresses and the note. A number with no int refuses the whole answer, while 120.7 becomes 120.
// The security product's marker, even inside valid JSON, puts its name in DownloadUrl and nothing
// else. Only an answer with all five fields is saved.
const TAnswerCase AnswerCases[] = {
    {"NewerBuild", Full("0", "120"), 120, "https://dl.example/t.tar", "https://blog.example/r", 2,
     true},
    {"SameBuild", Full("0", "100"), 100, "https://dl.example/t.tar", "https://blog.example/r", 2,
     true},
    {"StoppedIgnoresTheBuild", Full("1", "999"), 100, "https://dl.example/t.tar",
     "https://blog.example/r", 2, true},
    {"StoppedAsText", Full("\"3\"", "999"), 100, "https://dl.example/t.tar",
     "https://blog.example/r", 2, true},
    {"BuildAsText", Full("0", "\"130\""), 130, "https://dl.example/t.tar", "https://blog.example/r",
     2, true},
    {"SecurityProduct", "<html>Blocked by Malwarebytes Web Protection</html>", 100, "Malwarebytes",
     "", 0, false},
    {"MarkerInsideJson", Full("0", "120").insert(1, R"("note":"Malwarebytes",)"), 100,
     "Malwarebytes", "", 0, false},
    {"Garbage", "<html>It works!</html>", 100, "", "", 0, false},
    {"NotAnObject", "[0,120]", 100, "", "", 0, false},
    {"NoStopped", R"({"build":120,"url":"https://dl.example/t.tar"})", 100, "", "", 0, false},
    {"NoBuild", R"({"stopped":0,"blog_url":"b","url":"u","update_info":"x"})", 100, "", "", 0,
     false},
    {"NoBlogUrl", R"({"stopped":0,"build":120,"url":"u","update_info":"x"})", 120, "", "", 0,
     false},
    {"NoUrl", R"({"stopped":0,"build":120,"blog_url":"b","update_info":"x"})", 120, "", "b", 0,
     false},
    {"NoUpdateInfo", R"({"stopped":0,"build":120,"blog_url":"b","url":"u"})", 120, "u", "b", 0,
     false},
    // The body ends at its first NUL: after a whole object the rest is ignored ...
    {"NulAfterTheObject", Full("0", "120") + std::string("\0{junk", 6), 120,
     "https://dl.example/t.tar", "https://blog.example/r", 2, true},
    // ... and inside one it leaves an object cut short, which reads as garbage.
    {"NulInsideTheObject", std::string(R"({"stopped":0,)") + '\0' + R"("build":120})", 100, "", "",
     0, false},
    {"EmptyBody", "", 100, "", "", 0, false},
    // 400,000 nested lists (800 KB, under the size cap): refused whole, and nothing walks it.
    {"DeeplyNestedBlogUrl",
     R"({"stopped":0,"build":120,"blog_url":)" + std::string(400000, '[') +
         std::string(400000, ']') + R"(,"url":"u","update_info":"x"})",
     100, "", "", 0, false},
    // A text field of another type reads as missing.
    {"BlogUrlNotAString", R"({"stopped":0,"build":120,"blog_url":["b"],"url":"u"})", 120, "", "", 0,
     false},
    {"UrlNotAString", R"({"stopped":0,"build":120,"blog_url":"b","url":{"u":1}})", 120, "", "b", 0,
     false},
    // Numbers that have no int are no number at all.
    {"HugeBuild", Full("0", "1e308"), 100, "", "", 0, false},
    {"HugeNegativeStopped", Full("-1e308", "120"), 100, "", "", 0, false},
    {"InfiniteBuild", Full("0", "1e400"), 100, "", "", 0, false},
    {"BuildBeyondInt", Full("0", "4294967396"), 100, "", "", 0, false},
    {"BuildTextBeyondInt", Full("0", "\"99999999999\""), 100, "", "", 0, false},
    {"FractionalBuild", Full("0", "120.7"), 120, "https://dl.example/t.tar",
     "https://blog.example/r", 2, true},
};

class CheckUpdateAnswers : public testing::TestWithParam<TAnswerCase> {
protected:
    // Sets no_proxy before each case so that a proxy configured on the test machine does not
    // intercept the requests to the local server.
    CheckUpdateAnswers() { ::setenv("no_proxy", "127.0.0.1", 1); }
};

// Right after Start the check is either busy or has already finished, as it does for an empty URL;
// ProcessUntil then turns the event loop until Finished arrives, and after that the check must not
// be busy. The stalling test passes 300ms so it does not wait the default 20s.
TUpdateAnswer RunCheck(const std::string& Url, const std::string& TempFolder,
                       std::chrono::milliseconds Timeout = 20s) {
    TCheckUpdate check(RunningBuild, Url, TempFolder, Timeout);
    bool finished = false;
    // The lambda holds a reference to the local flag; check lives on this stack until Answer is
    // read, so the connection never outlives the flag.
    QObject::connect(&check, &TCheckUpdate::Finished, [&] { finished = true; });
    check.Start();
    EXPECT_TRUE(check.Busy() || finished);
    EXPECT_TRUE(ProcessUntil([&] { return finished; }));
    EXPECT_FALSE(check.Busy());
    return check.Answer();
}

} // namespace

// Each case is one real request: the request line must be exactly the GET of Query, the answer
// must match the case, and the temporary folder must hold one file exactly when the case is Saved.
TEST_P(CheckUpdateAnswers, ReadsWhatTheServiceOffers) {
    const TAnswerCase& c = GetParam();
    TTempFolder temp;
    // An empty body would keep the request waiting; send an empty 200 instead.
    TLocalHttpServer server(TReplies{{Query, TLocalHttpServer::Reply("200 OK", c.Body)}});
    // With false the non-regional query is built, which is the one path the server maps.
    const TUpdateAnswer answer = RunCheck(UpdateRequestUrl(server.Url(""), false), temp.Path());

    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], "GET " + Query + " HTTP/1.1");
    EXPECT_EQ(answer.Build, c.Build);
    EXPECT_EQ(answer.DownloadUrl, c.DownloadUrl);
    EXPECT_EQ(answer.BlogUrl, c.BlogUrl);
    EXPECT_EQ(answer.VerInfo.size(), c.NoteLines);
    // A refused answer must leave the folder empty, a saved one exactly one file.
    const auto files = std::distance(std::filesystem::directory_iterator(temp.Path()),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(files, c.Saved ? 1 : 0);
    if (c.Saved) {
        // When saved, InfoData holds the file's path instead of the body: eight lowercase letters
        // then .ini, twelve characters in all, directly in the temporary folder.
        const std::filesystem::path saved = answer.InfoData;
        EXPECT_EQ(saved.parent_path(), std::filesystem::path(temp.Path()));
        const std::string name = saved.filename().string();
        ASSERT_EQ(name.size(), 12u);
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), 8u);
        EXPECT_EQ(name.substr(8), ".ini");
        // The file holds the body only up to its first NUL; for a body without NUL, find gives
        // npos and substr keeps all of it.
        const std::string body = c.Body.substr(0, c.Body.find('\0'));
        EXPECT_EQ(temp.Read(name), body); // no LF in these bodies: the text is unchanged
        struct stat info {};
        ASSERT_EQ(::stat(answer.InfoData.c_str(), &info), 0);
        // Only the owner may read and write the saved answer: permission bits 0600, nothing for
        // group or others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    } else {
        // Without a file, InfoData carries the raw body, likewise cut at its first NUL.
        EXPECT_EQ(answer.InfoData, c.Body.substr(0, c.Body.find('\0')));
    }
}

// Each case is named by its Name field, which gtest allows only letters, digits and underscores
// in.
INSTANTIATE_TEST_SUITE_P(Service, CheckUpdateAnswers, testing::ValuesIn(AnswerCases),
                         [](const testing::TestParamInfo<TAnswerCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// A server that holds the request past the 300ms timeout and a port whose server is gone both
// leave the running build, no data and no file.
TEST(CheckUpdate, AServiceThatNeverAnswersOrRefusesLeavesTheRunningBuild) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    TTempFolder temp;
    std::string closedUrl;
    {
        // An empty reply makes the server keep the connection open without ever answering.
        TLocalHttpServer stall(TReplies{{Query, ""}});
        const TUpdateAnswer slow =
            RunCheck(UpdateRequestUrl(stall.Url(""), false), temp.Path(), 300ms);
        EXPECT_EQ(slow.Build, RunningBuild);
        EXPECT_TRUE(slow.InfoData.empty());
        EXPECT_TRUE(slow.DownloadUrl.empty());
        EXPECT_EQ(stall.Requests().size(), 1u);
        // Leaving the block destroys the server and closes its listening socket, so this
        // remembered address then refuses connections.
        closedUrl = stall.Url("");
    }
    // The server is gone: its port refuses the connection.
    const TUpdateAnswer refused = RunCheck(UpdateRequestUrl(closedUrl, false), temp.Path());
    EXPECT_EQ(refused.Build, RunningBuild);
    EXPECT_TRUE(refused.InfoData.empty());
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

// Under an error status only the marker is looked for in the body; no case may save a file.
TEST(CheckUpdate, ABlockPageWithAnErrorStatusStillNamesTheSecurityProduct) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    TTempFolder temp;
    struct TCase {
        const char* Status;
        const char* Body;
        const char* DownloadUrl;
    };
    const TCase cases[] = {
        {"403 Forbidden", "<html>Blocked by Malwarebytes Web Protection</html>", "Malwarebytes"},
        {"503 Service Unavailable", "<html>Malwarebytes</html>", "Malwarebytes"},
        // Nothing else of a failed answer is read, not even an offer of a newer build.
        {"404 Not Found", R"({"stopped":0,"build":120,"blog_url":"b","url":"u"})", ""},
    };
    // One temporary folder serves all three cases, so the emptiness check after the loop covers
    // them together.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Status);
        TLocalHttpServer server(TReplies{{Query, TLocalHttpServer::Reply(c.Status, c.Body)}});
        const TUpdateAnswer answer = RunCheck(UpdateRequestUrl(server.Url(""), false), temp.Path());
        EXPECT_EQ(answer.DownloadUrl, c.DownloadUrl);
        EXPECT_EQ(answer.Build, RunningBuild);
    }
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

// A trailing slash on the base is not doubled and an empty base gives an empty URL; a check
// started on that empty URL sends nothing and ends with the running build and no data.
TEST(CheckUpdate, RegionalEditionAsksItsOwnQueryAndNoServiceAsksNothing) {
    EXPECT_EQ(UpdateRequestUrl("https://upd.example/", true),
              "https://upd.example/software_update/getinfo.php?upro_id=2");
    EXPECT_EQ(UpdateRequestUrl("https://upd.example", false),
              "https://upd.example/software_update/getinfo.php?p_id=2");
    EXPECT_EQ(UpdateRequestUrl("", false), "");
    TTempFolder temp;
    const TUpdateAnswer none = RunCheck(UpdateRequestUrl("", false), temp.Path());
    EXPECT_EQ(none.Build, RunningBuild);
    EXPECT_TRUE(none.InfoData.empty());
}

// UpdateCheckDue takes the chosen interval and two day counts, the second Days after the first:
// interval 0 falls due after one day, 1 after seven and 2 after thirty, each exactly at the
// boundary (0.99 no, 1.0 yes), while 3, a negative interval or a negative gap is never due.
TEST(CheckUpdate, AutomaticCheckFollowsTheChosenInterval) {
    struct TDue {
        int AutoUpdate;
        double Days;
        bool Due;
    };
    const TDue cases[] = {
        {0, 0.0, false},  {0, 0.99, false}, {0, 1.0, true},   {1, 6.9, false},   {1, 7.0, true},
        {2, 29.9, false}, {2, 30.0, true},  {3, 1000, false}, {-1, 1000, false}, {0, -5, false},
    };
    for (const TDue& c : cases) {
        SCOPED_TRACE(testing::Message() << c.AutoUpdate << " after " << c.Days << " days");
        EXPECT_EQ(UpdateCheckDue(c.AutoUpdate, 46000.0, 46000.0 + c.Days), c.Due);
    }
}

TEST(CheckUpdate, AnswerFileTakesANewNameEachTimeWithCrLfLines) {
    TTempFolder temp;
    // Bare LF line ends become CRLF and existing CRLF is left alone: a\nb\r\nc is stored as
    // a\r\nb\r\nc.
    const std::string path = WriteAnswerFile(temp.Path(), "a\nb\r\nc");
    ASSERT_FALSE(path.empty());
    const std::string second = WriteAnswerFile(temp.Path(), "x");
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, path);
    EXPECT_EQ(temp.Read(std::filesystem::path(path).filename().string()), "a\r\nb\r\nc");
    // Writing into a folder that does not exist fails with an empty path.
    EXPECT_TRUE(WriteAnswerFile(temp / "missing", "x").empty());
    // A full answer with no temporary folder to save it in names the folder instead.
    TUpdateAnswer answer;
    ReadUpdateAnswer(Full("0", "120"), answer, temp / "missing");
    EXPECT_EQ(answer.Build, 120);
    EXPECT_EQ(answer.InfoData, temp / "missing");
}
