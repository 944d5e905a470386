// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LanguageCatalog.h"

#include "LanguageFixture.h"

#include <atomic>
#include <thread>

namespace {

// English names two codes and has keys that German lacks or leaves empty, so the fallback tests
// can tell which file answered.
const char* const EnglishText = "[Lang]\nNativeLanguage=English\n"
                                "[Translation]\nLangCode=0409|0809\n"
                                "[Message]\nOnlyEnglish=English text\nBoth=English both\n"
                                "EmptyInGerman=English fallback\n";
// German also sets a charset, a font and a size that differ from the defaults Tahoma, 8 and 1, so
// the font tests can see which file the values came from.
const char* const GermanText = "[Lang]\nNativeLanguage=Deutsch\n"
                               "[Translation]\nLangCode=0407|0807\nDefaultCharSet=ansi_charset\n"
                               "DefaultFont=DejaVu Sans\nDefaultFontSize=11\n"
                               "[Message]\nBoth=Deutsch beide\nEmptyInGerman=\n";

class LanguageCatalogTest : public TLanguageFolderTest {
protected:
    void SetUp() override {
        TLanguageFolderTest::SetUp();
        WriteLanguage("English.ini", EnglishText);
        WriteLanguage("German.ini", GermanText);
    }
    // Looks a key up in the Message section and converts the result to std::string, so it can be
    // compared with plain literals.
    std::string Text(TLanguageCatalog& Catalog, const char16_t* Key, const char* Default = "") {
        return Catalog.Text(u"Message", Key, QString::fromUtf8(Default)).toStdString();
    }
};

// Lookup order traced: Both is answered by German; OnlyEnglish is missing there, so English
// answers; EmptyInGerman is present in German but empty, so English answers; Nowhere is in neither
// file and gives the caller's default, or an empty text when that default is empty.
TEST_F(LanguageCatalogTest, LookupFallsBackToEnglishThenToTheDefault) {
    TLanguageCatalog catalog(Folder);
    catalog.SetLanguage("German");
    EXPECT_EQ(Text(catalog, u"Both"), "Deutsch beide");
    EXPECT_EQ(Text(catalog, u"OnlyEnglish"), "English text");
    EXPECT_EQ(Text(catalog, u"EmptyInGerman"), "English fallback"); // empty counts as missing
    EXPECT_EQ(Text(catalog, u"Nowhere", "Path"), "Path");
    EXPECT_EQ(Text(catalog, u"Nowhere"), "");
}

TEST_F(LanguageCatalogTest, BaseNameWithoutFileMakesEnglishCurrent) {
    TLanguageCatalog catalog(Folder);
    // None of these names is the plain base name of a file in the folder: an unknown name, an
    // empty one, a path leading out of the folder, a name with its extension, and the dot.
    // Choosing German first in each round makes every case replace a current language that is not
    // English.
    for (const char* name : {"Klingon", "", "../German", "German.ini", "."}) {
        catalog.SetLanguage("German");
        catalog.SetLanguage(name);
        EXPECT_EQ(catalog.CurrentPath(), Folder / "English.ini") << name;
        EXPECT_EQ(Text(catalog, u"Both"), "English both") << name;
    }
}

// german in lower case is expected to find German.ini, with the path spelt as the file is named.
TEST_F(LanguageCatalogTest, BaseNameIsFoundWithoutRegardToCase) {
    TLanguageCatalog catalog(Folder);
    catalog.SetLanguage("german");
    EXPECT_EQ(catalog.CurrentPath(), Folder / "German.ini");
}

// Without any folder the caller's default comes back. Then, with English.ini removed, Klingon
// falls back to the missing English file and gives the default; once the file is written again,
// the same catalog is expected to answer from it, so a failed load is not remembered.
TEST_F(LanguageCatalogTest, MissingFilesGiveDefaultsAndAreRetriedUntilTheyAppear) {
    TLanguageCatalog catalog(Folder / "nothing-here");
    catalog.SetLanguage("German");
    EXPECT_EQ(Text(catalog, u"Both", "Default"), "Default");

    std::filesystem::remove(Folder / "English.ini");
    TLanguageCatalog later(Folder);
    later.SetLanguage("Klingon");
    EXPECT_EQ(Text(later, u"Both", "Default"), "Default");
    WriteLanguage("English.ini", EnglishText);
    EXPECT_EQ(Text(later, u"Both", "Default"), "English both");
}

// After English has been read once, rewriting English.ini on disk and switching again still gives
// the first contents, so the English table is kept across switches.
TEST_F(LanguageCatalogTest, EnglishTableIsLoadedOnceAndSurvivesASwitch) {
    TLanguageCatalog catalog(Folder);
    catalog.SetLanguage("German");
    EXPECT_EQ(Text(catalog, u"OnlyEnglish"), "English text");
    WriteLanguage("English.ini", "[Message]\nOnlyEnglish=changed on disk\n");
    catalog.SetLanguage("German");
    EXPECT_EQ(Text(catalog, u"OnlyEnglish"), "English text");
}

// Alpha.INI is listed although its extension is upper case, and with no NativeLanguage it shows
// its base name; the unparseable Broken.ini shows its base name the same way; notes.txt and the
// directory named Folder.ini are left out. Entries are sorted by base name, which is why Deutsch
// comes after English.
TEST_F(LanguageCatalogTest, ListsEveryIniFileSortedWithItsNativeName) {
    WriteLanguage("Alpha.INI", "[Translation]\nLangCode=0413\n"); // no NativeLanguage
    WriteBytes("Broken.ini", "\x01\x02\x03");
    WriteLanguage("notes.txt", "[Lang]\nNativeLanguage=Not a language\n");
    std::filesystem::create_directory(Folder / "Folder.ini");
    TLanguageCatalog catalog(Folder);
    std::vector<std::pair<std::string, std::string>> listed;
    for (const TLanguageEntry& entry : catalog.ListLanguages()) {
        listed.emplace_back(entry.NativeName, entry.BaseName);
    }
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Alpha", "Alpha"}, {"Broken", "Broken"}, {"English", "English"}, {"Deutsch", "German"}};
    EXPECT_EQ(listed, expected);
}

// Each case's files are written in order, each with only a [Translation] section holding the given
// line.
struct TDetectCase {
    const char* Name;
    std::uint16_t SystemId;
    std::vector<std::pair<std::string, std::string>> Files; // base name, LangCode line
    std::string Expected;
};

// Lets gtest print a case by its Name instead of as raw bytes.
void PrintTo(const TDetectCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class DetectLanguageTest : public TLanguageFolderTest,
                           public ::testing::WithParamInterface<TDetectCase> {};

// Writes the case's files, then asks the catalog which one lists SystemId among its LangCode
// values.
TEST_P(DetectLanguageTest, ChoosesTheFirstFileThatNamesTheSystemLanguage) {
    for (const auto& [base, codes] : GetParam().Files) {
        WriteLanguage(base + ".ini", "[Translation]\n" + codes + "\n");
    }
    TLanguageCatalog catalog(Folder);
    EXPECT_EQ(catalog.DetectLanguage(GetParam().SystemId), GetParam().Expected);
}

// Cases traced: 0x1004 matches the second code of 0804|1004; a trailing bar, lower-case hex and
// blanks around the bar still match; when two files name 0804, Chinese wins over Zhongwen because
// it comes first by name; a file without LangCode never matches, not even 0000; 04070 does not
// match 0407, so codes are compared whole; and no match gives English.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectLanguageTest,
    ::testing::Values(
        TDetectCase{"SecondCode", 0x1004, {{"Chinese", "LangCode=0804|1004"}}, "Chinese"},
        TDetectCase{"TrailingBar", 0x1004, {{"Chinese", "LangCode=0804|1004|"}}, "Chinese"},
        TDetectCase{"LowerCaseHex", 0x0C0A, {{"Spanish", "LangCode=040a|0c0a"}}, "Spanish"},
        TDetectCase{"BlanksAroundCodes", 0x0407, {{"German", "LangCode=0407 | 0807"}}, "German"},
        TDetectCase{"FirstByNameWins",
                    0x0804,
                    {{"Zhongwen", "LangCode=0804"}, {"Chinese", "LangCode=0804"}},
                    "Chinese"},
        TDetectCase{"NoLangCodeNeverMatches", 0x0000, {{"Empty", "DefaultFont=x"}}, "English"},
        TDetectCase{"NoMatch", 0x0411, {{"German", "LangCode=0407"}}, "English"},
        TDetectCase{"NoPartialMatch", 0x0407, {{"German", "LangCode=04070"}}, "English"}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// With no folder to read, detection still answers English rather than an empty name.
TEST_F(TLanguageFolderTest, DetectLanguageWithoutFolderIsEnglish) {
    TLanguageCatalog catalog(Folder / "missing");
    EXPECT_EQ(catalog.DetectLanguage(0x0407), "English");
}

// Font values are read from the current file each time they are asked for. With no current file
// they are charset 1, Tahoma and 8; after German they are German's entries; once German.ini is
// rewritten with only a charset, the new charset shows at once and the missing font entries fall
// back to Tahoma and 8.
TEST_F(LanguageCatalogTest, FontComesFromTheCurrentFileOnDisk) {
    TLanguageCatalog catalog(Folder);
    EXPECT_EQ(catalog.Charset(), 1); // no current file: the system default set
    EXPECT_EQ(catalog.FontName(), "Tahoma");
    EXPECT_EQ(catalog.FontSize(), 8);
    catalog.SetLanguage("German");
    EXPECT_EQ(catalog.Charset(), 0);
    EXPECT_EQ(catalog.FontName(), "DejaVu Sans");
    EXPECT_EQ(catalog.FontSize(), 11);
    WriteLanguage("German.ini", "[Translation]\nDefaultCharSet=gb2312_charset\n");
    EXPECT_EQ(catalog.Charset(), 134);
    EXPECT_EQ(catalog.FontName(), "Tahoma");
    EXPECT_EQ(catalog.FontSize(), 8);
}

// Each size here is not a plain number in range (letters, zero, a negative, a unit suffix, a very
// large number) and must give 8, and the unknown charset name must give 1.
TEST_F(LanguageCatalogTest, UnreadableFontValuesGiveTheDefaults) {
    TLanguageCatalog catalog(Folder);
    catalog.SetLanguage("German");
    for (const char* size : {"abc", "0", "-3", "12pt", "100000"}) {
        WriteLanguage("German.ini", std::string("[Translation]\nDefaultFontSize=") + size +
                                        "\nDefaultCharSet=LATIN_CHARSET\n");
        EXPECT_EQ(catalog.FontSize(), 8) << size;
        EXPECT_EQ(catalog.Charset(), 1) << size;
    }
}

// One thread switches the language while others look texts up: every answer is one of the
// two languages' texts, never a torn or freed one.
TEST_F(LanguageCatalogTest, LookupsDuringSwitchesSeeWholeTables) {
    TLanguageCatalog catalog(Folder);
    catalog.SetLanguage("German");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    // Three readers loop until stop is set, and each count any answer that is neither language's
    // text.
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const QString text = catalog.Text(u"Message", u"Both", QString());
                if (text != QStringLiteral("Deutsch beide") &&
                    text != QStringLiteral("English both")) {
                    ++bad;
                }
            }
        });
    }
    // 200 switches alternate between languages, starting with English when i is 0, while the
    // readers run.
    for (int i = 0; i < 200; ++i) {
        catalog.SetLanguage(i % 2 ? "German" : "English");
    }
    // Stop is set only after every switch, and the readers are joined before bad is checked, so
    // every increment is counted.
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(bad, 0);
}

} // namespace
