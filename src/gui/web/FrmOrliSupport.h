// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/online/SupportPages.h"
#include "gui/toolkit/SkinWindow.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TFetchRun;
class TUploadRun;
class TWebBrowserWithUI;

/// The support centre: the feedback web application in an embedded browser, with what a
/// page cannot do by itself: the installation's identification on the pages that need it,
/// screenshots of a screen region, files picked by the user and uploaded, and the page told
/// about each upload through its functions uploadBegain and uploadCallback. Created hidden
/// at start-up; it asks the feedback service at once how many replies are unread. Lives
/// until the program ends. GUI thread.
class TFrmOrliSupport final : public TSkinWindow {
    Q_OBJECT
public:
    static constexpr int DefaultClientWidth = 679;
    static constexpr int DefaultClientHeight = 450;

    /// Pages says where everything is; the unread count is fetched from its service at once.
    explicit TFrmOrliSupport(TSupportPages Pages, QWidget* Parent = nullptr);
    ~TFrmOrliSupport() override;

    /// Starts the unread-reply fetch; true.
    bool GetMessage();
    int GetMessageCount() const { return static_cast<int>(FMsgIds.size()); }
    /// Shows the window (the first showing loads the start page), forgets the unread ids and
    /// brings the window to the front.
    void ShowForm();
    /// Uploads File unless an upload is under way; a file above the limit is refused with
    /// an error box.
    void Upload(const QString& File);

    TWebBrowserWithUI* Browser() const { return FBrowser; }
    const QString& UploadFileName() const { return FUploadFileName; }

    /// The user's choice of a file for the filter's patterns ("*.png *.jpg"); empty when
    /// cancelled. A file dialog unless a test puts its own choice here.
    std::function<QString(const QString& Title, const QString& Patterns)> PickFile;
    /// A screen region as PNG; nullopt when cancelled. The capture window unless replaced.
    std::function<std::optional<QByteArray>()> CaptureRegion;
    /// Shows an error text; the message box unless replaced.
    std::function<void(const QString& Text)> ShowError;

signals:
    /// The number of unread replies changed (the feedback button's badge).
    void unreadCountChanged(int Count);
    /// An upload has ended and the page has been told (or there was nothing to tell).
    void uploadEnded();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    bool BeforeNavigate(const QUrl& Address);
    void PseudoAddress(const QString& Address);
    void TakeScreenshot();
    void PickAndUpload(const QString& Title, const QString& Patterns);
    void UploadBegan();
    void UploadEnded();
    void localize();

    TSupportPages FPages;
    TWebBrowserWithUI* FBrowser;
    std::vector<int> FMsgIds;
    QString FUploadFileName;
    QString FUploadResult;
    bool Finit = false;
    TFetchRun* FUnreadRun = nullptr;
    TUploadRun* FUploadRun = nullptr;
    int FLanguageHandler = 0;
};
