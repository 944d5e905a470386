// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/LanguageFile.h"

#include "LanguageFixture.h"

#include <random>

namespace {

// A case parses Text and looks up Section and Key; an absent value is expected as an empty text,
// as the u"" entries show.
struct TLookupCase {
    const char* Name;
    std::string Text; // UTF-8 lines, stored as UTF-16LE with BOM and CR LF
    const char16_t* Section;
    const char16_t* Key;
    const char16_t* Expected;
};

// Prints only the case name, so a failure names the rule that broke.
void PrintTo(const TLookupCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class LanguageFileLookup : public ::testing::TestWithParam<TLookupCase> {};

TEST_P(LanguageFileLookup, FindsTheValueTheFormatDefines) {
    const TLookupCase& c = GetParam();
    const TLanguageFile file = TLanguageFile::Parse(Utf16File(c.Text));
    EXPECT_EQ(file.Value(c.Section, c.Key), QString::fromUtf16(c.Expected));
}

// Rules traced from the cases: names match without regard to case; blanks around headers, keys and
// values are dropped, while blanks inside a value are kept; a line starting with ; is ignored; the
// first = splits key from value; quotes and backslashes stay literal; a line without = and a key
// before any section define nothing; a repeated section merges with the first; the first of two
// duplicate keys wins; and a header missing its ] still opens the section.
INSTANTIATE_TEST_SUITE_P(
    Rules, LanguageFileLookup,
    ::testing::Values(
        TLookupCase{"Plain", "[Message]\nNoFolder=Choose a folder\n", u"Message", u"NoFolder",
                    u"Choose a folder"},
        TLookupCase{"NamesWithoutCase", "[message]\nNOFOLDER=x\n", u"MESSAGE", u"nofolder", u"x"},
        TLookupCase{"BlanksDropped", "  [ GUI ]  \n\t ButtonOK \t=  OK  \n", u"GUI", u"ButtonOK",
                    u"OK"},
        TLookupCase{"InnerBlanksKept", "[A]\nk=a  b\n", u"A", u"k", u"a  b"},
        TLookupCase{"CommentIgnored", "[A]\n;k=comment\nk=real\n", u"A", u"k", u"real"},
        TLookupCase{"EqualsInValue", "[A]\nk=a=b\n", u"A", u"k", u"a=b"},
        TLookupCase{"NoQuotingOrEscapes", "[A]\nk=\"x\\n\"\n", u"A", u"k", u"\"x\\n\""},
        TLookupCase{"LineWithoutEquals", "[A]\nk\nk2=v\n", u"A", u"k", u""},
        TLookupCase{"KeyBeforeAnySection", "k=v\n[A]\n", u"A", u"k", u""},
        TLookupCase{"SectionTwiceIsOne", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n", u"A", u"z", u"3"},
        TLookupCase{"FirstDuplicateKeyWins", "[A]\nk=first\nK=second\n", u"A", u"k", u"first"},
        TLookupCase{"HeaderWithoutBracket", "[A\nk=v\n", u"A", u"k", u"v"},
        TLookupCase{"EmptyValue", "[A]\nk=\n", u"A", u"k", u""},
        TLookupCase{"NonLatinText", "[Lang]\nNativeLanguage=简体中文\n", u"Lang", u"NativeLanguage",
                    u"简体中文"},
        TLookupCase{"SurrogatePairs", "[A]\nk=\U0001F600\n", u"A", u"k", u"\U0001F600"},
        TLookupCase{"MissingSection", "[A]\nk=v\n", u"B", u"k", u""}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// A lone CR and a lone LF each end a line, just as CR LF does, and the last line needs no line
// end.
TEST(LanguageFile, LinesEndingInLfOrCrAloneAreLinesToo) {
    std::string bytes = Utf16File("[A]\rk=v\r\n[B]\nk=w");
    const TLanguageFile file = TLanguageFile::Parse(bytes);
    EXPECT_EQ(file.Value(u"A", u"k"), QStringLiteral("v"));
    EXPECT_EQ(file.Value(u"B", u"k"), QStringLiteral("w"));
}

// Without the FF FE mark the bytes are still expected to be decoded as UTF-16LE.
TEST(LanguageFile, TextWithoutByteOrderMarkIsStillReadAsUtf16) {
    const TLanguageFile file = TLanguageFile::Parse(Utf16File("[A]\nk=v\n", false));
    EXPECT_EQ(file.Value(u"A", u"k"), QStringLiteral("v"));
}

// Damaged files give what can still be read, or nothing, and never crash or hang.
TEST(LanguageFile, Utf8InsteadOfUtf16MatchesNothing) {
    // UTF-8 bytes, with or without their mark, are read as UTF-16 and form no section A, so the
    // lookup gives an empty text.
    const TLanguageFile file = TLanguageFile::Parse("\xEF\xBB\xBF[A]\r\nk=v\r\n");
    EXPECT_EQ(file.Value(u"A", u"k"), QString());
    const TLanguageFile plain = TLanguageFile::Parse("[A]\r\nk=v\r\n");
    EXPECT_EQ(plain.Value(u"A", u"k"), QString());
}

TEST(LanguageFile, TruncatedFileKeepsTheCompleteLines) {
    const std::string whole = Utf16File("[A]\nk=value\nlast=cut here\n");
    // Both cuts keep line k whole and the start of the cut last line.
    for (const std::size_t cut : {whole.size() - 5, whole.size() - 6}) { // odd and even length
        const TLanguageFile file = TLanguageFile::Parse(whole.substr(0, cut));
        EXPECT_EQ(file.Value(u"A", u"k"), QStringLiteral("value")) << cut;
        EXPECT_TRUE(file.Value(u"A", u"last").startsWith(QStringLiteral("cut"))) << cut;
    }
}

TEST(LanguageFile, ByteOrderMarkWithOddByteCountDropsTheLastByte) {
    // One extra byte after whole UTF-16 units is dropped and leaves the earlier lines readable; a
    // mark followed by a single byte, and an empty input, both give no sections.
    const TLanguageFile file = TLanguageFile::Parse(Utf16File("[A]\nk=v\n") + "\x41");
    EXPECT_EQ(file.Value(u"A", u"k"), QStringLiteral("v"));
    EXPECT_EQ(TLanguageFile::Parse("\xFF\xFE\x41").SectionCount(), 0);
    EXPECT_EQ(TLanguageFile::Parse("").SectionCount(), 0);
}

TEST(LanguageFile, NulCharactersEndALine) {
    // The two zero bytes form one NUL unit, which ends the line, so k's value stops at before and
    // the x after it does not join that value.
    const TLanguageFile file = TLanguageFile::Parse(
        Utf16File("[A]\nk=before") + std::string("\0\0", 2) + Utf16File("x\n", false));
    EXPECT_EQ(file.Value(u"A", u"k"), QStringLiteral("before"));
}

TEST(LanguageFile, HugeLineIsReadWhole) {
    // A 4 MiB value must come back at full length, and the line after it must still be read.
    const std::string value(4 * 1024 * 1024, 'x');
    const TLanguageFile file = TLanguageFile::Parse(Utf16File("[A]\nk=" + value + "\nnext=1\n"));
    EXPECT_EQ(file.Value(u"A", u"k").size(), static_cast<qsizetype>(value.size()));
    EXPECT_EQ(file.Value(u"A", u"next"), QStringLiteral("1"));
}

TEST(LanguageFile, BinaryGarbageParsesWithoutHarm) {
    // A file damaged at its end keeps what stands before the damage, and every name the
    // parser reports can be looked up again. (Crashes on any bytes are the fuzz target's.)
    const std::string whole = Utf16File("[Translation]\nLangCode=0409\n[GUI]\nButtonOK=OK\n");
    // The fixed seed gives the same 50 rounds on every run, so a failure can be repeated; each
    // round appends 1 to 4096 random bytes after the intact text.
    std::mt19937 random(12345);
    for (int round = 0; round < 50; ++round) {
        std::string bytes = whole;
        bytes.resize(whole.size() + 1 + random() % 4096);
        for (std::size_t n = whole.size(); n < bytes.size(); ++n)
            bytes[n] = static_cast<char>(random());
        const TLanguageFile file = TLanguageFile::Parse(bytes);
        SCOPED_TRACE(round);
        EXPECT_EQ(file.Value(u"Translation", u"LangCode"), QStringLiteral("0409"));
        EXPECT_EQ(file.Value(u"gui", u"buttonok"), QStringLiteral("OK"));
        // Every section and key pair that Names reports must be found again by HasKey.
        for (const auto& [section, key] : file.Names())
            EXPECT_TRUE(file.HasKey(section, key));
    }
}

// Load is expected to give an empty result for a missing file and for a directory, and for a real
// file a parsed table whose lookups ignore case.
TEST_F(TLanguageFolderTest, LoadAnswersNothingForMissingFilesAndFolders) {
    EXPECT_FALSE(TLanguageFile::Load(Folder / "none.ini"));
    EXPECT_FALSE(TLanguageFile::Load(Folder));
    WriteLanguage("A.ini", "[A]\nk=v\n");
    ASSERT_TRUE(TLanguageFile::Load(Folder / "A.ini"));
    EXPECT_EQ(TLanguageFile::Load(Folder / "A.ini")->Value(u"a", u"K"), QStringLiteral("v"));
}

} // namespace
