// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/TextFormat.h"

#include "../common/TempFolder.h"
#include "../common/Utf16Le.h"
#include "config/LangText.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct TSizeCase {
    std::int64_t Size;
    const char* English; ///< "," thousands, "." decimals
    const char* German;  ///< "." thousands, "," decimals
};

class FormatFileSizeTest : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(FormatFileSizeTest, UsesTheLocaleSeparators) {
    // The pair is {thousands, decimals}: 1023 stays in bytes and comes out as "1,023" with "," and
    // "1.023" with ".".
    EXPECT_EQ(FormatFileSize(GetParam().Size, {",", "."}), GetParam().English);
    EXPECT_EQ(FormatFileSize(GetParam().Size, {".", ","}), GetParam().German);
}

// Below 1024 the size stays in bytes with thousands grouping, and "Byte" is used only for 1 and
// -1. From 1024 up it is divided by 1024 per unit and shown with two decimals, e.g. 1536 / 1024 =
// 1.5 gives "1.50 KB". 1048575 is one byte short of a MB, so it stays in KB as 1,024.00 after
// rounding. Negative sizes stay in bytes, INT64_MIN included. TB is the last unit, so INT64_MAX is
// 8,388,608 TB.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFileSizeTest,
    ::testing::Values(TSizeCase{0, "0 Bytes", "0 Bytes"}, TSizeCase{1, "1 Byte", "1 Byte"},
                      TSizeCase{1023, "1,023 Bytes", "1.023 Bytes"},
                      TSizeCase{1024, "1.00 KB", "1,00 KB"}, TSizeCase{1536, "1.50 KB", "1,50 KB"},
                      TSizeCase{1048575, "1,024.00 KB", "1.024,00 KB"},
                      TSizeCase{1048576, "1.00 MB", "1,00 MB"},
                      TSizeCase{1073741824, "1.00 GB", "1,00 GB"},
                      TSizeCase{1099511627776, "1.00 TB", "1,00 TB"},
                      TSizeCase{5 * 1024 + 5, "5.00 KB", "5,00 KB"}, // 5.0048...
                      TSizeCase{5 * 1024 + 6, "5.01 KB", "5,01 KB"}, // 5.0058...
                      TSizeCase{-5, "-5 Bytes", "-5 Bytes"}, TSizeCase{-1, "-1 Byte", "-1 Byte"},
                      TSizeCase{-1234567, "-1,234,567 Bytes", "-1.234.567 Bytes"},
                      TSizeCase{INT64_MIN, "-9,223,372,036,854,775,808 Bytes",
                                "-9.223.372.036.854.775.808 Bytes"},
                      TSizeCase{INT64_MAX, "8,388,608.00 TB", "8.388.608,00 TB"}));

TEST(FormatFileSizeTest, TakesMultiByteSeparators) {
    // Separators are strings, so the multi-byte U+202F works as the thousands separator. Here
    // 1234567890123 / 1024^4 = 1.1228 gives "1,12", 1234 / 1024 = 1.205 rounds to "1,21", and
    // 999999 / 1024 = 976.56.
    EXPECT_EQ(FormatFileSize(1234567890123, {"\u202F", ","}), "1,12 TB");
    EXPECT_EQ(FormatFileSize(1234, {"\u202F", ","}), "1,21 KB");
    EXPECT_EQ(FormatFileSize(999999, {"\u202F", ","}), "976,56 KB");
    // 1000 is below 1024, so it stays in bytes and the multi-byte separator goes between the
    // groups.
    EXPECT_EQ(FormatFileSize(1000, {"\u202F", ","}), "1\u202F000 Bytes");
}

struct TDateCase {
    // The whole part counts days and the fraction is the time of day: .5 is 12:00 and .75 is
    // 18:00. In -1.25 the day comes from -1 and the time from .25, i.e. 06:00.
    double DateTime;
    const char* Locale;
    const char* Text;
};

class DateTimeTextTest : public ::testing::TestWithParam<TDateCase> {};

TEST_P(DateTimeTextTest, ShortDateAndLongTime) {
    EXPECT_EQ(DateTimeText(GetParam().DateTime, GetParam().Locale), GetParam().Text);
}

// A time that rounds to midnight is left out and only the date is shown. For example, 0.4 s rounds
// to 00:00:00, and 45000.999999999 is under half a second before the next midnight, so it rounds
// into the next day. NaN, 1e300 and a day before the first one in range all give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeTextTest,
    ::testing::Values(TDateCase{45000.5, "en_US", "3/15/2023 12:00:00 PM"},
                      TDateCase{45000.5, "de_DE", "15.03.2023 12:00:00"},
                      TDateCase{45000.75, "ja_JP", "2023/03/15 18時00分00秒"},
                      TDateCase{45000.0, "en_US", "3/15/2023"},                // midnight
                      TDateCase{45000.0 + 0.4 / 86400, "de_DE", "15.03.2023"}, // 0.4 s
                      TDateCase{45000.0 + 1.0 / 86400, "de_DE", "15.03.2023 00:00:01"},
                      TDateCase{45000.999999999, "de_DE", "16.03.2023"}, // rounds up
                      TDateCase{-1.25, "de_DE", "29.12.1899 06:00:00"},
                      TDateCase{2958465.5, "de_DE", "31.12.9999 12:00:00"},
                      TDateCase{-693593.0, "de_DE", "01.01.0001"},
                      TDateCase{-693594.0, "de_DE", ""}, // before the year 1
                      TDateCase{NAN, "de_DE", ""}, TDateCase{1e300, "de_DE", ""}));

TEST(DateTimeTextTest, EmptyLocaleMeansTheUsersLocale) {
    // Without a locale the user's own format is used, which the test cannot know, so it only
    // checks that some text comes out.
    EXPECT_FALSE(DateTimeText(45000.5).empty());
}

// A combo box as the GUI's would be seen by the fill routines.
struct TFakeComboBox {
    // It starts with a stale item, so the expectations show the fill routines call clear() before
    // adding.
    std::vector<QString> Items{QStringLiteral("old")};
    // -1 stands for no current item: FillSizeUnits sets it to 0 and FillCompareModes leaves it
    // alone.
    int Current = -1;
    void clear() { Items.clear(); }
    void addItem(const QString& text) { Items.push_back(text); }
    void setCurrentIndex(int index) { Current = index; }
};

class ComboTextsTest : public ::testing::Test {
protected:
    // Clearing the folder keeps later tests from reading this test's temporary language file.
    void TearDown() override { SetLanguageFolder({}); }
    TTempFolder Folder;
};

TEST_F(ComboTextsTest, ItemsComeFromTheMessageSection) {
    // The language file is written as UTF-16 LE with CRLF line ends.
    Folder.Write("English.ini", Utf16Le("[Message]\r\nByte=B\r\nmdHash=H\r\n"));
    SetLanguageFolder(Folder.Path());
    SetLanguage("English");
    TFakeComboBox units, modes;
    FillSizeUnits(units);
    FillCompareModes(modes);
    // The file has only Byte and mdHash, so the other units (four in all) and modes (seven in all)
    // come out as empty strings, one item each.
    EXPECT_EQ(units.Items, (std::vector<QString>{QStringLiteral("B"), {}, {}, {}}));
    EXPECT_EQ(units.Current, 0);
    EXPECT_EQ(modes.Items, (std::vector<QString>{{}, {}, QStringLiteral("H"), {}, {}, {}, {}}));
    EXPECT_EQ(modes.Current, -1); // left to the caller
}

} // namespace
