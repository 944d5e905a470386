// SPDX-License-Identifier: GPL-3.0-or-later
// Names made safe to show and to log: what gets escaped, what stays byte for byte, and that
// the log form can be undone.
#include "config/VisibleText.h"

#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace {

// Label names the generated test, and Shown is what VisibleText must make of the bytes in Name.
struct TShownCase {
    const char* Label;
    std::string Name;
    std::string Shown;
};

class VisibleTextTest : public testing::TestWithParam<TShownCase> {};

// Controls, line and paragraph separators, bidirectional marks and invisible format characters
// become <U+XXXX>. Letters of any script, emoji and the zero-width joiners stay as they are.
TEST_P(VisibleTextTest, BytesAndQStringAgree) {
    const TShownCase& c = GetParam();
    EXPECT_EQ(VisibleText(c.Name), c.Shown);
    // The QString form has no invalid bytes to show; for the other cases it must agree.
    if (c.Shown.find("\\x") == std::string::npos) {
        EXPECT_EQ(VisibleText(QString::fromStdString(c.Name)).toStdString(), c.Shown);
    }
}

// A backslash is not escaped, so text that only looks like an escape stays as written. Each byte
// that fails UTF-8 decoding is shown on its own as \xHH; this covers overlong forms, encoded
// surrogates and code points past the Unicode range. The last valid four-byte sequence stays.
INSTANTIATE_TEST_SUITE_P(
    Names, VisibleTextTest,
    testing::Values(
        TShownCase{"Plain", "report 2023 (copy).pdf", "report 2023 (copy).pdf"},
        TShownCase{"OtherScripts", "Grüße ☃ 日本 שלום عربي.txt", "Grüße ☃ 日本 שלום عربي.txt"},
        TShownCase{"JoinersStay", "ندا\u200Cیی 👨\u200D👩.png", "ندا\u200Cیی 👨\u200D👩.png"},
        TShownCase{"BackslashAndEscapeLookalikeStay", "a\\x41<U+1>", "a\\x41<U+1>"},
        TShownCase{"RightToLeftOverride", "rtl\u202Etxt.exe", "rtl<U+202E>txt.exe"},
        TShownCase{"IsolatesAndMarks", "\u2066a\u2069\u200Fb\u061C\u200E",
                   "<U+2066>a<U+2069><U+200F>b<U+061C><U+200E>"},
        TShownCase{"LineBreaks", "a\nb\rc\u2028d\u0085", "a<U+000A>b<U+000D>c<U+2028>d<U+0085>"},
        TShownCase{"TabEscapeAndDelete", "a\tb\x1B[31mc\x7F", "a<U+0009>b<U+001B>[31mc<U+007F>"},
        TShownCase{"InvisibleLookalikes", "re\u00ADport\u200B\uFEFF\u2060.pdf",
                   "re<U+00AD>port<U+200B><U+FEFF><U+2060>.pdf"},
        TShownCase{"InvalidBytes", "a\xFF\xC3(b\xE2\x82", "a\\xFF\\xC3(b\\xE2\\x82"},
        TShownCase{"OverlongAndSurrogate", "\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},
        TShownCase{"BeyondUnicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        TShownCase{"LongestValid", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        TShownCase{"Empty", "", ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.Label); });

// A QString can hold unpaired UTF-16 surrogates, which have no UTF-8 form; each is shown as
// <U+XXXX> instead of being dropped.
TEST(VisibleTextQString, LoneSurrogatesAreShown) {
    QString text = QStringLiteral("a");
    text += QChar(0xD800);
    text += u'b';
    text += QChar(0xDC01);
    EXPECT_EQ(VisibleText(text), QStringLiteral("a<U+D800>b<U+DC01>"));
}

// Undoes EscapedLogText; false on an escape it never writes.
bool Unescape(const std::string& text, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // A backslash at the very end has no escape letter after it, so the text is refused.
        if (++i >= text.size())
            return false;
        // Only four escapes are accepted: \\, \r, \n, and \x with two hex digits. The check i + 2
        // < size makes sure both digits are there, and i += 2 steps past them.
        if (text[i] == '\\')
            bytes += '\\';
        else if (text[i] == 'r')
            bytes += '\r';
        else if (text[i] == 'n')
            bytes += '\n';
        else if (text[i] == 'x' && i + 2 < text.size())
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)), i += 2;
        else
            return false;
    }
    return true;
}

// Each name must come out with no CR, LF or NUL, no byte below 0x20 and no DEL, as valid UTF-8,
// and back to its exact bytes through Unescape. So a name with a line break cannot make a log line
// of its own.
TEST(EscapedLogText, NoLineBreakOrInvalidByteSurvivesAndTheEscapesUndo) {
    // The third name holds CR LF followed by text shaped like a log line. The NUL name gets an
    // explicit length of 13, since a literal alone would stop at the NUL.
    const std::vector<std::string> names = {
        "/data/plain name, with comma.txt",
        "/data/Grüße 日本.jpg",
        "/x\r\n2023-03-01 12:00:00 File:/forged DelSuccess:True",
        "/x\n",
        "/back\\slash\\x41\\n",
        "/nel\u0085ls\u2028ps\u2029end",
        std::string("/nul\0tab\tdel\x7F", 13),
        "/bad\xFF\xFE\xC3",
        "/rtl\u202Etxt.exe",
    };
    for (const std::string& name : names) {
        const std::string escaped = EscapedLogText(name);
        // The length 3 keeps the NUL in the set of characters searched for.
        EXPECT_EQ(escaped.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << escaped;
        for (const char c : escaped)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << escaped;
        EXPECT_TRUE(platform::IsValidUtf8(escaped)) << escaped;
        std::string back;
        // ASSERT ends the test at a name that does not unescape, so EXPECT_EQ never compares a
        // partial result.
        ASSERT_TRUE(Unescape(escaped, back)) << escaped;
        EXPECT_EQ(back, name);
    }
    // Ordinary names, any script, stay byte for byte; the override is not a line break.
    EXPECT_EQ(EscapedLogText(names[0]), names[0]);
    EXPECT_EQ(EscapedLogText(names[1]), names[1]);
    // Unlike VisibleText, EscapedLogText leaves the right-to-left override as written.
    EXPECT_EQ(EscapedLogText(names.back()), names.back());
    // The backslash is doubled, so every backslash in the output starts an escape.
    EXPECT_EQ(EscapedLogText("/a\r\nb\\"), "/a\\r\\nb\\\\");
    // U+0085 is valid UTF-8 but a line break, so its two bytes are escaped one by one, in the same
    // \xHH form as the invalid byte.
    EXPECT_EQ(EscapedLogText("\u0085\xFF"), "\\xC2\\x85\\xFF");
}

} // namespace
