// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/online/NewsList.h"
#include "gui/web/FrmOrliSupport.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class TCaptionButton;
class TGetNews;

/// The news and the support centre behind the main window's message and feedback buttons.
/// A service whose address is empty stays off: no request, no button, no badge. Started once
/// by the start-up timer (never in the regional edition); a child of the main window.
class TOnlineServices final : public QObject {
    Q_OBJECT
public:
    /// Msg and Feedback are the window's caption buttons the services show and badge; either
    /// may be null (that service then stays off).
    TOnlineServices(QWidget* Window, TCaptionButton* Msg, TCaptionButton* Feedback);
    ~TOnlineServices() override;

    /// The news fetch and the hidden support centre, for the services that are configured.
    void Start();

    TGetNews* News() const { return FNews; }
    TFrmOrliSupport* Support() const { return FSupport; }

    /// The message button: the first waiting message, or the notice that there is none.
    void btnmsgClick();
    void btnfeedbackClick();

    /// Shows one message and returns when it was closed: the newsletter window unless a test
    /// puts its own here.
    std::function<void(const TNewsInfo& Message)> ShowNewsletter;
    /// Shows the "no unread message" notice: a message box unless replaced.
    std::function<void(const QString& Text)> ShowNotice;

private:
    void NewsFinished(int Count);

    QWidget* FWindow;
    TCaptionButton* btnmsg = nullptr;
    TCaptionButton* btnfeedback = nullptr;
    TGetNews* FNews = nullptr;
    QPointer<TFrmOrliSupport> FSupport;
};

/// Starts the online services of Window once (later calls do nothing) and returns them.
TOnlineServices* StartOnlineServices(QWidget* Window, TCaptionButton* Msg,
                                     TCaptionButton* Feedback);
