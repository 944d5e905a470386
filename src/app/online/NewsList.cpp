// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/online/NewsList.h"

#include "app/online/AnswerJson.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>

namespace {

bool ReadNumber(const std::string& Text, std::size_t& Pos, std::size_t MaxDigits, int& Out) {
    const std::size_t start = Pos;
    // At most MaxDigits digits are taken: with 4, "20245-1-1" reads 2024, and the caller then
    // fails on '5' where '-' is due.
    while (Pos < Text.size() && Pos - start < MaxDigits &&
           std::isdigit(static_cast<unsigned char>(Text[Pos])))
        ++Pos;
    if (Pos == start)
        return false;
    // Callers pass 4 or 2 digits, so the value always fits in an int.
    std::from_chars(Text.data() + start, Text.data() + Pos, Out);
    return true;
}

std::string Lower(std::string Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return Text;
}

bool LanguageMatches(const std::string& Lang, const std::string& LangCodes) {
    // A message with no language is kept whatever the codes are.
    if (Lang.empty())
        return true;
    const std::string wanted = Lower(Lang);
    std::size_t start = 0;
    // Codes are split at '|' and compared without case: "de|EN" matches "en". The loop also visits
    // an empty last piece, which never equals a non-empty Lang.
    while (start <= LangCodes.size()) {
        std::size_t end = LangCodes.find('|', start);
        if (end == std::string::npos)
            end = LangCodes.size();
        if (Lower(LangCodes.substr(start, end - start)) == wanted)
            return true;
        start = end + 1;
    }
    return false;
}

struct TBadMember {};

// Missing members read as 0 or empty, text of another type as missing; a number that is
// not a whole number in range ends the reading (never cast: 1e308 has no int).
int IntMember(const nlohmann::json& Item, const char* Key) {
    const auto found = Item.find(Key);
    if (found == Item.end() || found->is_null())
        return 0;
    const std::optional<int> number = answerjson::AsInt(*found);
    // A float such as 3.0 is refused too, which ends the reading of the list.
    if (!number || found->is_number_float())
        throw TBadMember();
    return *number;
}

std::string TextMember(const nlohmann::json& Item, const char* Key) {
    return answerjson::StringMember(Item, Key).value_or(std::string());
}

} // namespace

std::string NewsRequestUrl(const std::string& Base, int Pid) {
    // An empty Base gives an empty address, which TGetNews treats as the service being off.
    if (Base.empty())
        return {};
    return Base + "/messages/index.php?to=checknews&pid=" + std::to_string(Pid);
}

std::optional<double> ParseNewsDate(const std::string& Text) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0;
    // Accepts year-month-day with up to 4, 2 and 2 digits and nothing after; short parts such as
    // "7-3-5" pass here, and date.ok() judges the values.
    if (!ReadNumber(Text, pos, 4, year) || pos >= Text.size() || Text[pos++] != '-' ||
        !ReadNumber(Text, pos, 2, month) || pos >= Text.size() || Text[pos++] != '-' ||
        !ReadNumber(Text, pos, 2, day) || pos != Text.size())
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                              std::chrono::day{unsigned(day)}};
    // Rejects days that do not exist, such as month 2 day 30.
    if (!date.ok())
        return std::nullopt;
    constexpr sys_days epoch = sys_days{std::chrono::year{1899} / 12 / 30};
    // The result counts days from the epoch: the epoch day gives 0, the next 1, and earlier days
    // give negative numbers.
    return static_cast<double>((sys_days{date} - epoch).count());
}

bool MsgIdsContain(const std::string& MsgIds, int Id) {
    const std::string wanted = std::to_string(Id);
    std::size_t start = 0;
    while (start <= MsgIds.size()) {
        std::size_t end = MsgIds.find(',', start);
        if (end == std::string::npos)
            end = MsgIds.size();
        // Empty pieces from a leading or doubled comma are skipped; a piece must equal the id's
        // digits exactly, so 12 does not match in "112,3".
        if (end > start && MsgIds.compare(start, end - start, wanted) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string MsgIdsAfterReading(const std::string& MsgIds, int Id) {
    std::string list = MsgIds + "," + std::to_string(Id);
    // Example: ",3,7" and 9 give ",3,7,9"; at the limit ",3" is cut, leaving ",7,9".
    if (list.size() >= MsgIdsLimit) {
        // The oldest entry is the first comma and the id behind it.
        const std::size_t next = list.find(',', 1);
        list.erase(0, next);
    }
    return list;
}

std::vector<TNewsInfo> ParseNews(const std::string& Answer, const std::string& MsgIds,
                                 const std::string& LangCodes, double Now) {
    std::vector<TNewsInfo> kept;
    if (Answer.empty())
        return kept;
    try {
        const std::optional<nlohmann::json> parsed = answerjson::Parse(Answer);
        if (!parsed)
            return kept;
        const nlohmann::json& root = *parsed;
        const std::string serverTime = TextMember(root, "servertime");
        if (serverTime.empty())
            return kept;
        // An answer with no servertime keeps nothing; an unreadable one falls back to Now.
        const double serverDate = ParseNewsDate(serverTime).value_or(Now);
        const auto news = root.find("news");
        if (news == root.end() || !news->is_array())
            return kept;
        for (const nlohmann::json& item : *news) {
            TNewsInfo info;
            // A missing id reads as 0 and is skipped only when "0" is in MsgIds.
            info.id = IntMember(item, "id");
            if (MsgIdsContain(MsgIds, info.id))
                continue;
            const std::optional<double> expired = ParseNewsDate(TextMember(item, "expired"));
            // A message expiring on the server's own day is still kept; one without a readable
            // date is dropped.
            if (!expired || *expired < serverDate)
                continue;
            info.expired = *expired;
            info.langcode = TextMember(item, "lang");
            if (!LanguageMatches(info.langcode, LangCodes))
                continue;
            info.mtype = IntMember(item, "type");
            // Type 0, which a missing type also reads as, is never kept.
            if (info.mtype == 0)
                continue;
            info.title = TextMember(item, "title");
            info.url = TextMember(item, "url");
            info.width = IntMember(item, "FormWidth");
            info.height = IntMember(item, "FormHeight");
            info.color = IntMember(item, "color");
            kept.push_back(std::move(info));
        }
    } catch (const nlohmann::json::exception&) {
        // What was kept before the fault stays.
    } catch (const TBadMember&) {
        // So here.
    }
    return kept;
}
