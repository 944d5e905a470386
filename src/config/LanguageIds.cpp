// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LanguageIds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// One row of LocaleIds: a key in the form LanguageIdForLocale builds, and its language id.
struct TLocaleId {
    std::string_view Locale; // language[_TERRITORY][@modifier], or the language alone
    std::uint16_t Id;
};

// The language alone stands for its main identifier; territories and the script modifiers
// that glibc uses (@latin, @cyrillic) pick the variants.
constexpr std::array LocaleIds{
    TLocaleId{"af", 0x0436},          TLocaleId{"am", 0x045E},    TLocaleId{"ar", 0x0401},
    TLocaleId{"ar_SA", 0x0401},       TLocaleId{"ar_IQ", 0x0801}, TLocaleId{"ar_EG", 0x0C01},
    TLocaleId{"ar_LY", 0x1001},       TLocaleId{"ar_DZ", 0x1401}, TLocaleId{"ar_MA", 0x1801},
    TLocaleId{"ar_TN", 0x1C01},       TLocaleId{"ar_OM", 0x2001}, TLocaleId{"ar_YE", 0x2401},
    TLocaleId{"ar_SY", 0x2801},       TLocaleId{"ar_JO", 0x2C01}, TLocaleId{"ar_LB", 0x3001},
    TLocaleId{"ar_KW", 0x3401},       TLocaleId{"ar_AE", 0x3801}, TLocaleId{"ar_BH", 0x3C01},
    TLocaleId{"ar_QA", 0x4001},       TLocaleId{"as", 0x044D},    TLocaleId{"az", 0x042C},
    TLocaleId{"az@cyrillic", 0x082C}, TLocaleId{"be", 0x0423},    TLocaleId{"bg", 0x0402},
    TLocaleId{"bn", 0x0445},          TLocaleId{"bn_BD", 0x0845}, TLocaleId{"bo", 0x0451},
    TLocaleId{"br", 0x047E},          TLocaleId{"bs", 0x141A},    TLocaleId{"ca", 0x0403},
    TLocaleId{"cs", 0x0405},          TLocaleId{"cy", 0x0452},    TLocaleId{"da", 0x0406},
    TLocaleId{"de", 0x0407},          TLocaleId{"de_CH", 0x0807}, TLocaleId{"de_AT", 0x0C07},
    TLocaleId{"de_LU", 0x1007},       TLocaleId{"de_LI", 0x1407}, TLocaleId{"dv", 0x0465},
    TLocaleId{"el", 0x0408},          TLocaleId{"en", 0x0409},    TLocaleId{"en_GB", 0x0809},
    TLocaleId{"en_AU", 0x0C09},       TLocaleId{"en_CA", 0x1009}, TLocaleId{"en_NZ", 0x1409},
    TLocaleId{"en_IE", 0x1809},       TLocaleId{"en_ZA", 0x1C09}, TLocaleId{"en_JM", 0x2009},
    TLocaleId{"en_BZ", 0x2809},       TLocaleId{"en_TT", 0x2C09}, TLocaleId{"en_ZW", 0x3009},
    TLocaleId{"en_PH", 0x3409},       TLocaleId{"en_IN", 0x4009}, TLocaleId{"en_MY", 0x4409},
    TLocaleId{"en_SG", 0x4809},       TLocaleId{"es", 0x0C0A},    TLocaleId{"es_MX", 0x080A},
    TLocaleId{"es_GT", 0x100A},       TLocaleId{"es_CR", 0x140A}, TLocaleId{"es_PA", 0x180A},
    TLocaleId{"es_DO", 0x1C0A},       TLocaleId{"es_VE", 0x200A}, TLocaleId{"es_CO", 0x240A},
    TLocaleId{"es_PE", 0x280A},       TLocaleId{"es_AR", 0x2C0A}, TLocaleId{"es_EC", 0x300A},
    TLocaleId{"es_CL", 0x340A},       TLocaleId{"es_UY", 0x380A}, TLocaleId{"es_PY", 0x3C0A},
    TLocaleId{"es_BO", 0x400A},       TLocaleId{"es_SV", 0x440A}, TLocaleId{"es_HN", 0x480A},
    TLocaleId{"es_NI", 0x4C0A},       TLocaleId{"es_PR", 0x500A}, TLocaleId{"es_US", 0x540A},
    TLocaleId{"et", 0x0425},          TLocaleId{"eu", 0x042D},    TLocaleId{"fa", 0x0429},
    TLocaleId{"fi", 0x040B},          TLocaleId{"fil", 0x0464},   TLocaleId{"fo", 0x0438},
    TLocaleId{"fr", 0x040C},          TLocaleId{"fr_BE", 0x080C}, TLocaleId{"fr_CA", 0x0C0C},
    TLocaleId{"fr_CH", 0x100C},       TLocaleId{"fr_LU", 0x140C}, TLocaleId{"fr_MC", 0x180C},
    TLocaleId{"fy", 0x0462},          TLocaleId{"ga", 0x083C},    TLocaleId{"gd", 0x0491},
    TLocaleId{"gl", 0x0456},          TLocaleId{"gu", 0x0447},    TLocaleId{"ha", 0x0468},
    TLocaleId{"he", 0x040D},          TLocaleId{"hi", 0x0439},    TLocaleId{"hr", 0x041A},
    TLocaleId{"hr_BA", 0x101A},       TLocaleId{"hu", 0x040E},    TLocaleId{"hy", 0x042B},
    TLocaleId{"id", 0x0421},          TLocaleId{"ig", 0x0470},    TLocaleId{"is", 0x040F},
    TLocaleId{"it", 0x0410},          TLocaleId{"it_CH", 0x0810}, TLocaleId{"ja", 0x0411},
    TLocaleId{"ka", 0x0437},          TLocaleId{"kk", 0x043F},    TLocaleId{"kl", 0x046F},
    TLocaleId{"km", 0x0453},          TLocaleId{"kn", 0x044B},    TLocaleId{"ko", 0x0412},
    TLocaleId{"kok", 0x0457},         TLocaleId{"ky", 0x0440},    TLocaleId{"lb", 0x046E},
    TLocaleId{"lo", 0x0454},          TLocaleId{"lt", 0x0427},    TLocaleId{"lv", 0x0426},
    TLocaleId{"mk", 0x042F},          TLocaleId{"ml", 0x044C},    TLocaleId{"mn", 0x0450},
    TLocaleId{"mr", 0x044E},          TLocaleId{"ms", 0x043E},    TLocaleId{"ms_BN", 0x083E},
    TLocaleId{"mt", 0x043A},          TLocaleId{"nb", 0x0414},    TLocaleId{"ne", 0x0461},
    TLocaleId{"nl", 0x0413},          TLocaleId{"nl_BE", 0x0813}, TLocaleId{"nn", 0x0814},
    TLocaleId{"no", 0x0414},          TLocaleId{"nso", 0x046C},   TLocaleId{"or", 0x0448},
    TLocaleId{"pa", 0x0446},          TLocaleId{"pa_PK", 0x0846}, TLocaleId{"pl", 0x0415},
    TLocaleId{"ps", 0x0463},          TLocaleId{"pt", 0x0816},    TLocaleId{"pt_BR", 0x0416},
    TLocaleId{"rm", 0x0417},          TLocaleId{"ro", 0x0418},    TLocaleId{"ro_MD", 0x0818},
    TLocaleId{"ru", 0x0419},          TLocaleId{"ru_MD", 0x0819}, TLocaleId{"rw", 0x0487},
    TLocaleId{"sa", 0x044F},          TLocaleId{"se", 0x043B},    TLocaleId{"se_FI", 0x0C3B},
    TLocaleId{"se_SE", 0x083B},       TLocaleId{"si", 0x045B},    TLocaleId{"sk", 0x041B},
    TLocaleId{"sl", 0x0424},          TLocaleId{"sq", 0x041C},    TLocaleId{"sr", 0x281A},
    TLocaleId{"sr@latin", 0x241A},    TLocaleId{"sv", 0x041D},    TLocaleId{"sv_FI", 0x081D},
    TLocaleId{"sw", 0x0441},          TLocaleId{"ta", 0x0449},    TLocaleId{"ta_LK", 0x0849},
    TLocaleId{"te", 0x044A},          TLocaleId{"tg", 0x0428},    TLocaleId{"th", 0x041E},
    TLocaleId{"tk", 0x0442},          TLocaleId{"tn", 0x0432},    TLocaleId{"tr", 0x041F},
    TLocaleId{"tt", 0x0444},          TLocaleId{"ug", 0x0480},    TLocaleId{"uk", 0x0422},
    TLocaleId{"ur", 0x0420},          TLocaleId{"ur_IN", 0x0820}, TLocaleId{"uz", 0x0443},
    TLocaleId{"uz@cyrillic", 0x0843}, TLocaleId{"vi", 0x042A},    TLocaleId{"wo", 0x0488},
    TLocaleId{"xh", 0x0434},          TLocaleId{"yo", 0x046A},    TLocaleId{"zh", 0x0804},
    TLocaleId{"zh_CN", 0x0804},       TLocaleId{"zh_TW", 0x0404}, TLocaleId{"zh_HK", 0x0C04},
    TLocaleId{"zh_SG", 0x1004},       TLocaleId{"zh_MO", 0x1404}, TLocaleId{"zu", 0x0435},
};

// Exact, case-sensitive comparison, so keys must spell the language in lower case and the
// territory in upper case as the table does; the first matching row wins.
std::optional<std::uint16_t> FindId(const std::string& Key) {
    for (const TLocaleId& entry : LocaleIds) {
        if (entry.Locale == Key) {
            return entry.Id;
        }
    }
    return std::nullopt;
}

// Each byte goes through unsigned char because tolower of a negative char is undefined.
std::string Lower(std::string_view Text) {
    std::string out(Text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Upper(std::string_view Text) {
    std::string out(Text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

/// language, territory and modifier of a POSIX ("sr_RS.UTF-8@latin") or BCP 47 ("zh-Hant-TW")
/// locale name; a four-letter BCP 47 script becomes the matching glibc modifier or territory.
struct TLocaleParts {
    // Language and Modifier are lower case, Territory upper case, Modifier without its "@"; each
    // is empty when the name lacks that part.
    std::string Language, Territory, Modifier;
};

TLocaleParts SplitLocale(std::string_view Locale) {
    TLocaleParts parts;
    // The modifier is cut off first, since in "sr_RS.UTF-8@latin" it follows the codeset.
    if (const auto at = Locale.find('@'); at != std::string_view::npos) {
        parts.Modifier = Lower(Locale.substr(at + 1));
        Locale = Locale.substr(0, at);
    }
    // Drops the codeset: "sr_RS.UTF-8" becomes "sr_RS"; a name without "." is kept whole.
    Locale = Locale.substr(0, Locale.find('.'));
    std::string name(Locale);
    for (char& c : name) {
        // BCP 47 hyphens become underscores so both forms split the same way.
        c = c == '-' ? '_' : c;
    }
    const auto first = name.find('_');
    parts.Language = Lower(name.substr(0, first));
    std::string rest = first == std::string::npos ? std::string() : name.substr(first + 1);
    // A script followed by a territory, e.g. "zh-Hant-TW": rest is "Hant_TW", the script is cut
    // off and rest becomes "TW"; only Latn and Cyrl set a modifier, other scripts are dropped.
    if (rest.size() >= 4 && rest.find('_') == 4) {
        const std::string script = Lower(rest.substr(0, 4));
        rest = rest.substr(5);
        if (script == "latn") {
            parts.Modifier = "latin";
        } else if (script == "cyrl") {
            parts.Modifier = "cyrillic";
        }
    } else if (rest.size() == 4) {
        const std::string script = Lower(rest);
        rest = script == "hant" ? "TW" : script == "hans" ? "CN" : "";
        parts.Modifier = script == "latn" ? "latin" : script == "cyrl" ? "cyrillic" : "";
    }
    // Only the part before any further underscore counts, so "en_GB_extra" gives territory "GB".
    parts.Territory = Upper(rest.substr(0, rest.find('_')));
    return parts;
}

} // namespace

std::optional<std::uint16_t> LanguageIdForLocale(std::string_view Locale) {
    const TLocaleParts parts = SplitLocale(Locale);
    // C and POSIX name no language; after splitting, "C.UTF-8" is also "c" and is refused.
    if (parts.Language.empty() || parts.Language == "c" || parts.Language == "posix") {
        return std::nullopt;
    }
    const std::string modifier = parts.Modifier.empty() ? "" : "@" + parts.Modifier;
    const std::string territory = parts.Territory.empty() ? "" : "_" + parts.Territory;
    // The modifier outweighs the territory. Example: "sr_RS@latin" tries "sr_RS@latin", then
    // "sr@latin", which the table holds; "de_BE" falls through to "de".
    for (const std::string& key : {parts.Language + territory + modifier, parts.Language + modifier,
                                   parts.Language + territory, parts.Language}) {
        if (auto id = FindId(key)) {
            return id;
        }
    }
    return std::nullopt;
}

// Environment is a parameter so tests can supply variables; the message locale comes from LC_ALL,
// then LC_MESSAGES, then LANG, the first that is not empty.
std::uint16_t UserLanguageId(const std::function<std::string(const char* Name)>& Environment) {
    std::string messages = Environment("LC_ALL");
    if (messages.empty()) {
        messages = Environment("LC_MESSAGES");
    }
    if (messages.empty()) {
        messages = Environment("LANG");
    }
    // The "C." prefix check covers names such as "C.UTF-8".
    const bool plain =
        messages.empty() || messages == "C" || messages == "POSIX" || messages.rfind("C.", 0) == 0;
    // LANGUAGE, a colon-separated priority list, is consulted only when the message locale is not
    // C or POSIX, as gettext does.
    if (!plain) {
        const std::string list = Environment("LANGUAGE");
        std::size_t start = 0;
        // "<=" lets the last entry, and an empty list, reach the body once; an empty entry, as in
        // "de::fr", finds no id and is passed over. Example: "xx:fr_CA" skips "xx" and returns the
        // row of "fr_CA".
        while (start <= list.size()) {
            const std::size_t end = std::min(list.find(':', start), list.size());
            if (auto id = LanguageIdForLocale(std::string_view(list).substr(start, end - start))) {
                return *id;
            }
            start = end + 1;
        }
    }
    // With no usable LANGUAGE entry the message locale itself is looked up, and when that names
    // nothing the English id is returned.
    return LanguageIdForLocale(messages).value_or(0x0409);
}

std::uint16_t UserLanguageId() {
    // Reads the real process environment; an unset variable counts as empty.
    return UserLanguageId([](const char* Name) {
        const char* value = std::getenv(Name);
        return std::string(value ? value : "");
    });
}

std::string LanguageIdText(std::uint16_t Id) {
    char text[8];
    // Zero-padded upper-case hex, e.g. 0x0804 gives "0804"; the 8-byte buffer holds the longest
    // result, "FFFF", and its NUL.
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(Id));
    return text;
}
