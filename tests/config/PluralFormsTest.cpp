// SPDX-License-Identifier: GPL-3.0-or-later
// Counted words in the shipped languages and in a language file that lacks some forms.
#include "LanguageFixture.h"
#include "config/LangFormat.h"
#include "config/LangText.h"
#include "config/LanguageFile.h"
#include "config/TextFormat.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path Languages = fs::path(TARNWICK_SOURCE_DIR) / "languages";

TLanguageFile Load(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return TLanguageFile::Parse(bytes.str());
}

// Every counted text English has (a key with a ".other" form) must exist in each language in
// every form that language's rule can pick, or a count would fall back to another form.
// Names() gives the names case-folded, as the files are read.
TEST(PluralForms, EveryLanguageHasEachFormItsRulePicks) {
    const TLanguageFile english = Load(Languages / "English.ini");
    QStringList counted;
    for (const auto& [section, key] : english.Names())
        if (section.compare(QLatin1String("Message"), Qt::CaseInsensitive) == 0 &&
            key.endsWith(QLatin1String(".other"), Qt::CaseInsensitive))
            counted << key.chopped(6);
    ASSERT_FALSE(counted.isEmpty());
    for (const auto& entry : fs::directory_iterator(Languages)) {
        if (entry.path().extension() != ".ini")
            continue;
        const TLanguageFile file = Load(entry.path());
        const int language = FirstLanguageId(file.Value(u"Translation", u"LangCode"));
        for (const QString& base : counted)
            for (TPluralForm form : PluralFormsOf(language)) {
                const QString key = base + u'.' + QLatin1String(PluralSuffix(form));
                EXPECT_TRUE(file.Value(u"Message", key).contains(QLatin1String("%d")))
                    << entry.path() << ": " << key.toStdString();
            }
    }
}

struct TCountCase {
    const char* Language;
    std::int64_t N;
    const char* Expected;
};

class PluralLangTextTest : public ::testing::TestWithParam<TCountCase> {
protected:
    void TearDown() override { SetLanguage("English"); }
};

// The shipped files through the program's own lookup: the rule comes from the file's LangCode.
TEST_P(PluralLangTextTest, PicksTheFormOfTheCount) {
    SetLanguageFolder(Languages);
    SetLanguage(GetParam().Language);
    EXPECT_EQ(PluralLangText(QStringLiteral("Message"), QStringLiteral("FileCount"), GetParam().N)
                  .toStdString(),
              GetParam().Expected);
    SetLanguageFolder({});
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, PluralLangTextTest,
    ::testing::Values(
        TCountCase{"English", 1, "1 file"}, TCountCase{"English", 0, "0 files"},
        TCountCase{"English", 21, "21 files"}, TCountCase{"French", 0, "0 fichier"},
        TCountCase{"French", 2, "2 fichiers"}, TCountCase{"PortugueseBrazil", 1, "1 arquivo"},
        TCountCase{"German", 1, "1 Datei"}, TCountCase{"Russian", 1, "1 файл"},
        TCountCase{"Russian", 21, "21 файл"}, TCountCase{"Russian", 3, "3 файла"},
        TCountCase{"Russian", 11, "11 файлов"}, TCountCase{"Russian", 112, "112 файлов"},
        TCountCase{"Russian", 5, "5 файлов"}, TCountCase{"Japanese", 1, "ファイル 1 個"},
        TCountCase{"ChineseSimplified", 2, "2 个文件"}),
    [](const auto& Info) {
        return std::string(Info.param.Language) + "_" + std::to_string(Info.param.N);
    });

// Sizes in the language's own words: bytes counted in the right form, the larger units by
// the language's abbreviations, the number as the separators make it.
TEST(LocalizedFileSize, SpeaksTheLanguageOfTheFile) {
    struct TCase {
        const char* Language;
        std::int64_t Size;
        const char* Expected;
    };
    const platform::TNumberSeparators separators{" ", ","};
    SetLanguageFolder(Languages);
    for (const TCase& c : {TCase{"English", 1, "1 Byte"}, TCase{"English", 0, "0 Bytes"},
                           TCase{"English", 1536, "1,50 KB"}, TCase{"French", 1, "1 octet"},
                           TCase{"French", 1000, "1 000 octets"}, TCase{"French", 1536, "1,50 Ko"},
                           TCase{"Russian", 2, "2 байта"}, TCase{"Russian", 5, "5 байт"},
                           TCase{"Russian", 21, "21 байт"}, TCase{"Russian", 3 << 20, "3,00 МБ"},
                           TCase{"German", 2, "2 Byte"}, TCase{"Japanese", 1, "1 バイト"}}) {
        SetLanguage(c.Language);
        EXPECT_EQ(LocalizedFileSize(c.Size, separators), c.Expected) << c.Language << " " << c.Size;
    }
    SetLanguage("English");
    SetLanguageFolder({});
}

class PluralFallbackTest : public TLanguageFolderTest {
protected:
    void TearDown() override { SetLanguageFolder({}); }
};

// A user's file with only some forms still shows a count: its own "other" form first, and
// English when it has none at all.
TEST_F(PluralFallbackTest, MissingFormsFallBackToOtherThenToEnglish) {
    WriteLanguage("English.ini", "[Translation]\nLangCode=0409\n[Message]\n"
                                 "Apple.one=%d apple\nApple.other=%d apples\n");
    WriteLanguage("Russian.ini", "[Translation]\nLangCode=0419\n[Message]\n"
                                 "Apple.one=%d яблоко\nApple.other=%d яблока\n"
                                 "Pear.few=%d груши\n");
    SetLanguageFolder(Folder);
    SetLanguage("Russian");
    const QString message = QStringLiteral("Message");
    EXPECT_EQ(PluralLangText(message, QStringLiteral("Apple"), 31).toStdString(), "31 яблоко");
    EXPECT_EQ(PluralLangText(message, QStringLiteral("Apple"), 5).toStdString(), "5 яблока");
    EXPECT_EQ(PluralLangText(message, QStringLiteral("Pear"), 4).toStdString(), "4 груши");
    EXPECT_EQ(PluralLangText(message, QStringLiteral("Pear"), 7).toStdString(), "");
    SetLanguage("English");
    EXPECT_EQ(PluralLangText(message, QStringLiteral("Apple"), 1).toStdString(), "1 apple");
}

} // namespace
