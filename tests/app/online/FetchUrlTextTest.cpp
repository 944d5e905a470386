// SPDX-License-Identifier: GPL-3.0-or-later
// The one HTTP routine against a server of the test's own on 127.0.0.1: what counts as an
// answer, the size cap, the schemes it refuses to speak (also behind a redirect), an empty
// address that sends nothing, and a run destroyed while the server keeps it waiting.
#include "app/online/FetchUrlText.h"

#include "../EventLoop.h"
#include "LocalHttpServer.h"
#include "app/online/FetchRun.h"
#include "app/online/HttpPost.h"

#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class FetchUrlTextTest : public testing::Test {
protected:
    FetchUrlTextTest()
        : Server({{"/text", TLocalHttpServer::Reply("200 OK", "hello")},
                  {"/empty", TLocalHttpServer::Reply("204 No Content", "")},
                  {"/big", TLocalHttpServer::Reply("200 OK", std::string(5000, 'x'))},
                  {"/error", TLocalHttpServer::Reply("500 Internal Server Error", "oops")},
                  {"/moved", TLocalHttpServer::Reply("302 Found", "", "Location: /text\r\n")},
                  {"/tofile",
                   TLocalHttpServer::Reply("302 Found", "", "Location: file:///etc/passwd\r\n")},
                  {"/stall", ""}}) {
        // A proxy of the machine running the tests must not see the requests to this server.
        ::setenv("no_proxy", "127.0.0.1", 1);
    }

    TLocalHttpServer Server;
};

struct TFetchCase {
    const char* Path;
    bool Ok;
    long Status;
    const char* Text;
};

} // namespace

TEST_F(FetchUrlTextTest, OnlyAWholeSuccessfulAnswerWithinTheCapCounts) {
    const TFetchCase cases[] = {
        {"/text", true, 200, "hello"}, {"/empty", true, 204, ""},    {"/moved", true, 200, "hello"},
        {"/error", false, 500, ""},    {"/missing", false, 404, ""}, {"/big", false, 200, ""},
    };
    for (const TFetchCase& c : cases) {
        SCOPED_TRACE(c.Path);
        const TFetchResult result = FetchUrlText(Server.Url(c.Path), 20s, 1000);
        EXPECT_EQ(result.Ok, c.Ok) << result.Error;
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Text, c.Text);
        EXPECT_EQ(result.Error.empty(), c.Ok);
    }
    // A failed status keeps its body apart, for the security product's marker.
    EXPECT_EQ(FetchUrlText(Server.Url("/error"), 20s, 1000).ErrorBody, "oops");
    EXPECT_TRUE(FetchUrlText(Server.Url("/text"), 20s, 1000).ErrorBody.empty());
}

TEST_F(FetchUrlTextTest, OtherSchemesAndAnEmptyAddressSendNothing) {
    const std::string port = Server.Url("").substr(std::string("http://127.0.0.1").size());
    for (const std::string& url : std::vector<std::string>{{},
                                                           "file:///etc/passwd",
                                                           "ftp://127.0.0.1" + port + "/text",
                                                           "gopher://127.0.0.1" + port + "/text"}) {
        SCOPED_TRACE(url);
        const TFetchResult result = FetchUrlText(url, 20s);
        EXPECT_FALSE(result.Ok);
        EXPECT_FALSE(result.Error.empty());
        EXPECT_TRUE(result.Text.empty());
    }
    EXPECT_TRUE(Server.Requests().empty());
}

// The POSTs share the GET's transfer: the same answers count, except that a POST is never
// sent on to a redirect's address; a stop flag ends one that the server keeps waiting.
TEST_F(FetchUrlTextTest, APostCountsAnswersAsTheGetDoesButFollowsNoRedirect) {
    const TFetchCase cases[] = {
        {"/text", true, 200, "hello"},
        {"/moved", false, 302, ""},
        {"/error", false, 500, ""},
        {"/big", false, 200, ""},
    };
    for (const TFetchCase& c : cases) {
        SCOPED_TRACE(c.Path);
        const std::size_t before = Server.Requests().size();
        const TFetchResult result = PostForm(Server.Url(c.Path), {{"a", "1"}}, 20s, 1000);
        EXPECT_EQ(result.Ok, c.Ok) << result.Error;
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Text, c.Text);
        EXPECT_EQ(result.Error.empty(), c.Ok);
        EXPECT_EQ(Server.Requests().size(), before + 1);
    }
    EXPECT_EQ(PostForm(Server.Url("/error"), {}, 20s, 1000).ErrorBody, "oops");
    const std::atomic<bool> stop{true};
    const TFetchResult stopped = PostForm(Server.Url("/stall"), {}, 60s, 1000, &stop);
    EXPECT_FALSE(stopped.Ok);
    EXPECT_FALSE(stopped.Error.empty());
}

TEST_F(FetchUrlTextTest, ARedirectToAFileIsNotFollowed) {
    const TFetchResult result = FetchUrlText(Server.Url("/tofile"), 20s);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Text.empty());
    EXPECT_EQ(Server.Requests().size(), 1u);
}

// No local https server here: the rule handed to libcurl is checked instead.
TEST(FetchRedirects, AnHttpsAddressIsNeverFollowedToPlainHttp) {
    for (const auto& [url, allowed] : std::vector<std::pair<std::string, std::string>>{
             {"https://service.example/a", "https"},
             {"HTTPS://service.example/a", "https"},
             {"http://service.example/a", "http,https"},
             {"https:", "http,https"}, // no address; curl refuses it anyway
             {"", "http,https"}})
        EXPECT_EQ(RedirectProtocols(url), allowed) << url;
}

TEST_F(FetchUrlTextTest, ARunHandsItsResultToTheOwnersThread) {
    TFetchRun run(Server.Url("/text"), 20s);
    QThread* finishedOn = nullptr;
    QObject::connect(&run, &TFetchRun::Finished, [&] { finishedOn = QThread::currentThread(); });
    run.Start();
    ASSERT_TRUE(ProcessUntil([&] { return finishedOn != nullptr; }));
    EXPECT_EQ(finishedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(run.Result().Ok) << run.Result().Error;
    EXPECT_EQ(run.Result().Text, "hello");
}

TEST_F(FetchUrlTextTest, DestroyingARunEndsATransferTheServerHolds) {
    {
        TFetchRun run(Server.Url("/stall"), 10min);
        run.Start();
        while (Server.Requests().empty())
            QThread::yieldCurrentThread();
    } // returns once the transfer noticed the stop, long before the timeout
    EXPECT_EQ(Server.Requests().size(), 1u);
}
