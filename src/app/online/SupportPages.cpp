// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/SupportPages.h"

#include "app/online/AnswerJson.h"
#include "app/online/PageScript.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace {

// The page name is appended after "to=", so the home page is Base + this path + "home".
constexpr const char* kApp = "/orlimen_feedback/index.php?to=";

bool StartsWith(const std::string& Text, const std::string& Prefix) {
    // An empty prefix never matches. With an empty pages base every page address is empty, and
    // without this rule Decide would redirect every navigation.
    return !Prefix.empty() && Text.compare(0, Prefix.size(), Prefix) == 0;
}

bool EqualNoCase(const std::string& A, const std::string& B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [](unsigned char a, unsigned char b) {
               // The characters go through unsigned char, so tolower never receives a negative
               // value for bytes above 0x7F.
               return std::tolower(a) == std::tolower(b);
           });
}

std::string Page(const std::string& Base, const char* To) {
    // An empty base gives an empty address, which StartsWith then never matches.
    return Base.empty() ? std::string() : Base + kApp + To;
}

} // namespace

TSupportPages::TSupportPages(std::string PagesBase, std::string ServiceBase, std::string Guid,
                             std::string Version, std::string OsVersion)
    : FPagesBase(std::move(PagesBase)), FServiceBase(std::move(ServiceBase)),
      FGuid(std::move(Guid)), FVersion(std::move(Version)), FOsVersion(std::move(OsVersion)) {}

std::string TSupportPages::HomeAddress() const {
    return Page(FPagesBase, "home");
}
std::string TSupportPages::QuestionAddress() const {
    return Page(FPagesBase, "question");
}
std::string TSupportPages::MyFeedbackAddress() const {
    return Page(FPagesBase, "my-feedback");
}
std::string TSupportPages::WriteQuestionAddress() const {
    return Page(FPagesBase, "write-question");
}
std::string TSupportPages::UnreadAddress() const {
    // The check is needed because Page alone would return empty while "&guid=" would still be
    // appended.
    if (FServiceBase.empty())
        return {};
    return Page(FServiceBase, "fetch-unread-message") + "&guid=" + FormValueEncode(FGuid);
}
std::string TSupportPages::UploadAddress() const {
    return Page(FServiceBase, "upload-file");
}

std::string TSupportPages::IdentificationSuffix() const {
    // With guid "a b" and version "1.0" this gives
    // "&guid=a%20b&product_id=17&version=1.0&system_info=...&vip=1".
    return "&guid=" + FormValueEncode(FGuid) + "&product_id=" + std::to_string(SupportProductId) +
           "&version=" + FormValueEncode(FVersion) + "&system_info=" + FormValueEncode(FOsVersion) +
           "&vip=1";
}

std::string TSupportPages::StartPage(const std::vector<int>& UnreadIds) const {
    if (FPagesBase.empty())
        return {};
    if (UnreadIds.empty())
        return HomeAddress();
    // Exactly one unread reply opens that question directly, for example "...to=question&id=42"
    // followed by the identification.
    if (UnreadIds.size() == 1)
        return QuestionAddress() + "&id=" + std::to_string(UnreadIds.front()) +
               IdentificationSuffix();
    return MyFeedbackAddress() + IdentificationSuffix();
}

TSupportPages::TDecision TSupportPages::Decide(const std::string& Address) const {
    TDecision decision;
    // An address that already holds "guid" is left alone, so a redirect is never redirected again.
    // Question pages match by prefix, so "&id=..." still counts; my-feedback must match in full,
    // in any case, and only when the pages base is set.
    if (Address.find("guid") == std::string::npos &&
        (StartsWith(Address, WriteQuestionAddress()) || StartsWith(Address, QuestionAddress()) ||
         (!FPagesBase.empty() && EqualNoCase(Address, MyFeedbackAddress())))) {
        decision.Action = TAction::naRedirect;
        decision.Redirect = Address + IdentificationSuffix();
    } else if (Address == ScreenshotAddress) {
        decision.Action = TAction::naScreenshot;
    } else if (Address == AddImageAddress) {
        decision.Action = TAction::naAddImage;
    } else if (Address == AddFileAddress) {
        decision.Action = TAction::naAddFile;
    }
    return decision;
}

std::vector<int> ParseUnreadReplies(const std::string& Answer) {
    std::vector<int> ids;
    const std::optional<nlohmann::json> root = answerjson::Parse(Answer, false);
    // An answer that is not an array, or one element without an integer "id", yields an empty
    // list, never a partial one.
    if (!root || !root->is_array())
        return {};
    for (const nlohmann::json& item : *root) {
        const std::optional<int> id = answerjson::IntMember(item, "id");
        if (!id)
            return {};
        ids.push_back(*id);
    }
    return ids;
}
