// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextCodec.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using platform::TByteOrder;

// One text as UTF-8 and as UTF-16LE. The big-endian form is derived in the test by swapping each
// byte pair.
struct TUtf16Case {
    const char* Name;
    std::string Utf8;
    std::string Little; ///< the same text as UTF-16LE, no byte-order mark
};

class Utf16Test : public ::testing::TestWithParam<TUtf16Case> {};

TEST_P(Utf16Test, RoundTripsInBothByteOrders) {
    const TUtf16Case& c = GetParam();
    EXPECT_EQ(platform::Utf8ToUtf16(c.Utf8), c.Little);
    EXPECT_EQ(platform::Utf16ToUtf8(c.Little), c.Utf8);
    std::string big = c.Little;
    // The bound i + 1 < size stops before an odd last byte. The cases here all have even lengths.
    for (std::size_t i = 0; i + 1 < big.size(); i += 2)
        std::swap(big[i], big[i + 1]);
    EXPECT_EQ(platform::Utf8ToUtf16(c.Utf8, TByteOrder::boBigEndian), big);
    EXPECT_EQ(platform::Utf16ToUtf8(big, TByteOrder::boBigEndian), c.Utf8);
}

// Cases holding zero bytes are built with an explicit length, because a plain literal would end at
// the first zero. Each test is named after its Name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16Test,
    ::testing::Values(TUtf16Case{"Empty", "", ""}, TUtf16Case{"Ascii", "Ab", {"A\0b\0", 4}},
                      TUtf16Case{"Umlaut", "\xC3\xBC", {"\xFC\0", 2}},
                      TUtf16Case{"Kanji", "\xE6\x97\xA5", "\xE5\x65"},
                      // A character outside the BMP: a surrogate pair, high unit first.
                      TUtf16Case{"Emoji", "\xF0\x9F\x98\x80", {"\x3D\xD8\x00\xDE", 4}},
                      // A leading U+FEFF is text, never taken for a byte-order mark.
                      TUtf16Case{"LeadingFeff", "\xEF\xBB\xBFx", {"\xFF\xFEx\0", 4}},
                      TUtf16Case{"ReversedFeff", "\xEF\xBF\xBEx", {"\xFE\xFFx\0", 4}},
                      TUtf16Case{"Nul", {"a\0b", 3}, {"a\0\0\0b\0", 6}}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// An odd last byte has no partner and is dropped in either byte order. Three bytes give the one
// character "A" whether read little- or big-endian.
TEST(Utf16Test, DropsATrailingOddByte) {
    EXPECT_EQ(platform::Utf16ToUtf8({"A\0B", 3}), "A");
    EXPECT_EQ(platform::Utf16ToQString({"\0A\0", 3}, TByteOrder::boBigEndian), QStringLiteral("A"));
}

// An invalid UTF-8 byte does not abort the conversion. The "a" before it is kept, and the bad byte
// becomes a single replacement unit.
TEST(Utf16Test, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    EXPECT_EQ(platform::Utf8ToUtf16("a\xFF"), std::string("a\0\xFD\xFF", 4));
}

} // namespace
