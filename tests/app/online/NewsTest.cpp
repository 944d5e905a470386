// SPDX-License-Identifier: GPL-3.0-or-later
// The news fetch against a message service played by a local server: which messages of an
// answer wait for the user (read, expired, other languages, type 0, broken answers), the
// fixed date pattern, and the read list with its length rule.
#include "../EventLoop.h"
#include "LocalHttpServer.h"
#include "app/online/GetNews.h"
#include "app/online/NewsList.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The exact path and query the news fetch must send; the recorded request line is compared against
// it.
constexpr const char* kNewsPath = "/messages/index.php?to=checknews&pid=8";

// Expired and Lang are pasted into quoted text, an empty Lang stands for all languages, and Type
// defaults to 1 because a type 0 message is never kept.
std::string Message(int Id, const std::string& Expired, const std::string& Lang = "",
                    int Type = 1) {
    return R"({"id":)" + std::to_string(Id) + R"(,"type":)" + std::to_string(Type) +
           R"(,"title":"News )" + std::to_string(Id) + R"(","url":"http://127.0.0.1/n)" +
           std::to_string(Id) + R"(","FormWidth":600,"FormHeight":300,"expired":")" + Expired +
           R"(","lang":")" + Lang + R"(","color":255})";
}

// servertime is the date the expiries are measured against; the messages are joined with commas
// into the news array.
std::string Answer(const std::string& ServerTime, const std::vector<std::string>& News) {
    std::string list;
    for (const std::string& item : News)
        list += (list.empty() ? "" : ",") + item;
    return R"({"servertime":")" + ServerTime + R"(","news":[)" + list + "]}";
}

// MsgIds is the comma-led list of already-read ids handed to the fetch; Kept lists the ids
// expected, in the answer's order.
struct TNewsCase {
    const char* Name;
    std::string Body;
    std::string MsgIds;
    std::vector<int> Kept;
};

std::vector<TNewsCase> NewsCases() {
    const std::string today = "2026-12-13";
    // Read the language case against Fetch's default codes 0804|0C04: 0c04 stays although its
    // letter case differs, 0409 goes and an empty code stays. A malformed element keeps the
    // messages before it, while broken JSON as a whole, a missing or empty servertime or no news
    // array gives none.
    return {
        {"ReadIdsAreDropped",
         Answer(today, {Message(5, today), Message(7, today), Message(9, today)}),
         ",5,7",
         {9}},
        // ",15" holds no 5: pieces are compared whole.
        {"ReadIdsMatchWhole", Answer(today, {Message(5, today)}), ",15,50", {5}},
        {"ExpiryOnTheServerDateStaysOneDayEarlierGoes",
         Answer(today,
                {Message(1, "2026-12-13"), Message(2, "2026-12-12"), Message(3, "2027-01-01")}),
         "",
         {1, 3}},
        {"LanguagesOfTheUserOrOfAllStay",
         Answer(today, {Message(1, today, "0804"), Message(2, today, "0c04"),
                        Message(3, today, "0409"), Message(4, today, "")}),
         "",
         {1, 2, 4}},
        {"TypeZeroNeverStays",
         Answer(today, {Message(1, today, "", 0), Message(2, today)}),
         "",
         {2}},
        {"UnreadableExpiryIsSkipped",
         Answer(today, {Message(1, "13.12.2026"), Message(2, "2026/12/31"), Message(3, today)}),
         "",
         {3}},
        {"MissingServerTimeGivesNone", R"({"news":[)" + Message(1, "2099-01-01") + "]}", "", {}},
        {"EmptyServerTimeGivesNone", Answer("", {Message(1, "2099-01-01")}), "", {}},
        // An unreadable service date counts as now: far future stays, long past goes.
        {"UnreadableServerTimeIsNow",
         Answer("soon", {Message(1, "2099-01-01"), Message(2, "2000-01-01")}),
         "",
         {1}},
        {"MalformedJsonGivesNone", R"({"servertime":"2026-12-13","news":[)", "", {}},
        {"MalformedElementKeepsWhatCameBefore",
         Answer(today, {Message(1, today), R"({"id":"two","type":1,"expired":"2026-12-13"})",
                        Message(3, today)}),
         "",
         {1}},
        {"CommentsAreAllowed", "/* service */ " + Answer(today, {Message(1, today)}), "", {1}},
        {"NoNewsArray", R"({"servertime":"2026-12-13"})", "", {}},
        // A number with no int ends the reading, as any other malformed element.
        {"HugeNumberEndsTheReading",
         Answer(today, {Message(1, today), R"({"id":1e308,"type":1,"expired":"2026-12-13"})",
                        Message(3, today)}),
         "",
         {1}},
        // Text of another type reads as missing: no expiry, so the message is skipped.
        {"ExpiryNotTextIsMissing",
         Answer(today, {R"({"id":2,"type":1,"expired":["2026-12-13"]})", Message(3, today)}),
         "",
         {3}},
        {"DeeplyNestedGivesNone",
         R"({"servertime":"2026-12-13","news":)" + std::string(100000, '[') +
             std::string(100000, ']') + "}",
         "",
         {}},
    };
}

class NewsFetch : public testing::TestWithParam<TNewsCase> {
protected:
    // Sets no_proxy so that a proxy configured on the test machine does not intercept the requests
    // to the local server.
    NewsFetch() { ::setenv("no_proxy", "127.0.0.1", 1); }
};

// No start call is made, so constructing the fetch is enough for it to run; the count Finished
// reports must equal the messages kept, and an empty Base must still end with Finished.
std::vector<int> Fetch(const std::string& Base, const std::string& MsgIds,
                       const std::string& LangCodes = "0804|0C04") {
    TGetNews news(Base, NewsProductId, MsgIds, LangCodes);
    int finished = -1;
    QObject::connect(&news, &TGetNews::Finished, [&](int Count) { finished = Count; });
    EXPECT_TRUE(ProcessUntil([&] { return finished >= 0; }));
    EXPECT_FALSE(news.Busy());
    std::vector<int> ids;
    for (const TNewsInfo& info : news.Messages())
        ids.push_back(info.id);
    EXPECT_EQ(finished, static_cast<int>(ids.size()));
    return ids;
}

// Besides the kept ids, the fetch must have sent exactly one request, the GET of kNewsPath.
TEST_P(NewsFetch, KeepsTheMessagesWorthShowing) {
    const TNewsCase& item = GetParam();
    TLocalHttpServer server({{kNewsPath, TLocalHttpServer::Reply("200 OK", item.Body)}});
    EXPECT_EQ(Fetch(server.Url(""), item.MsgIds), item.Kept);
    EXPECT_EQ(server.Requests(),
              std::vector<std::string>{"GET " + std::string(kNewsPath) + " HTTP/1.1"});
}

INSTANTIATE_TEST_SUITE_P(Answers, NewsFetch, testing::ValuesIn(NewsCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// type lands in mtype, FormWidth and FormHeight in width and height (a height of 0 is kept as 0),
// and expired holds the value ParseNewsDate gives for the same text.
TEST(NewsFetchFields, AMessageCarriesEverythingTheWindowNeeds) {
    TLocalHttpServer server(
        {{kNewsPath,
          TLocalHttpServer::Reply(
              "200 OK", R"({"servertime":"2026-12-13","news":[{"id":12,"type":2,"title":"Hello",)"
                        R"("url":"http://127.0.0.1/page","FormWidth":640,"FormHeight":0,)"
                        R"("expired":"2026-12-31","lang":"","color":16711680}]})")}});
    TGetNews news(server.Url(""), NewsProductId, "", "0409");
    bool done = false;
    QObject::connect(&news, &TGetNews::Finished, [&] { done = true; });
    ASSERT_TRUE(ProcessUntil([&] { return done; }));
    ASSERT_EQ(news.Messages().size(), 1u);
    const TNewsInfo& info = news.Messages().front();
    EXPECT_EQ(info.id, 12);
    EXPECT_EQ(info.mtype, 2);
    EXPECT_EQ(info.title, "Hello");
    EXPECT_EQ(info.url, "http://127.0.0.1/page");
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 0);
    EXPECT_EQ(info.color, 16711680);
    EXPECT_EQ(info.expired, *ParseNewsDate("2026-12-31"));
}

TEST(NewsFetchFailures, NoServiceNoAnswerAndErrorsGiveNoMessage) {
    // The service is off: nothing may be sent, and the fetch still ends.
    EXPECT_TRUE(Fetch("", "").empty());
    // A failed status and an empty successful body give no message either.
    TLocalHttpServer server({{kNewsPath, TLocalHttpServer::Reply("500 Error", "oops")}});
    EXPECT_TRUE(Fetch(server.Url(""), "").empty());
    TLocalHttpServer empty({{kNewsPath, TLocalHttpServer::Reply("200 OK", "")}});
    EXPECT_TRUE(Fetch(empty.Url(""), "").empty());
}

// Dates count days from 1899-12-30, so 1900-01-01 is 2 and consecutive days differ by 1; one-digit
// month and day are accepted, while a time part, another separator or order, an impossible date,
// missing digits or a leading sign are refused.
TEST(NewsDates, OnlyTheFixedPatternIsRead) {
    EXPECT_EQ(ParseNewsDate("1899-12-30"), 0.0);
    EXPECT_EQ(ParseNewsDate("1900-01-01"), 2.0);
    EXPECT_EQ(*ParseNewsDate("2026-12-14") - *ParseNewsDate("2026-12-13"), 1.0);
    EXPECT_EQ(ParseNewsDate("2026-1-5"), ParseNewsDate("2026-01-05"));
    for (const char* bad : {"", "2026-12-13 10:00", "13.12.2026", "12/13/2026", "2026/12/13",
                            "2026-02-30", "2026-13-01", "20261213", "-2026-12-13", "2026-12-"})
        EXPECT_FALSE(ParseNewsDate(bad).has_value()) << bad;
}

// Every id in the read list is preceded by a comma; MsgIdsContain compares whole pieces, so 2 is
// not found in ,23 and an empty piece is no id 0.
TEST(ReadList, ReadingAppendsAndTheOldestGoesAtTheLimit) {
    EXPECT_EQ(MsgIdsAfterReading("", 123), ",123");
    EXPECT_EQ(MsgIdsAfterReading(",17,23", 40), ",17,23,40");
    EXPECT_TRUE(MsgIdsContain(",17,23,40", 23));
    EXPECT_FALSE(MsgIdsContain(",17,23,40", 2));
    EXPECT_FALSE(MsgIdsContain(",,", 0));

    // 255 characters: ",1000" then 50 times ",2345".
    std::string list = ",1000";
    // Each of the fifty pieces from ,2000 to ,2049 has five characters.
    for (int i = 0; i < 50; ++i)
        list += "," + std::to_string(2000 + i);
    ASSERT_EQ(list.size(), 255u);
    // Appending ,99 would pass the limit, so the oldest id goes first: substr(5) drops exactly
    // ,1000 and the result stays below MsgIdsLimit.
    const std::string after = MsgIdsAfterReading(list, 99);
    EXPECT_LT(after.size(), MsgIdsLimit);
    EXPECT_EQ(after, list.substr(5) + ",99");
    EXPECT_FALSE(MsgIdsContain(after, 1000));
}

} // namespace
