// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

/// The addresses of the support centre's web application and what the window does with
/// each navigation: the pages that need the installation's identification get it added,
/// and three pseudo-addresses ask for native actions. Plain text work, no window.
class TSupportPages final {
public:
    enum class TAction {
        naProceed,    ///< let the navigation go on
        naRedirect,   ///< cancel it and load Redirect instead
        naScreenshot, ///< cancel; capture a screen region and upload it
        naAddImage,   ///< cancel; let the user pick an image and upload it
        naAddFile,    ///< cancel; let the user pick an archive and upload it
    };
    struct TDecision {
        TAction Action = TAction::naProceed;
        std::string Redirect;
    };

    /// Product number sent with the identification.
    static constexpr int SupportProductId = 17;
    /// The largest file an upload sends: 5 MiB.
    static constexpr long long MaxUploadBytes = 5 * 1024 * 1024;
    /// The answer the page gets when an upload failed or came back empty.
    static constexpr const char* UploadFailureAnswer = R"({"err":"upload failure"})";
    static constexpr const char* ScreenshotAddress = "javascript:screenshot;";
    static constexpr const char* AddImageAddress = "javascript:add-image;";
    static constexpr const char* AddFileAddress = "javascript:add-file;";

    /// PagesBase serves the pages, ServiceBase the unread count and the uploads; either may
    /// be empty (that service is off).
    TSupportPages(std::string PagesBase, std::string ServiceBase, std::string Guid,
                  std::string Version, std::string OsVersion);

    std::string HomeAddress() const;
    std::string QuestionAddress() const;
    std::string MyFeedbackAddress() const;
    std::string WriteQuestionAddress() const;
    /// The unread-replies request with the identifier; empty when the service is off.
    std::string UnreadAddress() const;
    /// Where uploads go; empty when the service is off.
    std::string UploadAddress() const;
    /// "&guid=...&product_id=17&version=...&system_info=...&vip=1", values form-encoded.
    std::string IdentificationSuffix() const;

    /// The first page: home with no unread reply, that question with one, the user's list
    /// of questions with more.
    std::string StartPage(const std::vector<int>& UnreadIds) const;
    /// What to do with a navigation to Address.
    TDecision Decide(const std::string& Address) const;

private:
    std::string FPagesBase;
    std::string FServiceBase;
    std::string FGuid;
    std::string FVersion;
    std::string FOsVersion;
};

/// The ids of an unread-replies answer: a JSON array of objects with an integer "id", read
/// strictly. Anything else gives none.
std::vector<int> ParseUnreadReplies(const std::string& Answer);
