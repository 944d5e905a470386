// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/TextFormat.h"

#include "config/LangFormat.h"
#include "config/LangText.h"

#include <QDate>
#include <charconv>
#include <cmath>

namespace {

// One step of the size ladder: a size below Limit is divided by Divisor and shown with Word, and
// the steps are tried in ascending Limit.
struct TSizeUnit {
    std::int64_t Limit; ///< sizes below this use the unit
    long double Divisor;
    const char* Word;
};

constexpr std::int64_t kKB = 1024;
// Each Limit is 1024 times its Divisor, so the chosen unit gives a quotient below 1024 before
// rounding; 1048575 bytes gives 1023.999 and TwoDecimals rounds that to 1,024.00 KB.
constexpr TSizeUnit kUnits[] = {
    {kKB * kKB, 1024.0L, "KB"},
    {kKB * kKB * kKB, 1048576.0L, "MB"},
    {kKB * kKB * kKB * kKB, 1073741824.0L, "GB"},
};

// Digits with a separator between groups of three.
std::string GroupThousands(std::uint64_t value, const std::string& separator) {
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that starts a group of three counted from the right:
        // for 1234567 (seven digits) that is before indexes 1 and 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

// "#,##0.00": two decimals, rounded half away from zero.
std::string TwoDecimals(long double value, const platform::TNumberSeparators& separators) {
    // Rounding once to whole cents keeps the carry right: 1.999 becomes 200 cents and shows as
    // 2.00. Callers pass only sizes of 1024 or more, so the value is positive.
    const auto cents = static_cast<std::uint64_t>(std::llroundl(value * 100.0L));
    const std::uint64_t fraction = cents % 100;
    return GroupThousands(cents / 100, separators.Thousands) + separators.Decimal +
           static_cast<char>('0' + fraction / 10) + static_cast<char>('0' + fraction % 10);
}

constexpr double kMaxDays = 2958466.0; // beyond 9999-12-31 on either side

} // namespace

std::string FormatFileSize(std::int64_t Size, const platform::TNumberSeparators& Separators) {
    // Sizes under 1024, every negative size included, show as a whole byte count; only a magnitude
    // of exactly 1 takes the singular.
    if (Size < 1024) {
        // The magnitude of the smallest 64-bit number does not fit a signed one.
        const std::uint64_t magnitude =
            Size < 0 ? 0 - static_cast<std::uint64_t>(Size) : static_cast<std::uint64_t>(Size);
        return (Size < 0 ? "-" : "") + GroupThousands(magnitude, Separators.Thousands) +
               (magnitude == 1 ? " Byte" : " Bytes");
    }
    // The first unit whose Limit exceeds the size wins; sizes of 1024 GB and above fall through to
    // terabytes.
    for (const TSizeUnit& unit : kUnits)
        if (Size < unit.Limit)
            return TwoDecimals(static_cast<long double>(Size) / unit.Divisor, Separators) + " " +
                   unit.Word;
    // Terabytes have no upper limit: 9223372036854775807 bytes shows as 8,388,608.00 TB.
    return TwoDecimals(static_cast<long double>(Size) / 1099511627776.0L, Separators) + " TB";
}

std::string FormatFileSize(std::int64_t Size) {
    return FormatFileSize(Size, platform::NumberSeparators());
}

std::string LocalizedFileSize(std::int64_t Size, const platform::TNumberSeparators& Separators) {
    std::string text = FormatFileSize(Size, Separators);
    // FormatFileSize ends every result with a blank and its unit word, so the last blank finds the
    // unit even when the thousands separator is itself a blank.
    const std::size_t blank = text.rfind(' ');
    if (blank == std::string::npos)
        return text;
    const std::string unit = text.substr(blank + 1);
    if (unit == "Byte" || unit == "Bytes") {
        // A counted text of the language, "%d octets", with the number as formatted.
        const int language =
            FirstLanguageId(GetLangText(QStringLiteral("Translation"), QStringLiteral("LangCode")));
        const std::uint64_t magnitude =
            Size < 0 ? 0 - static_cast<std::uint64_t>(Size) : static_cast<std::uint64_t>(Size);
        // The form goes by the LangCode's first language and the size's magnitude, so -1 byte
        // takes the same form as 1 byte.
        const TPluralForm form = PluralFormOf(language, static_cast<std::int64_t>(magnitude));
        std::string counted =
            GetLangText("Message", (std::string("ByteCount.") + PluralSuffix(form)).c_str(), "");
        // A language file without the form's key falls back to ByteCount.other; without that as
        // well, or without a %d, the unlocalized text is returned.
        if (counted.empty())
            counted = GetLangText("Message", "ByteCount.other", "");
        const std::size_t place = counted.find("%d");
        if (place == std::string::npos)
            return text;
        // The %d takes the number exactly as formatted, sign and separators included: "%d octets"
        // with 1,023 bytes gives "1,023 octets".
        return counted.replace(place, 2, text.substr(0, blank));
    }
    std::string word;
    // Only these three words are looked up; TB and any word missing from the file keep the
    // formatter's text.
    if (unit == "KB" || unit == "MB" || unit == "GB")
        word = GetLangText("Message", unit.c_str(), "");
    return word.empty() ? text : text.substr(0, blank + 1) + word;
}

std::string LocalizedFileSize(std::int64_t Size) {
    return LocalizedFileSize(Size, platform::NumberSeparators());
}

std::string DateTimeText(double DateTime, const std::string& LocaleName) {
    // Non-finite values and those at or beyond kMaxDays days from 1899-12-30 give an empty text
    // before any date arithmetic.
    if (!std::isfinite(DateTime) || std::fabs(DateTime) >= kMaxDays)
        return {};
    // As Windows programs read a date-time: the whole part counts the days, the fraction's
    // magnitude is the time of day, also before 1899-12-30.
    const double days = std::trunc(DateTime);
    // Rounding to milliseconds can reach a full day: a fraction of 0.9999999999 gives 86400000 ms,
    // which is carried into the next day below.
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(DateTime - days) * 86400000.0));
    // For -1.25 the date is 1899-12-29 and the time 06:00, since only the fraction's magnitude
    // counts.
    QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    if (ms >= 86400000) {
        date = date.addDays(1);
        ms -= 86400000;
    }
    // kMaxDays bounds only the day count; this drops any date still outside years 1 to 9999, such
    // as one pushed into year 10000 by the midnight carry.
    if (date.year() < 1 || date.year() > 9999)
        return {};
    // Milliseconds are truncated to whole seconds, so half a second past midnight still shows the
    // date alone.
    const int seconds = static_cast<int>(ms / 1000);
    const std::string dateText =
        platform::ShortDateText(date.year(), date.month(), date.day(), LocaleName);
    if (seconds == 0)
        return dateText;
    return dateText + " " +
           platform::LongTimeText(seconds / 3600, seconds / 60 % 60, seconds % 60, LocaleName);
}

std::string DateTimeText(double DateTime) {
    return DateTimeText(DateTime, std::string());
}

std::vector<std::string> SizeUnitTexts() {
    std::vector<std::string> texts;
    for (const char* key : {"Byte", "KB", "MB", "GB"})
        texts.push_back(GetLangText("Message", key, ""));
    return texts;
}

std::vector<std::string> CompareModeTexts() {
    std::vector<std::string> texts;
    for (const char* key : {"mdFileName", "mdHashPart", "mdHash", "mdZeroSize", "mdFolders",
                            "mdMissing", "mdPictures"})
        texts.push_back(GetLangText("Message", key, ""));
    return texts;
}

// Only the given separator is understood, as Windows programs did: a number written under
// another locale does not parse and the caller falls back.
bool ParseSeparatedNumber(const std::string& text, const std::string& separator, double& value) {
    // A dot is refused unless it is the separator, so "1.5" under a "," separator fails rather
    // than being read as one and a half.
    if (separator.empty() || (separator != "." && text.find('.') != std::string::npos))
        return false;
    std::string plain;
    // Each occurrence of the separator, which may be several characters long, becomes a dot for
    // from_chars; every other character passes through unchanged.
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, separator.size(), separator) == 0) {
            plain += '.';
            i += separator.size();
        } else {
            plain += text[i++];
        }
    }
    // from_chars accepts no leading plus, so one is skipped; a leading minus stays and is parsed.
    const char* begin = plain.data() + (!plain.empty() && plain[0] == '+' ? 1 : 0);
    const char* end = plain.data() + plain.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    // Success needs a non-empty number that spans the whole text: "12,5" with "," gives 12.5,
    // while "12,5x" and "inf" both fail.
    return begin != end && ec == std::errc() && ptr == end && std::isfinite(value);
}
