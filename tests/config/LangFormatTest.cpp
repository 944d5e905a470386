// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LangFormat.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

struct TFillCase {
    const char* Pattern;
    const char* Expected; ///< with the values 3, 12 and 45
};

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

TEST(FormatLangText, WritesNegativeAndLargeNumbersWhole) {
    EXPECT_EQ(FormatLangText(QStringLiteral("%d|%d"), {-7, 9007199254740993}).toStdString(),
              "-7|9007199254740993");
}

} // namespace
