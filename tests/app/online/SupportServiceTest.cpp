// SPDX-License-Identifier: GPL-3.0-or-later
// The support centre's work without its window, against a feedback service played by a
// local server: the start page, the navigations that gain the identification or ask for a
// native action, the unread-reply answers, the uploads, and the texts handed to page scripts.
#include "../../common/TempFolder.h"
#include "../EventLoop.h"
#include "LocalHttpServer.h"
#include "app/online/FetchRun.h"
#include "app/online/PageScript.h"
#include "app/online/SupportPages.h"
#include "app/online/UploadRun.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Every address these tests compare is built on this base, so the expected strings are plain
// concatenations with it. The address-only tests compare strings and send no request to it.
const std::string kBase = "http://127.0.0.1:1";
// The identification query that a redirect appends, matched to the arguments in Pages(). The guid
// "{AB-CD}" appears percent-encoded as %7BAB-CD%7D, and version and system_info are copied
// unchanged.
const std::string kSuffix =
    "&guid=%7BAB-CD%7D&product_id=17&version=1.3.9.53&system_info=6.1.0&vip=1";

TSupportPages Pages() {
    return TSupportPages(kBase, kBase, "{AB-CD}", "1.3.9.53", "6.1.0");
}

TEST(SupportPages, TheStartPageFollowsTheUnreadReplies) {
    const std::string app = kBase + "/orlimen_feedback/index.php?to=";
    EXPECT_EQ(Pages().StartPage({}), app + "home");
    // One unread reply opens that question and carries the identification. Several replies open
    // my-feedback. With none, home opens without the suffix.
    EXPECT_EQ(Pages().StartPage({42}), app + "question&id=42" + kSuffix);
    EXPECT_EQ(Pages().StartPage({1, 2, 3}), app + "my-feedback" + kSuffix);
    // An empty first constructor argument gives no start page at all, even with the feedback
    // service set.
    EXPECT_EQ(TSupportPages("", kBase, "g", "v", "o").StartPage({}), "");
}

struct TNavigationCase {
    std::string Address;
    TSupportPages::TAction Action;
    std::string Redirect;
};

TEST(SupportPages, NavigationsGainTheIdentificationOnceOrAskForActions) {
    using A = TSupportPages::TAction;
    const std::string app = kBase + "/orlimen_feedback/index.php?to=";
    const std::vector<TNavigationCase> cases = {
        {app + "write-question", A::naRedirect, app + "write-question" + kSuffix},
        // The redirected address carries "guid" already: it loads as it is.
        {app + "write-question" + kSuffix, A::naProceed, ""},
        {app + "question&id=7", A::naRedirect, app + "question&id=7" + kSuffix},
        {app + "MY-FEEDBACK", A::naRedirect, app + "MY-FEEDBACK" + kSuffix},
        // Only my-feedback ignores case, and only as the whole address.
        {app + "WRITE-QUESTION", A::naProceed, ""},
        {app + "my-feedback&page=2", A::naProceed, ""},
        {app + "home", A::naProceed, ""},
        {"http://elsewhere.example/", A::naProceed, ""},
        {"javascript:screenshot;", A::naScreenshot, ""},
        {"javascript:add-image;", A::naAddImage, ""},
        {"javascript:add-file;", A::naAddFile, ""},
        {"javascript:add-file", A::naProceed, ""},
    };
    for (const TNavigationCase& item : cases) {
        // Each case gets a fresh TSupportPages, so no decision can depend on an earlier one.
        const TSupportPages::TDecision decision = Pages().Decide(item.Address);
        EXPECT_EQ(decision.Action, item.Action) << item.Address;
        EXPECT_EQ(decision.Redirect, item.Redirect) << item.Address;
    }
}

// With both service addresses empty, no address is produced, and even a my-feedback path proceeds
// instead of being redirected.
TEST(SupportPages, NoServiceNoAddress) {
    const TSupportPages off("", "", "g", "v", "o");
    EXPECT_EQ(off.UnreadAddress(), "");
    EXPECT_EQ(off.UploadAddress(), "");
    EXPECT_EQ(off.Decide("/orlimen_feedback/index.php?to=my-feedback").Action,
              TSupportPages::TAction::naProceed);
}

TEST(PageScript, TextsReachScriptsAsTextOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain.png", R"("plain.png")"},
        {R"(a");alert(1);//.png)", R"("a\");alert(1);//.png")"},
        {R"(back\slash)", R"("back\\slash")"},
        {"line\nbreak\r\t", R"("line\nbreak\r\t")"},
        {"</script><!--", R"("\u003C/script>\u003C!--")"},
        {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
        {std::string("nul\0bell\x07", 9), R"("nul\u0000bell\u0007")"},
        {"caf\xC3\xA9 \xE6\x96\x87", "\"caf\xC3\xA9 \xE6\x96\x87\""},
        {"bad\xFF\xC3", "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"'single'", R"("'single'")"},
    };
    for (const auto& [text, literal] : cases)
        EXPECT_EQ(JsStringLiteral(text), literal) << text;
    // PageCall turns every argument into such a literal, separates them with ", " and closes with
    // ");".
    EXPECT_EQ(PageCall("uploadBegain", R"(a");alert(1);//.png)", ".png"),
              R"(uploadBegain("a\");alert(1);//.png", ".png");)");
}

TEST(PageScript, AnswersAreFormEncoded) {
    // Everything outside letters, digits and "-._~" is percent-encoded, one byte at a time in
    // upper-case hex, and a space becomes %20 rather than "+".
    EXPECT_EQ(FormValueEncode(R"({"err":"upload failure"})"),
              "%7B%22err%22%3A%22upload%20failure%22%7D");
    EXPECT_EQ(FormValueEncode("a-b._~Z9"), "a-b._~Z9");
    // The two-byte UTF-8 letter yields two escapes, and "+", "&" and "=" are escaped so they
    // cannot split the form value.
    EXPECT_EQ(FormValueEncode("\xC3\xA9+&="), "%C3%A9%2B%26%3D");
}

struct TUnreadCase {
    const char* Name;
    std::string Body;
    std::vector<int> Ids;
};

class UnreadReplies : public testing::TestWithParam<TUnreadCase> {
protected:
    // Keeps any proxy named in the environment from intercepting requests to the local server.
    UnreadReplies() { ::setenv("no_proxy", "127.0.0.1", 1); }
};

TEST_P(UnreadReplies, OnlyAnArrayOfIdsCounts) {
    // The unread address carries only the guid, "{G}" encoded as %7BG%7D, and not the whole
    // identification suffix.
    TLocalHttpServer server({{"/orlimen_feedback/index.php?to=fetch-unread-message&guid=%7BG%7D",
                              TLocalHttpServer::Reply("200 OK", GetParam().Body)}});
    const TSupportPages pages("", server.Url(""), "{G}", "1.0.0.0", "6.1.0");
    TFetchRun run(pages.UnreadAddress(), 20s);
    bool done = false;
    QObject::connect(&run, &TFetchRun::Finished, [&] { done = true; });
    run.Start();
    // ASSERT ends the test if Finished never arrives, so Result() is never read from an unfinished
    // run.
    ASSERT_TRUE(ProcessUntil([&] { return done; }));
    EXPECT_EQ(ParseUnreadReplies(run.Result().Text), GetParam().Ids);
    // Exactly one request: the fetch is not repeated, whatever the body parses to.
    EXPECT_EQ(server.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UnreadReplies,
    testing::Values(TUnreadCase{"Three", R"([{"id":4},{"id":8,"x":1},{"id":15}])", {4, 8, 15}},
                    TUnreadCase{"None", "[]", {}}, TUnreadCase{"AnObject", R"({"id":4})", {}},
                    TUnreadCase{"AnIdThatIsText", R"([{"id":4},{"id":"5"}])", {}},
                    TUnreadCase{"AnElementWithoutId", R"([{"id":4},{}])", {}},
                    TUnreadCase{"CommentsAreNotStrictJson", R"([/* x */ {"id":4}])", {}},
                    TUnreadCase{"Garbage", "<html>busy</html>", {}}, TUnreadCase{"Empty", "", {}},
                    TUnreadCase{"AnIdBeyondInt", R"([{"id":4},{"id":1e308}])", {}},
                    TUnreadCase{
                        "DeeplyNested", std::string(100000, '[') + std::string(100000, ']'), {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

constexpr const char* kUploadPath = "/orlimen_feedback/index.php?to=upload-file";

struct TUploadCase {
    const char* Name;
    std::string Reply;
    bool Ok;
    std::string Result;
};

class Upload : public testing::TestWithParam<TUploadCase> {
protected:
    Upload() { ::setenv("no_proxy", "127.0.0.1", 1); }
    TTempFolder Folder;
};

// File is moved into the run. BeganFirst records whether Began had fired by the time Ended
// arrived.
std::string RunUpload(const std::string& Url, TUploadFile File, bool& Ok, bool& BeganFirst) {
    TUploadRun run(Url, std::move(File));
    bool began = false, ended = false;
    QObject::connect(&run, &TUploadRun::Began, [&] { began = true; });
    // The lambdas capture locals by reference, and that is sound only because run is destroyed
    // before this function returns.
    QObject::connect(&run, &TUploadRun::Ended, [&] {
        BeganFirst = began;
        ended = true;
    });
    run.Start();
    // EXPECT rather than ASSERT, because an ASSERT cannot return a value from this helper.
    EXPECT_TRUE(ProcessUntil([&] { return ended; }));
    // Ok comes from Result() while the text comes from GetResult(); the cases check both
    // separately.
    Ok = run.Result().Ok;
    return run.GetResult();
}

TEST_P(Upload, SendsThePickedFileAndHandsBackTheAnswer) {
    TLocalHttpServer server({{kUploadPath, GetParam().Reply}});
    const std::string path =
        Folder.Write("shot 1.png", std::string("\x89PNG\r\n\x1A\n", 8) + "pixels");
    bool ok = false, beganFirst = false;
    const std::string result =
        RunUpload(server.Url(kUploadPath), TUploadFile(path), ok, beganFirst);
    EXPECT_TRUE(beganFirst);
    EXPECT_EQ(ok, GetParam().Ok);
    EXPECT_EQ(result, GetParam().Result);
    const std::vector<std::string> received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    const std::string& request = received.front();
    // rfind with position 0 checks a prefix: the request must begin with this exact request line.
    EXPECT_EQ(request.rfind(std::string("POST ") + kUploadPath + " HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("Content-Type: multipart/form-data; boundary="), std::string::npos);
    EXPECT_NE(request.find(R"(Content-Disposition: form-data; name="file"; filename="shot 1.png")"),
              std::string::npos);
    // The file's bytes must follow the image/png part header unchanged and be closed by CRLF
    // before the next boundary.
    EXPECT_NE(request.find("Content-Type: image/png\r\n\r\n" + std::string("\x89PNG\r\n\x1A\n", 8) +
                           "pixels\r\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Upload,
    testing::Values(TUploadCase{"Success",
                                TLocalHttpServer::Reply("200 OK", R"({"url":"/f/1.png"})"), true,
                                R"({"url":"/f/1.png"})"},
                    TUploadCase{"EmptyAnswer", TLocalHttpServer::Reply("200 OK", ""), true, ""},
                    TUploadCase{"Failure",
                                TLocalHttpServer::Reply("500 Internal Server Error", "broken"),
                                false, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(Upload, TheCheckedFileIsSentEvenWhenItsNameMovesOn) {
    TLocalHttpServer server({{kUploadPath, TLocalHttpServer::Reply("200 OK", "ok")}});
    const std::string path = Folder.Write("picked.zip", "the picked bytes");
    TUploadFile file(path);
    ASSERT_TRUE(file.Valid());
    // 16 is the length of "the picked bytes".
    EXPECT_EQ(file.Size(), 16);
    EXPECT_EQ(file.Name(), "picked.zip");
    EXPECT_EQ(file.Extension(), ".zip");
    // Behind the program's back the name goes to another, larger file.
    ASSERT_EQ(std::rename(path.c_str(), (Folder / "moved.zip").c_str()), 0);
    // The new file is longer, so a run that re-read the name would send other bytes and a
    // different length.
    Folder.Write("picked.zip", "a different and much longer secret content");
    bool ok = false, beganFirst = false;
    EXPECT_EQ(RunUpload(server.Url(kUploadPath), std::move(file), ok, beganFirst), "ok");
    const std::string request = server.Received().at(0);
    // The request carries what existed under the name when TUploadFile was built, not what the
    // name holds now.
    EXPECT_NE(request.find("\r\n\r\nthe picked bytes\r\n"), std::string::npos);
    EXPECT_EQ(request.find("secret"), std::string::npos);
}

TEST_F(Upload, OnlyRegularFilesAreOpenedAndTheSizeIsKnownBeforeSending) {
    // A directory is not a regular file and is rejected, just like a missing path.
    EXPECT_FALSE(TUploadFile(Folder.Path()).Valid());
    EXPECT_FALSE(TUploadFile(Folder / "missing.png").Valid());
    // A missing file reports size 0.
    EXPECT_EQ(TUploadFile(Folder / "missing.png").Size(), 0);
    const std::string big = Folder.Write("big.png", std::string(6 * 1000 * 1000, 'x'));
    // The size is read at construction without sending anything, so callers can compare it with
    // MaxUploadBytes. 6,000,000 bytes is over that limit.
    EXPECT_GT(TUploadFile(big).Size(), TSupportPages::MaxUploadBytes);
    const std::string exact =
        Folder.Write("exact.png", std::string(TSupportPages::MaxUploadBytes, 'x'));
    // A file of exactly MaxUploadBytes reports that size unchanged.
    EXPECT_EQ(TUploadFile(exact).Size(), TSupportPages::MaxUploadBytes);
}

} // namespace
