// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded browser's windows on Qt WebEngine against services played by a local server:
// the support centre's start page, the identification added to its pages, the pages'
// pseudo-addresses with a test page that defines uploadBegain and uploadCallback, uploads of
// picked files and screenshots, the size limit, texts reaching the page as text, windows
// that pages open; the newsletter window; and the buttons of the main window's caption bar,
// silent while no service is configured.
#include "../../app/online/LocalHttpServer.h"
#include "WebTestSupport.h"
#include "WebTestTexts.h"
#include "app/online/PageScript.h"
#include "config/AppConfig.h"
#include "config/LangText.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/CaptionButton.h"
#include "gui/web/FrmOrliSupport.h"
#include "gui/web/OnlineServices.h"
#include "gui/web/frmupdate.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Every support-centre page shares this path; the page name follows "to=".
const std::string kApp = "/orlimen_feedback/index.php?to=";
// The exact tail the tests expect on identified pages; its guid, version and system_info match the
// values OpenSupport gives to TSupportPages.
const std::string kSuffix = "&guid=%7BG%7D&product_id=17&version=1.0.0.1&system_info=6.1.0&vip=1";

// Every page route serves the same test page; PageLog reads the entries it records in window.log.
std::string Page() {
    return TLocalHttpServer::Reply("200 OK", kPage, "Content-Type: text/html\r\n");
}

// Unread is only the body of the unread-count reply, while UploadReply is the whole raw reply,
// status and headers included, so callers build it with TLocalHttpServer::Reply; tests that never
// upload pass an empty string. The question&id=42 and my-feedback routes are the start pages the
// one- and three-reply rows expect.
std::map<std::string, std::string> Services(const std::string& Unread,
                                            const std::string& UploadReply) {
    return {{kApp + "fetch-unread-message&guid=%7BG%7D", TLocalHttpServer::Reply("200 OK", Unread)},
            {kApp + "home", Page()},
            {kApp + "question&id=42" + kSuffix, Page()},
            {kApp + "my-feedback" + kSuffix, Page()},
            {kApp + "write-question" + kSuffix, Page()},
            {kApp + "upload-file", UploadReply}};
}

// Evaluate returns a variant, so the log travels as JSON text; while window.log is undefined,
// JSON.stringify gives undefined, the text is empty, parsing fails and the array is empty, which
// lets QTRY waits poll until entries appear.
QJsonArray PageLog(TWebBrowserWithUI* Browser) {
    return QJsonDocument::fromJson(
               Evaluate(Browser, QStringLiteral("JSON.stringify(window.log)")).toString().toUtf8())
        .array();
}

QJsonArray Strings(const QStringList& Items) {
    QJsonArray array;
    for (const QString& item : Items)
        array.append(item);
    return array;
}

// Counts requests, not occurrences: a request containing Piece twice adds 1. A piece such as
// "write-question" matches both the plain and the suffixed address.
int CountRequests(const TLocalHttpServer& Server, const std::string& Piece) {
    int count = 0;
    for (const std::string& line : Server.Requests())
        count += line.find(Piece) != std::string::npos ? 1 : 0;
    return count;
}

// A support centre over Server with its start page loaded.
std::unique_ptr<TFrmOrliSupport> OpenSupport(const TLocalHttpServer& Server) {
    auto support = std::make_unique<TFrmOrliSupport>(
        TSupportPages(Server.Url(""), Server.Url(""), "{G}", "1.0.0.1", "6.1.0"));
    // The spy must exist before the unread answer can arrive, so it is made right after
    // construction and before any event loop runs.
    QSignalSpy counted(support.get(), &TFrmOrliSupport::unreadCountChanged);
    // QVERIFY returns from the function it is in, which must return void, so it sits in a lambda;
    // on failure the test is marked failed and OpenSupport goes on and returns the window.
    [&] { QVERIFY(counted.wait(60000)); }();
    QSignalSpy loaded(support->Browser(), &QWebEngineView::loadFinished);
    support->ShowForm();
    [&] { QVERIFY(loaded.wait(60000)); }();
    return support;
}

} // namespace

class SupportTest : public QObject {
    Q_OBJECT
private slots:
    // Requests to the local server must not go through a proxy set in the environment.
    void init() { ::setenv("no_proxy", "127.0.0.1", 1); }

    // The count comes from the unread reply and picks the start page: none gives home, one gives
    // that question's page, three give the feedback list, and a body that is not an array counts
    // as zero.
    void theStartPageFollowsTheUnreadReplies_data() {
        QTest::addColumn<QString>("unread");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("page");
        QTest::newRow("none") << "[]" << 0 << QString::fromStdString(kApp + "home");
        QTest::newRow("one") << kUnreadOne << 1
                             << QString::fromStdString(kApp + "question&id=42" + kSuffix);
        QTest::newRow("three") << kUnreadThree << 3
                               << QString::fromStdString(kApp + "my-feedback" + kSuffix);
        QTest::newRow("no array") << kUnreadObject << 0 << QString::fromStdString(kApp + "home");
    }
    void theStartPageFollowsTheUnreadReplies() {
        QFETCH(QString, unread);
        QFETCH(int, count);
        QFETCH(QString, page);
        TLocalHttpServer server(Services(unread.toStdString(), ""));
        TFrmOrliSupport support(
            TSupportPages(server.Url(""), server.Url(""), "{G}", "1.0.0.1", "6.1.0"));
        QSignalSpy counted(&support, &TFrmOrliSupport::unreadCountChanged);
        QVERIFY(counted.wait(60000));
        QCOMPARE(support.GetMessageCount(), count);
        QSignalSpy loaded(support.Browser(), &QWebEngineView::loadFinished);
        support.ShowForm();
        QVERIFY(loaded.wait(60000));
        // Opening the window clears the count.
        QCOMPARE(support.GetMessageCount(), 0);
        QCOMPARE(support.Browser()->url().toString(QUrl::FullyEncoded),
                 QString::fromStdString(server.Url(page.toStdString())));
        // Showing it again keeps the page the user is on.
        support.hide();
        support.ShowForm();
        QTest::qWait(200);
        // One count request and two support requests in all, the count and the start page, so the
        // second ShowForm neither asked again nor reloaded.
        QCOMPARE(CountRequests(server, "fetch-unread-message"), 1);
        QCOMPARE(CountRequests(server, kApp), 2);
    }

    // The page is asked for without the identification; the browser ends on the address with it,
    // and the server sees one write-question request that already carries it, so the tail is added
    // before the request rather than by a second load, and only once.
    void aQuestionFormGainsTheIdentificationOnce() {
        TLocalHttpServer server(Services("[]", ""));
        auto support = OpenSupport(server);
        QSignalSpy loaded(support->Browser(), &QWebEngineView::loadFinished);
        Evaluate(
            support->Browser(),
            QStringLiteral("location.href = %1")
                .arg(QString::fromStdString(JsStringLiteral(server.Url(kApp + "write-question")))));
        QTRY_COMPARE_WITH_TIMEOUT(
            support->Browser()->url().toString(QUrl::FullyEncoded),
            QString::fromStdString(server.Url(kApp + "write-question" + kSuffix)), 60000);
        // Waited for first because the request can land after the address changes; the exact
        // comparison then proves that single request had the tail.
        QTRY_COMPARE_WITH_TIMEOUT(CountRequests(server, "write-question"), 1, 60000);
        QCOMPARE(CountRequests(server, "write-question" + kSuffix), 1);
    }

    // The answer is what the page's log gets at the end: the server body, form-encoded, on
    // success; an empty body or a 500 both give the encoded failure answer.
    void uploadsTellThePageAsText_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("answer");
        const std::string failure = FormValueEncode(TSupportPages::UploadFailureAnswer);
        QTest::newRow("success") << QString::fromStdString(
                                        TLocalHttpServer::Reply("200 OK", kHostileAnswer))
                                 << QString::fromStdString(FormValueEncode(kHostileAnswer));
        QTest::newRow("empty answer")
            << QString::fromStdString(TLocalHttpServer::Reply("200 OK", ""))
            << QString::fromStdString(failure);
        QTest::newRow("failure") << QString::fromStdString(
                                        TLocalHttpServer::Reply("500 Internal Server Error", "no"))
                                 << QString::fromStdString(failure);
    }
    void uploadsTellThePageAsText() {
        QFETCH(QString, reply);
        QFETCH(QString, answer);
        TLocalHttpServer server(Services("[]", reply.toStdString()));
        auto support = OpenSupport(server);
        // A slash cannot be part of a file name here; quotes, a backslash and a script can.
        const QString name = QStringLiteral("a\");alert(1);'\\.png");
        TTempTree tree;
        // The C++ literal yields the file name a");alert(1);'\.png, which must reach the page
        // unchanged as text in the log entries.
        tree.Write(name, QByteArray("picture bytes"));
        QString asked;
        // Replaces the file dialog, records the patterns asked for and picks the file in the
        // temporary tree.
        support->PickFile = [&](const QString&, const QString& Patterns) {
            asked = Patterns;
            return tree.Path() + u'/' + name;
        };
        QSignalSpy ended(support.get(), &TFrmOrliSupport::uploadEnded);
        Evaluate(support->Browser(), QStringLiteral("location.href = 'javascript:add-image;'"));
        QVERIFY(ended.wait(60000));
        QCOMPARE(asked, QStringLiteral("*.png *.jpg *.jpeg *.gif"));
        // The name is cleared once the upload has ended.
        QVERIFY(support->UploadFileName().isEmpty());
        // Two entries are awaited: the begin entry, then the end entry.
        QTRY_COMPARE_WITH_TIMEOUT(PageLog(support->Browser()).size(), 2, 60000);
        const QJsonArray log = PageLog(support->Browser());
        // The begin entry carries the name and its extension with the dot; the end entry carries
        // the name and the answer.
        QCOMPARE(log.at(0).toArray(),
                 Strings({QStringLiteral("begin"), name, QStringLiteral(".png")}));
        QCOMPARE(log.at(1).toArray(), Strings({QStringLiteral("end"), name, answer}));
        // The page may ask for more after the answer, so the upload need not be the last request.
        const std::vector<std::string> requests = server.Received();
        // The blank line ending the part's headers followed by the bytes shows the file's contents
        // were sent as written.
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const std::string& Request) {
            return Request.find("\r\n\r\npicture bytes\r\n") != std::string::npos;
        }));
    }

    // A 6,000,000-byte archive is refused before anything is sent; a five-byte one goes through.
    void aLinkToAnArchiveAndTheSizeLimit() {
        TLocalHttpServer server(Services("[]", TLocalHttpServer::Reply("200 OK", "stored")));
        auto support = OpenSupport(server);
        TTempTree tree;
        tree.Write(QStringLiteral("big.zip"), QByteArray(6 * 1000 * 1000, 'x'));
        tree.Write(QStringLiteral("small.zip"), QByteArray("small"));
        QString picked = tree.Path() + QStringLiteral("/big.zip");
        QString asked;
        support->PickFile = [&](const QString&, const QString& Patterns) {
            asked = Patterns;
            return picked;
        };
        QStringList errors;
        support->ShowError = [&](const QString& Text) { errors << Text; };
        Evaluate(support->Browser(), QStringLiteral("document.getElementById('archive').click()"));
        // The refusal comes through ShowError, once, and leaves no upload name behind.
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 60000);
        QCOMPARE(errors.front(),
                 GetLangText(QStringLiteral("Message"), QStringLiteral("FileTooLarge")));
        // Makes sure the language text exists, so the comparison is not of two empty strings.
        QVERIFY(!errors.front().isEmpty());
        QCOMPARE(asked, QStringLiteral("*.zip *.rar *.7z"));
        QVERIFY(support->UploadFileName().isEmpty());

        picked = tree.Path() + QStringLiteral("/small.zip");
        QSignalSpy ended(support.get(), &TFrmOrliSupport::uploadEnded);
        Evaluate(support->Browser(), QStringLiteral("document.getElementById('archive').click()"));
        QVERIFY(ended.wait(60000));
        // No new error, and a single upload request in all, so the large file sent nothing.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(CountRequests(server, "upload-file"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(PageLog(support->Browser()).size(), 2, 60000);
        QCOMPARE(PageLog(support->Browser()).at(1).toArray(),
                 Strings({QStringLiteral("end"), QStringLiteral("small.zip"),
                          QStringLiteral("stored")}));
    }

    void aScreenshotIsUploadedAndItsFileRemoved() {
        TLocalHttpServer server(Services("[]", TLocalHttpServer::Reply("200 OK", "ok")));
        auto support = OpenSupport(server);
        QImage region(3, 2, QImage::Format_RGB32);
        region.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        region.save(&buffer, "PNG");
        bool hiddenWhileCapturing = false;
        int captures = 0;
        // The first capture returns the PNG; later ones return nothing, which plays a cancelled
        // capture.
        support->CaptureRegion = [&]() -> std::optional<QByteArray> {
            // Records whether the support window was hidden while the region was picked.
            hiddenWhileCapturing = !support->isVisible();
            return ++captures == 1 ? std::optional<QByteArray>(png) : std::nullopt;
        };
        QSignalSpy ended(support.get(), &TFrmOrliSupport::uploadEnded);
        Evaluate(support->Browser(), QStringLiteral("location.href = 'javascript:screenshot;'"));
        QVERIFY(ended.wait(60000));
        QVERIFY(hiddenWhileCapturing);
        QVERIFY(support->isVisible());
        // The upload is the last request: its part is named with an "orl" prefix and holds the PNG
        // bytes right after its content type.
        const std::string request = server.Received().back();
        QVERIFY(request.find("filename=\"orl") != std::string::npos);
        QVERIFY(request.find("Content-Type: image/png\r\n\r\n" + png.toStdString()) !=
                std::string::npos);
        // The screenshot's temporary file is gone once the upload ends.
        QCOMPARE(QDir::temp().entryList({QStringLiteral("orl*.png")}), QStringList());

        // Cancelled: nothing is sent and the window comes back.
        Evaluate(support->Browser(), QStringLiteral("location.href = 'javascript:screenshot;'"));
        // The cancelled capture is seen by the count, then the window must be shown again.
        QTRY_COMPARE_WITH_TIMEOUT(captures, 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(support->isVisible(), 60000);
        // Gives a wrongly sent upload time to arrive before the count is checked.
        QTest::qWait(300);
        QCOMPARE(CountRequests(server, "upload-file"), 1);
    }

    // Of two pages opened by script, only the web address goes to the outside opener; the file
    // address is dropped and the support window stays on its home page.
    void newWindowsOpenOutsideForWebAndMailOnly() {
        TLocalHttpServer server(Services("[]", ""));
        auto support = OpenSupport(server);
        QList<QUrl> opened;
        SetOutsideOpener([&](const QUrl& Address) {
            opened << Address;
            return true;
        });
        Evaluate(support->Browser(),
                 QStringLiteral("window.open('file:///etc/passwd');"
                                "window.open('https://example.invalid/page');"));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 60000);
        // Lets the refused request, if it were passed on, reach the opener before the list is
        // compared.
        QTest::qWait(300);
        SetOutsideOpener({});
        QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("https://example.invalid/page"))}));
        QVERIFY(support->Browser()->url().toString().contains(QStringLiteral("to=home")));
    }

    // DisableSandboxForRoot takes a user id: 1000 leaves the variable unset and 0 sets it to "1".
    // The earlier value is put back afterwards.
    void theSandboxIsOffForRootOnly() {
        const QByteArray before = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        DisableSandboxForRoot(1000);
        QVERIFY(!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
        DisableSandboxForRoot(0);
        QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", before);
        // qputenv with a null value sets an empty variable, so a variable that was unset is
        // removed again.
        if (before.isNull())
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    }

    // The scheme check ignores case (HTTPS passes); any other scheme, an empty address and a
    // relative one are refused.
    void onlyWebAndMailAddressesLeaveTheProgram() {
        for (const char* allowed :
             {"http://a.example/", "HTTPS://a.example/x", "mailto:x@a.example"})
            QVERIFY2(MayOpenOutside(QUrl(QString::fromLatin1(allowed))), allowed);
        for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x",
                                    "ftp://a.example/", "smb://host/share", "", "relative/page"})
            QVERIFY2(!MayOpenOutside(QUrl(QString::fromLatin1(refused))), refused);
    }
};

class NewsletterTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ::setenv("no_proxy", "127.0.0.1", 1); }

    // A width of 0 keeps the default 490 by 242 client area even with a height given. The colour's
    // low byte is red; 0 and a negative value give no caption colour.
    void sizeAndCaptionColourFollowTheMessage_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("color");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QColor>("caption");
        QTest::newRow("defaults") << 0 << 0 << 0 << QSize(490, 242) << QColor();
        QTest::newRow("width 0 keeps the size") << 0 << 300 << -5 << QSize(490, 242) << QColor();
        QTest::newRow("own size, red")
            << 600 << 320 << 0x0000FF << QSize(600, 320) << QColor(255, 0, 0);
        QTest::newRow("blue") << 300 << 200 << 0xFF0000 << QSize(300, 200) << QColor(0, 0, 255);
    }
    void sizeAndCaptionColourFollowTheMessage() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, color);
        QFETCH(QSize, client);
        QFETCH(QColor, caption);
        Tfrmupdate window;
        window.Prepare(QStringLiteral("Hello"), QStringLiteral("http://127.0.0.1:1/n"), width,
                       height, color);
        QCOMPARE(window.ClientArea()->size(), client);
        QCOMPARE(window.CaptionColor(), caption);
        QCOMPARE(window.windowTitle(), QStringLiteral("Hello"));
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!window.Browser()->UISettings().EnableScrollBars);
        QCOMPARE(window.Browser()->contextMenuPolicy(), Qt::NoContextMenu);
    }

    // The page loads into the window, the caption bar shows the message colour, and a page's
    // window.open goes to the outside opener and closes the newsletter.
    void theMessagePageLoadsAndANewWindowGoesOutside() {
        TLocalHttpServer server({{"/news/1", Page()}});
        Tfrmupdate window;
        window.Prepare(QStringLiteral("News"), QString::fromStdString(server.Url("/news/1")), 0, 0,
                       0x00FF00);
        QSignalSpy loaded(window.Browser(), &QWebEngineView::loadFinished);
        window.show();
        QVERIFY(loaded.wait(60000));
        QCOMPARE(Evaluate(window.Browser(), QStringLiteral("document.title")).toString(),
                 QStringLiteral("test page"));
        // 0x00FF00 has its middle byte set, which is green whichever end is red; (2, 2) lies in
        // the caption bar's painted background.
        QCOMPARE(window.CaptionBar()->grab().toImage().pixelColor(2, 2), QColor(0, 255, 0));
        QList<QUrl> opened;
        SetOutsideOpener([&](const QUrl& Address) {
            opened << Address;
            return true;
        });
        Evaluate(window.Browser(), QStringLiteral("window.open('https://example.invalid/more')"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 60000);
        SetOutsideOpener({});
        QCOMPARE(opened, QList<QUrl>({QUrl(QStringLiteral("https://example.invalid/more"))}));
    }
};

class OnlineButtonsTest : public QObject {
    Q_OBJECT
private:
    // A bare window with both caption buttons hidden, so each test sees which buttons the services
    // show; the buttons are children of Window and go with it.
    struct TWindow {
        QWidget Window;
        TCaptionButton* Msg;
        TCaptionButton* Feedback;
        TWindow()
            : Msg(new TCaptionButton(TSkinGlyph::sgMessage, &Window)),
              Feedback(new TCaptionButton(TSkinGlyph::sgFeedback, &Window)) {
            Msg->hide();
            Feedback->hide();
            Window.show();
        }
    };

private slots:
    // Each test starts with no service addresses and no shown messages; the GUID and version feed
    // the services' requests.
    void init() {
        ::setenv("no_proxy", "127.0.0.1", 1);
        AppConfig.Services = {};
        AppConfig.MsgIds.clear();
        AppConfig.SetupGUID = "{G}";
        AppConfig.SetupVer = "1.0.0.1";
    }

    // Without addresses no newsletter or support window is made and both buttons stay hidden; a
    // second start adds no second services object.
    void withoutAddressesNothingIsShownOrAsked() {
        TWindow window;
        StartOnlineServices(&window.Window, window.Msg, window.Feedback);
        auto* services = window.Window.findChild<TOnlineServices*>();
        QVERIFY(services);
        QVERIFY(!services->News());
        QVERIFY(!services->Support());
        QVERIFY(window.Msg->isHidden());
        QVERIFY(window.Feedback->isHidden());
        // Started once only.
        StartOnlineServices(&window.Window, window.Msg, window.Feedback);
        QCOMPARE(window.Window.findChildren<TOnlineServices*>().size(), 1);
    }

    // MsgIds lists the messages already shown: after the check answers, one click shows the first
    // unshown message, appends its id, clears the badge, and a second click in the same run shows
    // only a notice.
    void theMessageButtonShowsTheFirstMessageOnce() {
        TLocalHttpServer server({{"/messages/index.php?to=checknews&pid=8",
                                  TLocalHttpServer::Reply("200 OK", kTwoMessages)}});
        AppConfig.Services.News = server.Url("");
        AppConfig.MsgIds = ",7";
        TWindow window;
        TOnlineServices services(&window.Window, window.Msg, window.Feedback);
        QStringList shown, notices;
        services.ShowNewsletter = [&](const TNewsInfo& Message) {
            shown << QString::fromStdString(Message.title);
        };
        services.ShowNotice = [&](const QString& Text) { notices << Text; };
        services.Start();
        QVERIFY(window.Msg->isVisible());
        QVERIFY(window.Feedback->isHidden());
        // The badge is awaited at -1, the value it takes once the check has answered.
        QTRY_COMPARE_WITH_TIMEOUT(window.Msg->BadgeCount(), -1, 60000);
        QTest::mouseClick(window.Msg, Qt::LeftButton);
        QCOMPARE(shown, QStringList({QStringLiteral("First")}));
        // The id is appended with a leading comma, the same form as the stored list.
        QCOMPARE(AppConfig.MsgIds, std::string(",7,31"));
        QCOMPARE(window.Msg->BadgeCount(), 0);
        // The second message waits for the next run.
        QTest::mouseClick(window.Msg, Qt::LeftButton);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(notices, QStringList({QStringLiteral("You have no unread messages.")}));
    }

    // With support and feedback addresses only the feedback button shows; its badge follows two
    // unread replies, and a click opens the support window on the feedback list and clears the
    // badge.
    void theFeedbackButtonCarriesTheUnreadBadge() {
        TLocalHttpServer server(Services(kUnreadTwo, ""));
        AppConfig.Services.Support = server.Url("");
        AppConfig.Services.Feedback = server.Url("");
        TWindow window;
        TOnlineServices services(&window.Window, window.Msg, window.Feedback);
        services.Start();
        QVERIFY(window.Msg->isHidden());
        QVERIFY(window.Feedback->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(window.Feedback->BadgeCount(), -1, 60000);
        QCOMPARE(services.Support()->GetMessageCount(), 2);
        QSignalSpy loaded(services.Support()->Browser(), &QWebEngineView::loadFinished);
        QTest::mouseClick(window.Feedback, Qt::LeftButton);
        QVERIFY(services.Support()->isVisible());
        QCOMPARE(window.Feedback->BadgeCount(), 0);
        QVERIFY(loaded.wait(60000));
        QVERIFY(services.Support()->Browser()->url().toString().contains(
            QStringLiteral("to=my-feedback&guid=")));
    }
};

TARNWICK_WEB_TEST_MAIN(SupportTest, NewsletterTest, OnlineButtonsTest)
#include "WebTest.moc"
