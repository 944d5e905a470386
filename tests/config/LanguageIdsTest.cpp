// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LanguageIds.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Locale names traced from the cases: a codeset after a dot is ignored, and so is @euro, while
// @latin and @cyrillic choose a script; case does not matter; a bare language takes a fixed
// region, as zh gives 0804 and pt gives 0816; Hant and Hans choose the Chinese variant; de_BE
// gives 0407 and es_419 gives 0C0A.
TEST(LanguageIds, LocaleNamesMapToWindowsLanguageIds) {
    const std::vector<std::pair<const char*, int>> cases{
        {"de_DE.UTF-8", 0x0407},    {"de_AT", 0x0C07},        {"de_BE.UTF-8", 0x0407},
        {"zh_CN.UTF-8", 0x0804},    {"zh_SG", 0x1004},        {"zh_TW.Big5", 0x0404},
        {"zh_HK", 0x0C04},          {"zh", 0x0804},           {"zh-Hant-TW", 0x0404},
        {"zh-Hans", 0x0804},        {"zh_Hant", 0x0404},      {"pt_BR.UTF-8", 0x0416},
        {"pt_PT", 0x0816},          {"pt", 0x0816},           {"en_US.UTF-8", 0x0409},
        {"en_GB", 0x0809},          {"EN_us", 0x0409},        {"es_ES.UTF-8", 0x0C0A},
        {"es_MX", 0x080A},          {"es_419", 0x0C0A},       {"fr_FR.UTF-8@euro", 0x040C},
        {"fr_CA", 0x0C0C},          {"ru_RU.KOI8-R", 0x0419}, {"ja_JP.eucJP", 0x0411},
        {"sr_RS@latin", 0x241A},    {"sr_RS", 0x281A},        {"sr-Latn-RS", 0x241A},
        {"uz_UZ@cyrillic", 0x0843}, {"nb_NO", 0x0414},        {"fil_PH", 0x0464},
    };
    for (const auto& [locale, id] : cases) {
        EXPECT_EQ(LanguageIdForLocale(locale), std::optional<std::uint16_t>(id)) << locale;
    }
    // C, POSIX, C.UTF-8, unknown languages, eo without a mapping, and a locale with no language
    // part all give no id.
    for (const char* locale : {"", "C", "POSIX", "C.UTF-8", "xx_YY", "eo", "_DE"}) {
        EXPECT_EQ(LanguageIdForLocale(locale), std::nullopt) << locale;
    }
}

// Priority traced from the cases: LC_ALL comes before LC_MESSAGES, which comes before LANG.
// LANGUAGE is a colon list whose first mappable entry wins, and it is tried before LANG, but not
// when the locale is C. With nothing usable, the answer is 0x0409.
TEST(LanguageIds, UserLanguageFollowsTheGettextOrderOfVariables) {
    using TEnv = std::map<std::string, std::string>;
    const std::vector<std::pair<TEnv, int>> cases{
        {{}, 0x0409},
        {{{"LANG", "de_DE.UTF-8"}}, 0x0407},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, 0x0419},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "ru_RU"}, {"LC_ALL", "ja_JP"}}, 0x0411},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:de"}}, 0x040C},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "eo:pt_BR:de"}}, 0x0416},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "eo"}}, 0x0407},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "fr"}}, 0x0409}, // gettext ignores LANGUAGE for C
        {{{"LC_ALL", "C"}, {"LANG", "de_DE"}}, 0x0409},
        {{{"LANG", "tlh_XX"}}, 0x0409},
    };
    for (const auto& [env, id] : cases) {
        // The lookup gives an empty string for any name absent from the case's map.
        const auto lookup = [&env](const char* name) {
            const auto it = env.find(name);
            return it == env.end() ? std::string() : it->second;
        };
        EXPECT_EQ(UserLanguageId(lookup), id) << ::testing::PrintToString(env);
    }
}

// Ids are written as four upper-case hex digits padded with zeros: 0x804 gives 0804, and 0 gives
// 0000.
TEST(LanguageIds, IdTextHasFourUpperCaseDigits) {
    EXPECT_EQ(LanguageIdText(0x804), "0804");
    EXPECT_EQ(LanguageIdText(0x0c0a), "0C0A");
    EXPECT_EQ(LanguageIdText(0), "0000");
}

} // namespace
