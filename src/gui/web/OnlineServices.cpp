// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/web/OnlineServices.h"

#include "app/online/GetNews.h"
#include "app/online/InstallStatus.h"
#include "app/online/SupportPages.h"
#include "config/AppConfig.h"
#include "config/LangText.h"
#include "gui/toolkit/CaptionButton.h"
#include "gui/toolkit/MessageDlg.h"
#include "gui/web/FrmOrliSupport.h"
#include "gui/web/frmupdate.h"
#include "platform/SystemHelpers.h"

#include <QWidget>

// The QObject parent ties the services' life to Window and lets StartOnlineServices find them as
// its direct child; both hooks default to the real newsletter window and message box.
TOnlineServices::TOnlineServices(QWidget* Window, TCaptionButton* Msg, TCaptionButton* Feedback)
    : QObject(Window), FWindow(Window), btnmsg(Msg), btnfeedback(Feedback) {
    ShowNewsletter = [this](const TNewsInfo& Message) {
        Tfrmupdate::ShowNewsletter(QString::fromStdString(Message.title),
                                   QString::fromStdString(Message.url), Message.id, Message.width,
                                   Message.height, Message.color, FWindow);
    };
    ShowNotice = [this](const QString& Text) {
        ShowMessageDlg(mtInformation, Text, mbOK, FWindow);
    };
}

// FSupport is a QPointer: if the window is already gone, data() is null and the delete does
// nothing.
TOnlineServices::~TOnlineServices() {
    // The support centre is a window of its own; it goes with the services.
    delete FSupport.data();
}

void TOnlineServices::Start() {
    // Each service needs both its button and a configured address; otherwise nothing is created
    // and the button stays hidden.
    if (btnmsg && !AppConfig.Services.News.empty()) {
        FNews = new TGetNews(AppConfig.Services.News, NewsProductId, AppConfig.MsgIds,
                             GetLangText("Translation", "LangCode", ""), this);
        connect(FNews, &TGetNews::Finished, this, &TOnlineServices::NewsFinished);
        connect(btnmsg, &TCaptionButton::clicked, this, &TOnlineServices::btnmsgClick);
        btnmsg->show();
    }
    if (btnfeedback && !AppConfig.Services.Support.empty()) {
        FSupport = new TFrmOrliSupport(
            TSupportPages(AppConfig.Services.Support, AppConfig.Services.Feedback,
                          AppConfig.SetupGUID, AppConfig.SetupVer, OsVersionText()),
            FWindow);
        // FWindow stays the parent, but the support centre becomes a separate top-level window.
        FSupport->setWindowFlag(Qt::Window);
        connect(FSupport, &TFrmOrliSupport::unreadCountChanged, btnfeedback,
                [this](int Count) { btnfeedback->SetBadgeCount(Count > 0 ? -1 : 0); });
        connect(btnfeedback, &TCaptionButton::clicked, this, &TOnlineServices::btnfeedbackClick);
        btnfeedback->show();
    }
}

void TOnlineServices::NewsFinished(int Count) {
    if (btnmsg)
        btnmsg->SetBadgeCount(Count > 0 ? -1 : 0);
}

void TOnlineServices::btnmsgClick() {
    // FNews is null once a message has been read or when the service is off; a fetch still running
    // or an empty list also gives the notice.
    if (!FNews || FNews->Busy() || FNews->Messages().empty()) {
        if (ShowNotice)
            ShowNotice(GetLangText(QStringLiteral("Message"), QStringLiteral("NoNews"),
                                   QStringLiteral("You have no unread message.")));
        return;
    }
    // A copy, because FNews and its list are deleted below.
    const TNewsInfo first = FNews->Messages().front();
    if (ShowNewsletter)
        ShowNewsletter(first);
    // The read message's id goes into the stored ids through MsgIdsAfterReading before the fetcher
    // is dropped.
    AppConfig.MsgIds = MsgIdsAfterReading(AppConfig.MsgIds, first.id);
    // The other waiting messages come back with the next run's fetch.
    delete FNews;
    FNews = nullptr;
    // btnmsg is non-null here, since FNews is only created when btnmsg exists.
    btnmsg->SetBadgeCount(0);
}

void TOnlineServices::btnfeedbackClick() {
    if (FSupport)
        FSupport->ShowForm();
}

TOnlineServices* StartOnlineServices(QWidget* Window, TCaptionButton* Msg,
                                     TCaptionButton* Feedback) {
    if (!Window)
        return nullptr;
    // The services are the window's direct child; a second start finds them by their type.
    if (auto* running = Window->findChild<TOnlineServices*>(QString(), Qt::FindDirectChildrenOnly))
        return running;
    auto* services = new TOnlineServices(Window, Msg, Feedback);
    services->Start();
    return services;
}
