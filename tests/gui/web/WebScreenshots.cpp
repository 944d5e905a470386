// SPDX-License-Identifier: GPL-3.0-or-later
// Not a test: draws the newsletter, the support centre and the capture window with sample
// pages from a local server, for docs/screenshots (folder given as the first argument).
#include "../../app/online/LocalHttpServer.h"
#include "ScreenshotSupport.h"
#include "WebScreenshotTexts.h"
#include "WebTestSupport.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/web/FrmCatch.h"
#include "gui/web/FrmOrliSupport.h"
#include "gui/web/frmupdate.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

namespace {

// The result is SaveShot's, so a failed write turns into main's exit code 1 through the saved
// flag.
bool Save(QWidget* Window, const QString& Path) {
    // Give the page's compositor a moment to put its frame on screen.
    QTest::qWait(1500);
    return SaveShot(Window->grab(), Path);
}

// Presses and releases carry the left button as the event's own button, while a move carries none;
// Held gives the buttons down during the event, so a move with Held set to left reads as a drag.
void Mouse(QWidget* Target, QEvent::Type Type, const QPoint& At, Qt::MouseButtons Held) {
    QMouseEvent event(Type, QPointF(At), Target->mapToGlobal(QPointF(At)),
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held,
                      Qt::NoModifier);
    QApplication::sendEvent(Target, &event);
}

} // namespace

int main(int argc, char* argv[]) {
    TPrivateHome home;
    // Offscreen is chosen only when neither a platform nor an X display is given, so a real
    // display, when present, draws the shots.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareEmbeddedBrowser();
    QApplication app(argc, argv);
    TImgData skin;
    skin.ApplyTo(app);
    const QString folder = ShotFolder(argc, argv);
    const std::string html = "Content-Type: text/html; charset=utf-8\r\n";
    // The server answers only these paths. The unread-count reply is an empty array, so the
    // support window finds no unread replies and opens on its home page, as the "none" row of the
    // support test shows; the guid there is "{G}" percent-encoded, matching the GUID given to the
    // support window below.
    TLocalHttpServer server({{"/news/7", TLocalHttpServer::Reply("200 OK", kNewsPage, html)},
                             {"/orlimen_feedback/index.php?to=home",
                              TLocalHttpServer::Reply("200 OK", kSupportPage, html)},
                             {"/orlimen_feedback/index.php?to=fetch-unread-message&guid=%7BG%7D",
                              TLocalHttpServer::Reply("200 OK", "[]")}});
    bool saved = true;

    Tfrmupdate news;
    // Width and height 0 keep the window's default size. The colour is read with its low byte as
    // red, as the newsletter test's rows show (0x0000FF gives red), so 0x00C06515 gives 0x15,
    // 0x65, 0xC0, the blue of the sample page.
    news.Prepare(QStringLiteral("News"), QString::fromStdString(server.Url("/news/7")), 0, 0,
                 0x00C06515);
    // The spy exists before show so a load that finishes during show is still caught; the wait's
    // result is ignored, and after 60 s the shot is taken whatever the page shows.
    QSignalSpy newsLoaded(news.Browser(), &QWebEngineView::loadFinished);
    news.show();
    newsLoaded.wait(60000);
    saved = Save(&news, folder + QStringLiteral("/online-newsletter.png")) && saved;
    news.close();

    TFrmOrliSupport support(
        TSupportPages(server.Url(""), server.Url(""), "{G}", "1.1.0.0", "6.1.0"));
    // The support window asks for the unread count as soon as it is built; waiting for that answer
    // before ShowForm lets it choose its start page from the count.
    QSignalSpy counted(&support, &TFrmOrliSupport::unreadCountChanged);
    counted.wait(60000);
    QSignalSpy supportLoaded(support.Browser(), &QWebEngineView::loadFinished);
    support.ShowForm();
    supportLoaded.wait(60000);
    saved = Save(&support, folder + QStringLiteral("/online-support.png")) && saved;
    support.hide();

    // The capture window over a drawn desktop, in the middle of a drag.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QImage desktop(screen, QImage::Format_RGB32);
    QPainter painter(&desktop);
    QLinearGradient sky(0, 0, 0, screen.height());
    sky.setColorAt(0, QColor(0x2b, 0x5f, 0x8a));
    sky.setColorAt(1, QColor(0x9c, 0xc3, 0xdc));
    painter.fillRect(desktop.rect(), sky);
    painter.fillRect(QRect(80, 90, 420, 300), Qt::white);
    painter.fillRect(QRect(80, 90, 420, 28), QColor(0xe8, 0xee, 0xf3));
    painter.drawText(QRect(96, 130, 380, 200), Qt::TextWordWrap,
                     QStringLiteral("Drag a rectangle over the part of the screen to send."));
    painter.end();
    TFrmCatch capture;
    // ExecOn runs its own loop and returns only when the window closes, so the drag and the shot
    // are queued to run inside that loop and reject ends it; the press at (60, 70) and the move to
    // (360, 260) leave the outlined region between them.
    QTimer::singleShot(0, &capture, [&] {
        Mouse(&capture, QEvent::MouseButtonPress, {60, 70}, Qt::LeftButton);
        Mouse(&capture, QEvent::MouseMove, {360, 260}, Qt::LeftButton);
        saved = Save(&capture, folder + QStringLiteral("/online-capture.png")) && saved;
        capture.reject();
    });
    // Its result is not checked; only saved decides the exit code.
    capture.ExecOn(desktop);
    return saved ? 0 : 1;
}
