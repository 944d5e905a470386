// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/web/FrmOrliSupport.h"

#include "app/online/FetchRun.h"
#include "app/online/PageScript.h"
#include "app/online/UploadRun.h"
#include "config/LangText.h"
#include "gui/toolkit/CaptionBar.h"
#include "gui/toolkit/LanguageFonts.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/web/FrmCatch.h"
#include "gui/web/WebBrowserWithUI.h"
#include "platform/UniqueFd.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdlib>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Section of the language texts that holds the caption and the file-filter titles; the size-limit
// error is read from "Message" instead.
const QString kTranslation = QStringLiteral("Translation");

// Title "Images" with Patterns "*.png *.jpg" gives the filter "Images (*.png *.jpg)"; a cancelled
// dialog returns an empty string.
QString PickWithDialog(QWidget* Owner, const QString& Title, const QString& Patterns) {
    // Existing files only; the dialog can be resized.
    return QFileDialog::getOpenFileName(
        Owner, {}, {}, Title + QStringLiteral(" (") + Patterns + QStringLiteral(")"));
}

} // namespace

// The browser, the hooks and the language handler are all set up before GetMessage, so the unread
// count is asked for while the window is still hidden.
TFrmOrliSupport::TFrmOrliSupport(TSupportPages Pages, QWidget* Parent)
    : TSkinWindow(Parent), FPages(std::move(Pages)) {
    setObjectName(QStringLiteral("frmOrliSupport"));
    CaptionBar()->SetButtons(TCaptionBar::cbMinimize | TCaptionBar::cbClose);
    FBrowser = new TWebBrowserWithUI(ClientArea());
    FBrowser->setObjectName(QStringLiteral("wbSupport"));
    FBrowser->SetUISettings({true, false, false, false});
    FBrowser->BeforeNavigate = [this](const QUrl& Address) { return BeforeNavigate(Address); };
    auto* layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBrowser);
    ClientArea()->setMinimumSize(DefaultClientWidth, DefaultClientHeight);
    resize(sizeHint());

    connect(FBrowser, &TWebBrowserWithUI::pseudoAddress, this, &TFrmOrliSupport::PseudoAddress);
    // OpenOutside passes on only http, https and mailto addresses; any other new-window request is
    // dropped.
    connect(FBrowser, &TWebBrowserWithUI::newWindowRequested, this,
            [](const QUrl& Address) { OpenOutside(Address); });
    // A completed navigation ends the interest in an upload's answer.
    connect(FBrowser, &QWebEngineView::loadFinished, this, [this] { FUploadFileName.clear(); });

    PickFile = [this](const QString& Title, const QString& Patterns) {
        return PickWithDialog(this, Title, Patterns);
    };
    // The default exec grabs the primary screen; only an accepted drag yields PNG bytes.
    CaptureRegion = []() -> std::optional<QByteArray> {
        TFrmCatch capture;
        if (capture.exec() != QDialog::Accepted)
            return std::nullopt;
        return capture.NewPng();
    };
    ShowError = [this](const QString& Text) { ShowMessageDlg(mtError, Text, mbOK, this); };

    localize();
    // The handle is kept so that the destructor can remove the handler, and a later language
    // change never calls localize on a destroyed window.
    FLanguageHandler = AddLanguageChangedHandler([this] { localize(); });
    GetMessage();
}

TFrmOrliSupport::~TFrmOrliSupport() {
    RemoveLanguageChangedHandler(FLanguageHandler);
}

void TFrmOrliSupport::localize() {
    const QString caption = GetLangText(kTranslation, QStringLiteral("frmOrliSupport.Caption"),
                                        QStringLiteral("Support Center"));
    setWindowTitle(caption);
    CaptionBar()->SetTitle(caption);
    CopyFaceTo(this, LanguageFont());
}

bool TFrmOrliSupport::GetMessage() {
    const std::string address = FPages.UnreadAddress();
    // No address means no fetch, and a fetch still running is not started twice; either way the
    // result is true.
    if (address.empty() || FUnreadRun)
        return true;
    FUnreadRun = new TFetchRun(address, 20s, 256 * 1024, this);
    connect(
        FUnreadRun, &TFetchRun::Finished, this,
        [this] {
            const TFetchResult& result = FUnreadRun->Result();
            // A failed fetch keeps the previous ids and emits nothing, so the badge stays as it
            // was.
            if (result.Ok) {
                FMsgIds = ParseUnreadReplies(result.Text);
                emit unreadCountChanged(GetMessageCount());
            }
            FUnreadRun->deleteLater();
            FUnreadRun = nullptr;
        },
        Qt::QueuedConnection);
    FUnreadRun->Start();
    return true;
}

void TFrmOrliSupport::ShowForm() {
    // The order matters: the first showEvent builds the start page from FMsgIds, so the unread ids
    // reach that page before they are cleared here.
    show();
    FMsgIds.clear();
    emit unreadCountChanged(0);
    raise();
    activateWindow();
}

void TFrmOrliSupport::showEvent(QShowEvent* Event) {
    TSkinWindow::showEvent(Event);
    // Centring and the start page happen on the first showing only; later showings keep the
    // position and the page the user left.
    if (Finit)
        return;
    if (const QWidget* owner = parentWidget(); owner && owner->window()->isVisible()) {
        // An owner window at 0,0 of 1000x800 has its centre at 499,399, so a 600x400 window moves
        // to 200,200.
        QRect target(QPoint(), size());
        target.moveCenter(owner->window()->geometry().center());
        move(target.topLeft());
    }
    const std::string start = FPages.StartPage(FMsgIds);
    if (!start.empty())
        FBrowser->setUrl(QUrl(QString::fromStdString(start)));
    Finit = true;
}

bool TFrmOrliSupport::BeforeNavigate(const QUrl& Address) {
    const TSupportPages::TDecision decision =
        FPages.Decide(Address.toString(QUrl::FullyEncoded).toStdString());
    if (decision.Action == TSupportPages::TAction::naProceed)
        return true;
    if (decision.Action == TSupportPages::TAction::naRedirect) {
        // Not from inside the engine's own decision: queued.
        QTimer::singleShot(0, this, [this, target = QString::fromStdString(decision.Redirect)] {
            FBrowser->setUrl(QUrl(target));
        });
        // false cancels this navigation; the queued setUrl then loads the redirect target.
        return false;
    }
    // Any other decision is handled as a pseudo-address and the navigation is cancelled.
    PseudoAddress(Address.toString());
    return false;
}

void TFrmOrliSupport::PseudoAddress(const QString& Address) {
    const TSupportPages::TDecision decision = FPages.Decide(Address.toStdString());
    // A dialog opened inside the page's own call would run a nested loop there: queued.
    switch (decision.Action) {
    case TSupportPages::TAction::naScreenshot:
        QTimer::singleShot(0, this, &TFrmOrliSupport::TakeScreenshot);
        break;
    case TSupportPages::TAction::naAddImage:
        QTimer::singleShot(0, this, [this] {
            PickAndUpload(GetLangText(kTranslation, QStringLiteral("frmOrliSupport.ImageFiles"),
                                      QStringLiteral("Images")),
                          QStringLiteral("*.png *.jpg *.jpeg *.gif"));
        });
        break;
    case TSupportPages::TAction::naAddFile:
        QTimer::singleShot(0, this, [this] {
            PickAndUpload(GetLangText(kTranslation, QStringLiteral("frmOrliSupport.ArchiveFiles"),
                                      QStringLiteral("Archives")),
                          QStringLiteral("*.zip *.rar *.7z"));
        });
        break;
    default:
        break;
    }
}

void TFrmOrliSupport::PickAndUpload(const QString& Title, const QString& Patterns) {
    // No picker set, or a cancelled choice, gives an empty name and no upload.
    const QString file = PickFile ? PickFile(Title, Patterns) : QString();
    if (!file.isEmpty())
        Upload(file);
}

void TFrmOrliSupport::TakeScreenshot() {
    hide();
    // Give the screen time to lose this window before it is captured.
    QEventLoop wait;
    QTimer::singleShot(250, &wait, &QEventLoop::quit);
    // The local loop keeps handling events, repaints included, for the 250 ms before the capture
    // starts.
    wait.exec();
    const std::optional<QByteArray> png = CaptureRegion ? CaptureRegion() : std::nullopt;
    show();
    if (!png)
        return;
    QByteArray name =
        QDir(QDir::tempPath()).filePath(QStringLiteral("orlXXXXXX.png")).toLocal8Bit();
    // mkstemps replaces the six X's in name itself, leaving the 4-character ".png" suffix, so name
    // then holds the path of the created file.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return;
    // A failed write skips the upload, but the file is still removed below.
    const bool written = platform::WriteAll(
        fd, std::string_view(png->constData(), static_cast<std::size_t>(png->size())));
    ::close(fd);
    if (written)
        Upload(QString::fromLocal8Bit(name));
    // The upload holds the file open; its name is not needed any longer.
    ::unlink(name.constData());
}

void TFrmOrliSupport::Upload(const QString& File) {
    // Refused while the page still waits for an answer or while a run exists; a page load clears
    // the name, but the run lasts until UploadEnded.
    if (!FUploadFileName.isEmpty() || FUploadRun)
        return;
    TUploadFile file(File.toStdString());
    if (file.Size() > TSupportPages::MaxUploadBytes) {
        if (ShowError)
            ShowError(GetLangText(QStringLiteral("Message"), QStringLiteral("FileTooLarge"),
                                  QStringLiteral("The file can't be larger than 5M")));
        return;
    }
    FUploadFileName = File;
    FUploadRun = new TUploadRun(FPages.UploadAddress(), std::move(file), this);
    connect(FUploadRun, &TUploadRun::Began, this, &TFrmOrliSupport::UploadBegan);
    // Queued, so UploadEnded runs from the event loop after the run has finished emitting, not
    // inside the run's own call.
    connect(FUploadRun, &TUploadRun::Ended, this, &TFrmOrliSupport::UploadEnded,
            Qt::QueuedConnection);
    FUploadRun->Start();
}

void TFrmOrliSupport::UploadBegan() {
    // Nothing is said to the page once a page load has cleared the name or the run is gone.
    if (FUploadFileName.isEmpty() || !FUploadRun)
        return;
    FBrowser->RunPageScript(QString::fromStdString(
        PageCall("uploadBegain", FUploadRun->File().Name(), FUploadRun->File().Extension())));
}

void TFrmOrliSupport::UploadEnded() {
    if (!FUploadRun)
        return;
    FUploadResult = QString::fromUtf8(FUploadRun->GetResult());
    // An empty answer is replaced by the fixed failure answer, so the page always gets a value.
    if (FUploadResult.isEmpty())
        FUploadResult = QString::fromLatin1(TSupportPages::UploadFailureAnswer);
    // The name is copied before the run is released; with the pointer cleared, a new upload may
    // start.
    const std::string name = FUploadRun->File().Name();
    FUploadRun->deleteLater();
    FUploadRun = nullptr;
    // A cleared name means a page load finished during the upload, so the answer stays in
    // FUploadResult and no page is called.
    if (!FUploadFileName.isEmpty()) {
        FBrowser->RunPageScript(QString::fromStdString(
            PageCall("uploadCallback", name, FormValueEncode(FUploadResult.toStdString()))));
        FUploadFileName.clear();
    }
    // Emitted in both cases, so observers learn of the end even when no page was told.
    emit uploadEnded();
}
