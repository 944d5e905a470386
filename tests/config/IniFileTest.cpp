// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IniFile.h"

#include "../common/TempFolder.h"
#include "../common/Utf16Le.h"
#include "config/IniListLine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

// Returns 0 when stat fails; the tests compare inodes to tell a file rewritten in place from one
// replaced by a new file.
ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Covers blanks around values, quoted values, empty and value-less keys, keys repeated in another
// case, a comment line and a section that appears twice in different case.
const std::string kSample = "; settings\n"
                            "[General]\n"
                            "Language = German \n"
                            "quoted=\"  padded  \"\n"
                            "single='x'\n"
                            "Empty=\n"
                            "NoEquals\n"
                            "Dup=first\n"
                            "dup=second\n"
                            "\n"
                            "[Other]\n"
                            "Key=other\n"
                            "[general]\n"
                            "Late=from the second block\n"
                            "Dup=third\n";

struct TReadCase {
    const char* Section;
    const char* Key;
    const char* Expected;
};

class IniReadTest : public ::testing::TestWithParam<TReadCase> {};

// Each case reads one key with "<default>" as the fallback, so a key that is not found shows up as
// that text.
TEST_P(IniReadTest, ReadsAsTheSystemServicesDid) {
    const TIniFile ini = TIniFile::FromBytes(kSample);
    EXPECT_EQ(ini.ReadString(GetParam().Section, GetParam().Key, "<default>"), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(TReadCase{"General", "Language", "German"},   // blanks dropped
                      TReadCase{"GENERAL", "language", "German"},   // no case
                      TReadCase{"General", "quoted", "  padded  "}, // one pair of quotes
                      TReadCase{"General", "single", "x"},
                      TReadCase{"General", "Empty", ""},                     // present, empty
                      TReadCase{"General", "NoEquals", ""},                  // key without value
                      TReadCase{"General", "Dup", "first"},                  // first one counts
                      TReadCase{"General", "Late", "from the second block"}, // one section
                      TReadCase{"General", "; settings", "<default>"},       // a comment
                      TReadCase{"General", "Missing", "<default>"},
                      TReadCase{"Nowhere", "Key", "<default>"}));

// ReadSection lists each key once, in first-seen order across both General blocks, so "dup" and
// the second "Dup" do not add entries; ReadSectionLines gives 7 lines from the first block plus 2
// from the second, 9 in all, leaving out the blank line.
TEST(IniFileTest, SectionsListKeysOnceAndLinesAll) {
    const TIniFile ini = TIniFile::FromBytes(kSample);
    EXPECT_EQ(ini.ReadSection("general"),
              (std::vector<std::string>{"Language", "quoted", "single", "Empty", "NoEquals", "Dup",
                                        "Late"}));
    EXPECT_EQ(ini.ReadSectionLines("Other"), std::vector<std::string>{"Key=other"});
    EXPECT_EQ(ini.ReadSectionLines("General").size(), 9u);
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("InPath"));
}

// The limit counts characters, not bytes: 'é' takes two UTF-8 bytes, so 2046 'b' plus two 'é' is
// 2048 characters, and the cut keeps only the first 'é'.
TEST(IniFileTest, ValuesAreCutAt2047Characters) {
    const std::string longValue(3000, 'a');
    const std::string wide = std::string(2046, 'b') + "\xC3\xA9\xC3\xA9"; // 2048 characters
    const TIniFile ini = TIniFile::FromBytes("[S]\nLong=" + longValue + "\nWide=" + wide + "\n");
    EXPECT_EQ(ini.ReadString("S", "Long", ""), std::string(2047, 'a'));
    EXPECT_EQ(ini.ReadString("S", "Wide", ""), std::string(2046, 'b') + "\xC3\xA9");
}

struct TIntegerCase {
    const char* Text;
    std::int64_t As32; ///< -99 for the default
    std::int64_t As64;
};

class IniIntegerTest : public ::testing::TestWithParam<TIntegerCase> {};

// The same text is read as a 32-bit and as a 64-bit integer; a value a reader cannot take gives
// -99, the default.
TEST_P(IniIntegerTest, ParsesDecimalAndHex) {
    const TIniFile ini = TIniFile::FromBytes(std::string("[S]\nN=") + GetParam().Text + "\n");
    EXPECT_EQ(ini.ReadInteger("S", "N", -99), GetParam().As32);
    EXPECT_EQ(ini.ReadInt64("S", "N", -99), GetParam().As64);
}

// "0x" and "$" both mark hex; "$FFFFFFFF" reads as -1 in 32 bits but 4294967295 in 64; decimal
// text out of range gives the default instead of wrapping; trailing text, empty text, bare
// prefixes and fractions also give the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniIntegerTest,
    ::testing::Values(TIntegerCase{"12", 12, 12}, TIntegerCase{"-5", -5, -5},
                      TIntegerCase{"+7", 7, 7}, TIntegerCase{"0x1F", 31, 31},
                      TIntegerCase{"$ff", 255, 255}, TIntegerCase{"$FFFFFFFF", -1, 4294967295},
                      TIntegerCase{"2147483647", 2147483647, 2147483647},
                      TIntegerCase{"2147483648", -99, 2147483648},
                      TIntegerCase{"-2147483648", -2147483648LL, -2147483648LL},
                      TIntegerCase{"4294967296", -99, 4294967296},
                      TIntegerCase{"9223372036854775807", -99, INT64_MAX},
                      TIntegerCase{"9223372036854775808", -99, -99},
                      TIntegerCase{"-9223372036854775808", -99, INT64_MIN},
                      TIntegerCase{"12abc", -99, -99}, TIntegerCase{"", -99, -99},
                      TIntegerCase{"0x", -99, -99}, TIntegerCase{"-", -99, -99},
                      TIntegerCase{"1.5", -99, -99}));

// Any integer other than 0 counts as true; text that is not an integer gives the default.
TEST(IniFileTest, BooleansAreIntegers) {
    const TIniFile ini = TIniFile::FromBytes("[S]\nA=1\nB=0\nC=2\nD=yes\n");
    EXPECT_TRUE(ini.ReadBool("S", "A", false));
    EXPECT_FALSE(ini.ReadBool("S", "B", true));
    EXPECT_TRUE(ini.ReadBool("S", "C", false));
    EXPECT_TRUE(ini.ReadBool("S", "D", true)); // unreadable: the default
    EXPECT_FALSE(ini.ReadBool("S", "D", false));
}

// Changing a key keeps its spelling as found ("language") and its CR LF end; a new key goes after
// the section's last entry, before the blank line; a new section goes at the end of the file.
TEST(IniFileTest, WritesTouchOnlyTheirLines) {
    TIniFile ini = TIniFile::FromBytes("; keep me\r\n[General]\r\nlanguage=English\r\n"
                                       "Unknown=kept\r\n\r\n[Mine]\r\nA=1\r\n");
    EXPECT_TRUE(ini.WriteString("General", "Language", "German"));
    EXPECT_TRUE(ini.WriteString("General", "AutoUpdate", "2")); // after the last entry
    EXPECT_TRUE(ini.WriteString("Added", "Key", "value"));
    EXPECT_EQ(ini.ToBytes(), "; keep me\r\n[General]\r\nlanguage=German\r\nUnknown=kept\r\n"
                             "AutoUpdate=2\r\n\r\n[Mine]\r\nA=1\r\n[Added]\r\nKey=value\r\n");
}

// Blanks at either end and surrounding quotes would be stripped on reading, so the writer must
// protect them; a line break cannot be stored, so the value is cut at it.
TEST(IniFileTest, ValuesThatWouldNotReadBackAreQuotedOrCut) {
    TIniFile ini = TIniFile::FromBytes("");
    const std::pair<std::string, std::string> cases[] = {
        {" lead", " lead"},   {"trail\t", "trail\t"}, {"\"both\"", "\"both\""}, {"'x'", "'x'"},
        {"\"half", "\"half"}, {"one\ntwo", "one"},    {"cr\rlf", "cr"},         {"", ""},
        {"a=b", "a=b"}};
    for (const auto& [written, read] : cases) {
        ASSERT_TRUE(ini.WriteString("S", "K", written));
        // The whole file is parsed again each time, so the check covers the writer and the reader
        // together.
        EXPECT_EQ(TIniFile::FromBytes(ini.ToBytes()).ReadString("S", "K", "?"), read) << written;
    }
}

// Names that could not be read back as the same name are refused, and nothing is written.
TEST(IniFileTest, RefusesNamesThatCannotBeStored) {
    TIniFile ini = TIniFile::FromBytes("");
    for (const char* key : {"", "a=b", " lead", "trail ", "[x", ";x", "a\nb"})
        EXPECT_FALSE(ini.WriteString("S", key, "v")) << key;
    for (const char* section : {"", "a]b", " lead", "a\nb"})
        EXPECT_FALSE(ini.WriteString(section, "K", "v")) << section;
    EXPECT_EQ(ini.ToBytes(), "");
}

// EraseSection matches without case, so both [A] and [a] go; AppendSectionLine then adds a new
// section at the end.
TEST(IniFileTest, EraseSectionRemovesEveryOccurrence) {
    TIniFile ini = TIniFile::FromBytes("[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n");
    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
    EXPECT_TRUE(ini.AppendSectionLine("A", "new=1"));
    EXPECT_TRUE(ini.AppendSectionLine("A", "new=2")); // a line list keeps both
    EXPECT_EQ(ini.ToBytes(), "[B]\ny=2\n[A]\nnew=1\nnew=2\n");
    // A line that would read as a different key or as a section header is refused.
    EXPECT_FALSE(ini.AppendSectionLine("A", " x=1"));
    EXPECT_FALSE(ini.AppendSectionLine("A", "[x]=1"));
}

// Text is decoded from UTF-16LE into UTF-8 strings, and UpdateFile writes back UTF-16LE with the
// file's CR LF line ends.
TEST(IniFileTest, Utf16FilesStayUtf16WithTheirLineEnds) {
    TTempFolder folder;
    folder.Write("c.ini", Utf16Le("[General]\r\nName=Grüße 日本\r\n"));
    TIniFile ini(folder / "c.ini");
    EXPECT_EQ(ini.Encoding(), TIniEncoding::ieUtf16Le);
    EXPECT_EQ(ini.ReadString("general", "name", ""), "Grüße 日本");
    ini.WriteString("General", "Other", "Ω");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(folder.Read("c.ini"), Utf16Le("[General]\r\nName=Grüße 日本\r\nOther=Ω\r\n"));

    // A second byte-order mark is text like any other and survives (Qt would drop it).
    const std::string twice = Utf16Le("\uFEFF[S]\r\nK=v\r\n");
    EXPECT_EQ(TIniFile::FromBytes(twice).ToBytes(), twice);
}

TEST(IniFileTest, DamagedInputReadsWhatItCan) {
    // A stray byte after UTF-16 text, UTF-8 behind its BOM, binary garbage, a huge line.
    std::string odd = Utf16Le("[S]\r\nK=v\r\n") + "\x41";
    // Even with one odd byte after the UTF-16 text, the key still reads.
    EXPECT_EQ(TIniFile::FromBytes(odd).ReadString("S", "K", ""), "v");
    const TIniFile bom = TIniFile::FromBytes("\xEF\xBB\xBF[S]\nK=v\n");
    EXPECT_EQ(bom.ReadString("S", "K", ""), "v");
    EXPECT_EQ(bom.Encoding(), TIniEncoding::ieUtf8Bom);
    std::string garbage;
    // Bytes come from a fixed formula, so the garbage is the same on every run.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 131 + 7) % 256);
    EXPECT_EQ(TIniFile::FromBytes(garbage + "\n[S]\nK=v\n").ReadString("S", "K", ""), "v");
    TIniFile loneCr = TIniFile::FromBytes("[S]\nK=5\rJ=6\r"); // a lone CR ends a line too
    EXPECT_EQ(loneCr.ReadInteger("S", "K", 0), 5);
    EXPECT_EQ(loneCr.ReadInteger("S", "J", 0), 6);
    loneCr.WriteString("S", "L", "1");
    // The existing lines keep their lone CRs; only the added line ends with LF.
    EXPECT_EQ(loneCr.ToBytes(), "[S]\nK=5\rJ=6\rL=1\n");
    // A value of 5,000,000 characters is cut to MaxValueChars, and the line after it still parses.
    const TIniFile huge = TIniFile::FromBytes("[S]\nK=" + std::string(5'000'000, 'x') + "\nL=1\n");
    EXPECT_EQ(huge.ReadString("S", "K", "").size(), TIniFile::MaxValueChars);
    EXPECT_EQ(huge.ReadInteger("S", "L", 0), 1);
}

// If the bytes would not change, UpdateFile leaves the file alone, mixed line ends included; a
// real change replaces the file, which gives it a new inode.
TEST(IniFileTest, SavingUnchangedContentDoesNotTouchTheFile) {
    TTempFolder folder;
    folder.Write("c.ini", "[S]\r\nK=v\n"); // mixed line ends
    TIniFile ini(folder / "c.ini");
    const ino_t before = Inode(folder / "c.ini");
    ini.WriteString("S", "K", "v");
    ASSERT_TRUE(ini.UpdateFile());
    // The same inode and the same bytes show the file was not rewritten.
    EXPECT_EQ(Inode(folder / "c.ini"), before);
    EXPECT_EQ(folder.Read("c.ini"), "[S]\r\nK=v\n");

    ini.WriteString("S", "K", "w");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_NE(Inode(folder / "c.ini"), before); // replaced through a rename
    EXPECT_EQ(folder.Read("c.ini"), "[S]\r\nK=w\n");
}

// A directory or a FIFO at the path is not Readable, and UpdateFile must fail instead of replacing
// it; a missing file counts as readable, but UpdateFile must not create missing parent folders.
TEST(IniFileTest, AFileThatCannotBeReadIsNeverReplaced) {
    TTempFolder folder;
    std::filesystem::create_directories(folder / "dir.ini");
    TIniFile notAFile(folder / "dir.ini");
    EXPECT_FALSE(notAFile.Readable());
    notAFile.WriteString("S", "K", "v");
    EXPECT_FALSE(notAFile.UpdateFile());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir.ini"));

    // A FIFO in its place must not stall the reader.
    ASSERT_EQ(::mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
    // Readable must return instead of blocking on a FIFO that no process writes to.
    EXPECT_FALSE(TIniFile(folder / "fifo.ini").Readable());

    TIniFile missingFolder(folder / "no/such/c.ini");
    EXPECT_TRUE(missingFolder.Readable());
    missingFolder.WriteString("S", "K", "v");
    EXPECT_FALSE(missingFolder.UpdateFile());
    EXPECT_FALSE(std::filesystem::exists(folder / "no"));
}

// FormatListLine must encode any key text, even with '=', quotes, brackets, blanks or line breaks,
// so that ParseListLine returns it unchanged.
TEST(IniListLineTest, EveryTextSurvivesAsAKey) {
    const char* keys[] = {"/home/u/Photos", "C:\\Data\\",  "a=b",  "=start", " lead",
                          "trail ",         "\ttab",       "[x]",  ";x",     "\"q\"",
                          "back\\slash\"",  "line\nbreak", "cr\r", "",       "日本=語",
                          "\"a\"b"};
    TIniFile ini = TIniFile::FromBytes("");
    for (const char* key : keys)
        ASSERT_TRUE(ini.AppendSectionLine("List", FormatListLine(key, "7"))) << key;
    // Checked both as written and after conversion to UTF-16LE, so the encoding must survive the
    // change of encoding.
    for (const std::string& bytes : {ini.ToBytes(), Utf16Le(ini.ToBytes())}) {
        const std::vector<std::string> lines = TIniFile::FromBytes(bytes).ReadSectionLines("List");
        ASSERT_EQ(lines.size(), std::size(keys));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string key, value;
            ParseListLine(lines[i], key, value);
            EXPECT_EQ(key, keys[i]);
            EXPECT_EQ(value, "7");
        }
    }
}

// Plain lines split at their last '=' with blanks trimmed from both parts; a quoted key counts
// only when its closing quote is followed by optional blanks and '='.
TEST(IniListLineTest, PlainLinesSplitAtTheirLastEqualsSign) {
    const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
        {"C:\\Windows=7", {"C:\\Windows", "7"}},
        {"*.tmp=", {"*.tmp", ""}},
        {"/data", {"/data", ""}},
        {"a = 9 ", {"a", "9"}},
        {"a=b=7", {"a=b", "7"}}, // a text with "=" from an older file
        {"x==", {"x=", ""}},
        {"\"a=b\"=8x=", {"\"a=b\"=8x", ""}}, // a value holding "=": not quoted after all
        {"\"open=1", {"\"open", "1"}},       // no closing quote: plain
        {"\"a\"b=1", {"\"a\"b", "1"}},       // text after the quotes: plain
        {"\"x\" = 3", {"x", "3"}}};
    for (const auto& [line, expected] : cases) {
        std::string key, value;
        ParseListLine(line, key, value);
        EXPECT_EQ(std::make_pair(key, value), expected) << line;
    }
}

} // namespace
