// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LangFormat.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

struct TFillCase {
    const char* Pattern;
    const char* Expected; ///< with the values 3, 12 and 45
};

// FormatLangText puts the values into successive "%d" in order; "%%" becomes "%"; any other code,
// a lone trailing '%' and any "%d" beyond the values stay as literal text.
class FormatLangTextTest : public ::testing::TestWithParam<TFillCase> {};

// Translators write these texts, so nothing in them may reach a printf-style formatter.
TEST_P(FormatLangTextTest, FillsOnlyNumberPlaceholders) {
    EXPECT_EQ(FormatLangText(QString::fromUtf8(GetParam().Pattern), {3, 12, 45}).toStdString(),
              GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatLangTextTest,
                         ::testing::Values(TFillCase{"Found %d groups with %d files in %d seconds.",
                                                     "Found 3 groups with 12 files in 45 seconds."},
                                           TFillCase{"100%% done: %d", "100% done: 3"},
                                           TFillCase{"%d %d %d %d", "3 12 45 %d"},
                                           TFillCase{"%s %n %x %d", "%s %n %x 3"},
                                           TFillCase{"%d%", "3%"}, TFillCase{"%%d", "%d"},
                                           TFillCase{"Scan completed", "Scan completed"},
                                           TFillCase{"", ""}));

// 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so any trip through floating
// point would change the last digit.
TEST(FormatLangText, WritesNegativeAndLargeNumbersWhole) {
    EXPECT_EQ(FormatLangText(QStringLiteral("%d|%d"), {-7, 9007199254740993}).toStdString(),
              "-7|9007199254740993");
}

} // namespace

namespace {

// "%s" takes the text values in order, and inserted text is not scanned again, so "a%d" stays;
// "%%" becomes "%", while "%d" and any "%s" beyond the values stay as written.
TEST(FillLangText, FillsOnlyTextPlaceholders) {
    EXPECT_EQ(FillLangText(QStringLiteral("%s of %s, %d%%, %s"),
                           {QStringLiteral("a%d"), QStringLiteral("b")})
                  .toStdString(),
              "a%d of b, %d%, %s");
}

struct TPluralCase {
    int LanguageId;
    std::int64_t N;
    TPluralForm Expected;
};

class PluralFormTest : public ::testing::TestWithParam<TPluralCase> {};

TEST_P(PluralFormTest, FollowsTheLanguagesRule) {
    EXPECT_EQ(PluralFormOf(GetParam().LanguageId, GetParam().N), GetParam().Expected);
}

// 0x0807 differs from kGerman only in its upper bits and is expected to follow German's rule.
constexpr int kEnglish = 0x0409, kGerman = 0x0407, kFrench = 0x040C, kBrazil = 0x0416,
              kPortugal = 0x0816, kRussian = 0x0419, kJapanese = 0x0411, kChinese = 0x0804,
              kPolish = 0x0415;
using enum TPluralForm;

// Russian: 1, 21 and 1001 give one; 2 to 4 and 22 give few; 11 to 14, 0, 5 and 111 give many.
// Polish 21 is many, French 0 is one, Brazil 0 is one but Portugal 0 is other, and Japanese and
// Chinese are always other. English -1 gives one, and INT64_MIN must not overflow.
INSTANTIATE_TEST_SUITE_P(
    Rules, PluralFormTest,
    ::testing::Values(TPluralCase{kEnglish, 1, pfOne}, TPluralCase{kEnglish, 0, pfOther},
                      TPluralCase{kEnglish, 2, pfOther}, TPluralCase{kEnglish, -1, pfOne},
                      TPluralCase{kEnglish, 101, pfOther}, TPluralCase{kGerman, 1, pfOne},
                      TPluralCase{0x0807, 1,
                                  pfOne}, // a sub-language takes the main language's rule
                      TPluralCase{kFrench, 0, pfOne}, TPluralCase{kFrench, 1, pfOne},
                      TPluralCase{kFrench, 2, pfOther}, TPluralCase{kBrazil, 0, pfOne},
                      TPluralCase{kPortugal, 0, pfOther}, TPluralCase{kRussian, 1, pfOne},
                      TPluralCase{kRussian, 21, pfOne}, TPluralCase{kRussian, 11, pfMany},
                      TPluralCase{kRussian, 2, pfFew}, TPluralCase{kRussian, 4, pfFew},
                      TPluralCase{kRussian, 12, pfMany}, TPluralCase{kRussian, 14, pfMany},
                      TPluralCase{kRussian, 22, pfFew}, TPluralCase{kRussian, 5, pfMany},
                      TPluralCase{kRussian, 0, pfMany}, TPluralCase{kRussian, 111, pfMany},
                      TPluralCase{kRussian, 1001, pfOne}, TPluralCase{kPolish, 21, pfMany},
                      TPluralCase{kPolish, 22, pfFew}, TPluralCase{kJapanese, 1, pfOther},
                      TPluralCase{kChinese, 1, pfOther}, TPluralCase{0x0401, 1, pfOne},
                      TPluralCase{kRussian, INT64_MIN, pfMany}));

// Takes the hex code before the first '|', with blanks trimmed; an empty or unreadable first code
// gives 0x0409, the English ID used above.
TEST(PluralForm, LanguageIdComesFromTheFirstCodeOfLangCode) {
    EXPECT_EQ(FirstLanguageId(QStringLiteral("0419|0819")), 0x0419);
    EXPECT_EQ(FirstLanguageId(QStringLiteral(" 0C0A ")), 0x0C0A);
    EXPECT_EQ(FirstLanguageId(QString()), 0x0409);
    EXPECT_EQ(FirstLanguageId(QStringLiteral("xyz|0419")), 0x0409);
}

} // namespace
