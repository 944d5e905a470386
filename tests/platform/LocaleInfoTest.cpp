// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LocaleInfo.h"

#include <gtest/gtest.h>

namespace {

// One row per locale name: the expected thousands and decimal separators, then the short date
// pattern and long time pattern strings the functions must return.
struct TLocaleCase {
    const char* Name;
    const char* Thousands;
    const char* Decimal;
    const char* DatePattern;
    const char* TimePattern;
};

class LocaleInfoTest : public ::testing::TestWithParam<TLocaleCase> {};

// Four-digit years and no time-zone name, whatever the locale data says.
TEST_P(LocaleInfoTest, SeparatorsAndPatterns) {
    // Every call gets the locale name directly, so the expected results here do not depend on the
    // locale the test process runs in.
    const auto& c = GetParam();
    const platform::TNumberSeparators separators = platform::NumberSeparators(c.Name);
    EXPECT_EQ(separators.Thousands, c.Thousands);
    EXPECT_EQ(separators.Decimal, c.Decimal);
    EXPECT_EQ(platform::ShortDatePattern(c.Name), c.DatePattern);
    EXPECT_EQ(platform::LongTimePattern(c.Name), c.TimePattern);
}

// In these rows the "C" locale gets a day-month-year pattern with a month name, zh_CN and ko_KR
// put the year first, and en_US and ko_KR use a 12-hour clock with an AP marker while the rest use
// 24 hours.
INSTANTIATE_TEST_SUITE_P(Cases, LocaleInfoTest,
                         ::testing::Values(TLocaleCase{"en_US", ",", ".", "M/d/yyyy", "h:mm:ss AP"},
                                           TLocaleCase{"de_DE", ".", ",", "dd.MM.yyyy", "HH:mm:ss"},
                                           TLocaleCase{"es_ES", ".", ",", "d/M/yyyy", "H:mm:ss"},
                                           TLocaleCase{"zh_CN", ",", ".", "yyyy/M/d", "HH:mm:ss"},
                                           TLocaleCase{"ko_KR", ",", ".", "yyyy. M. d.",
                                                       "AP h시 m분 s초"},
                                           TLocaleCase{"C", ",", ".", "d MMM yyyy", "HH:mm:ss"}));

// Trace for 5 March 2023: en_US puts the month first without padding, giving 3/5/2023, while pt_BR
// puts the day first and pads both fields, giving 05/03/2023; 18:04:09 becomes 6:04:09 PM in en_US
// and stays on the 24-hour clock in ru_RU.
TEST(LocaleInfoTest, FormatsDatesAndTimes) {
    EXPECT_EQ(platform::ShortDateText(2023, 3, 5, "en_US"), "3/5/2023");
    EXPECT_EQ(platform::ShortDateText(2023, 3, 5, "pt_BR"), "05/03/2023");
    EXPECT_EQ(platform::LongTimeText(18, 4, 9, "en_US"), "6:04:09 PM");
    EXPECT_EQ(platform::LongTimeText(18, 4, 9, "ru_RU"), "18:04:09");
}

} // namespace
