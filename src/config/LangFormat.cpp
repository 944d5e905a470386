// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LangFormat.h"

#include "config/LangText.h"

// Scans Pattern once: "%%" gives "%", each "%d" takes the next of Values, and everything else is
// copied, including "%d" once Values run out. "%d of %d (%d%%)" with {3, 5} gives "3 of 5 (%d%)".
QString FormatLangText(const QString& Pattern, std::initializer_list<std::int64_t> Values) {
    QString out;
    out.reserve(Pattern.size() + 16);
    auto next = Values.begin();
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        const QChar c = Pattern.at(i);
        const QChar following = i + 1 < Pattern.size() ? Pattern.at(i + 1) : QChar();
        if (c == u'%' && following == u'%') {
            out += u'%';
            ++i;
        } else if (c == u'%' && following == u'd' && next != Values.end()) {
            out += QString::number(*next++);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Works like FormatLangText, with "%s" and Texts. Inserted texts are not scanned again, so a "%s"
// inside one stays as it is.
QString FillLangText(const QString& Pattern, std::initializer_list<QString> Texts) {
    QString out;
    out.reserve(Pattern.size() + 32);
    auto next = Texts.begin();
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        const QChar c = Pattern.at(i);
        const QChar following = i + 1 < Pattern.size() ? Pattern.at(i + 1) : QChar();
        if (c == u'%' && following == u'%') {
            out += u'%';
            ++i;
        } else if (c == u'%' && following == u's' && next != Texts.end()) {
            out += *next++;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// RuleOf keys on the primary language alone, so all territories of a language share its rule,
// except where a case tests the full identifier.
constexpr int kPrimaryMask = 0x3FF;

enum class TPluralRule { prOneOther, prZeroOneOther, prSlavic, prPolish, prOther };

TPluralRule RuleOf(int LanguageId) {
    switch (LanguageId & kPrimaryMask) {
    case 0x0C: // French: 0 and 1 take the singular
        return TPluralRule::prZeroOneOther;
    case 0x16: // Portuguese: Brazil as French, Portugal as English
        return LanguageId == 0x0816 ? TPluralRule::prOneOther : TPluralRule::prZeroOneOther;
    case 0x19: // Russian
    case 0x22: // Ukrainian
    case 0x23: // Belarusian
        return TPluralRule::prSlavic;
    case 0x15: // Polish
        return TPluralRule::prPolish;
    case 0x04: // Chinese
    case 0x11: // Japanese
    case 0x12: // Korean
    case 0x1E: // Thai
    case 0x2A: // Vietnamese
        return TPluralRule::prOther;
    default:
        return TPluralRule::prOneOther;
    }
}

} // namespace

TPluralForm PluralFormOf(int LanguageId, std::int64_t N) {
    // The magnitude of the smallest 64-bit number does not fit a signed one.
    const std::uint64_t n =
        N < 0 ? 0 - static_cast<std::uint64_t>(N) : static_cast<std::uint64_t>(N);
    // fewEnding means a last digit of 2 to 4 outside 12 to 14. Under prSlavic, 21 is pfOne, 22 is
    // pfFew, and 12 and 111 are pfMany. Under prPolish only 1 is pfOne, so 21 is pfMany. A
    // negative count takes the form of its magnitude.
    const std::uint64_t last = n % 10;
    const std::uint64_t lastTwo = n % 100;
    const bool fewEnding = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
    switch (RuleOf(LanguageId)) {
    case TPluralRule::prOneOther:
        return n == 1 ? TPluralForm::pfOne : TPluralForm::pfOther;
    case TPluralRule::prZeroOneOther:
        return n <= 1 ? TPluralForm::pfOne : TPluralForm::pfOther;
    case TPluralRule::prSlavic:
        if (last == 1 && lastTwo != 11)
            return TPluralForm::pfOne;
        return fewEnding ? TPluralForm::pfFew : TPluralForm::pfMany;
    case TPluralRule::prPolish:
        if (n == 1)
            return TPluralForm::pfOne;
        return fewEnding ? TPluralForm::pfFew : TPluralForm::pfMany;
    case TPluralRule::prOther:
        break;
    }
    return TPluralForm::pfOther;
}

// Lists the forms PluralFormOf can return under the same rule, in the order one, few, many or one,
// other.
std::vector<TPluralForm> PluralFormsOf(int LanguageId) {
    switch (RuleOf(LanguageId)) {
    case TPluralRule::prSlavic:
    case TPluralRule::prPolish:
        return {TPluralForm::pfOne, TPluralForm::pfFew, TPluralForm::pfMany};
    case TPluralRule::prOther:
        return {TPluralForm::pfOther};
    default:
        return {TPluralForm::pfOne, TPluralForm::pfOther};
    }
}

// Gives the suffix of the text key. Any other form, pfOther included, gives "other".
const char* PluralSuffix(TPluralForm Form) {
    switch (Form) {
    case TPluralForm::pfOne:
        return "one";
    case TPluralForm::pfFew:
        return "few";
    case TPluralForm::pfMany:
        return "many";
    case TPluralForm::pfOther:
        break;
    }
    return "other";
}

// Only the first "|"-separated field is read, as hexadecimal. An unreadable, zero or negative id
// falls back to 0x0409, the id PluralLangText retries with.
int FirstLanguageId(const QString& LangCode) {
    bool ok = false;
    const int id = LangCode.section(u'|', 0, 0).trimmed().toInt(&ok, 16);
    return ok && id > 0 ? id : 0x0409;
}

QString LanguageLocaleName(const QString& LangCode) {
    bool ok = false;
    // Unlike FirstLanguageId, this does not require a positive id. An unreadable code and any
    // unlisted primary language both give "en".
    const int id = LangCode.section(u'|', 0, 0).trimmed().toInt(&ok, 16);
    if (!ok)
        return QStringLiteral("en");
    // A language identifier is a primary language (low 10 bits) and a territory.
    switch (id & 0x3ff) {
    case 0x04:
        // Only 0x0804 and 0x1004 map to zh_CN; every other Chinese territory maps to zh_TW.
        return id == 0x0804 || id == 0x1004 ? QStringLiteral("zh_CN") : QStringLiteral("zh_TW");
    case 0x07:
        return QStringLiteral("de");
    case 0x0a:
        return QStringLiteral("es");
    case 0x0c:
        return QStringLiteral("fr");
    case 0x11:
        return QStringLiteral("ja");
    case 0x16:
        return id == 0x0416 ? QStringLiteral("pt_BR") : QStringLiteral("pt_PT");
    case 0x19:
        return QStringLiteral("ru");
    default:
        return QStringLiteral("en");
    }
}

// Tries Key.<form> for the language named in the Translation section, then Key.other, then the
// form chosen by 0x0409's rule, and fills "%d" with N. For N = 3 under prSlavic that is Key.few,
// Key.other, then Key.other again. For N = 1 it is Key.one, Key.other, then Key.one. When all
// three are empty, the result is empty.
QString PluralLangText(const QString& Section, const QString& Key, std::int64_t N) {
    const QString prefix = Key + u'.';
    const int language =
        FirstLanguageId(GetLangText(QStringLiteral("Translation"), QStringLiteral("LangCode")));
    QString text =
        GetLangText(Section, prefix + QLatin1String(PluralSuffix(PluralFormOf(language, N))));
    if (text.isEmpty())
        text = GetLangText(Section, prefix + QStringLiteral("other"));
    if (text.isEmpty())
        text = GetLangText(Section, prefix + QLatin1String(PluralSuffix(PluralFormOf(0x0409, N))));
    return FormatLangText(text, {N});
}
