// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileManager.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Each case pairs raw path bytes, which need not be valid UTF-8, with the exact URI text expected
// back for them.
struct TUriCase {
    QByteArray Path;
    const char* Uri;
};

class FileUriTest : public ::testing::TestWithParam<TUriCase> {};

// The file manager and the desktop's opener get the URI; it must name the scanned bytes.
TEST_P(FileUriTest, KeepsEveryByteOfThePath) {
    // The URI is checked three ways: as returned, as QUrl re-encodes it in strict mode, and by
    // percent-decoding the URL's path back to the original bytes, so no byte may be dropped,
    // re-encoded or read as another character.
    const QString uri = platform::FileUri(GetParam().Path);
    EXPECT_EQ(uri.toStdString(), GetParam().Uri);
    const QUrl url(uri, QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.toEncoded().toStdString(), GetParam().Uri);
    EXPECT_EQ(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()),
              GetParam().Path);
}

// The cases cover a space, two bytes that are not valid UTF-8, a valid UTF-8 letter, the URI
// delimiters '#', '?' and '%', which must all be escaped, and the bare root folder.
INSTANTIATE_TEST_SUITE_P(Paths, FileUriTest,
                         ::testing::Values(TUriCase{"/tmp/a b.txt", "file:///tmp/a%20b.txt"},
                                           TUriCase{"/x/bad\xFF\xFE", "file:///x/bad%FF%FE"},
                                           TUriCase{"/\xC3\xBC", "file:///%C3%BC"},
                                           TUriCase{"/a#b?c%d", "file:///a%23b%3Fc%25d"},
                                           TUriCase{"/", "file:///"}));

} // namespace
