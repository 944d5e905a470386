// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/results/CsvExport.h"

#include "AppTestSupport.h"
#include "config/TextFormat.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace {

using TRecord = std::vector<std::string>;

// A strict RFC 4180 reader: records end in CR LF, a quoted field may hold commas, line
// breaks and doubled quotes; anything else after a closing quote is an error.
bool ParseCsv(const std::string& text, std::vector<TRecord>& records) {
    // Fields gather into record, and record moves into records only when CR LF ends it. Text whose
    // last record lacks CR LF leaves record non-empty, so the final return fails.
    TRecord record;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        // A quoted field. The loop header's ++i skips the opening quote. A doubled quote adds one
        // quote and steps past both, and a lone quote ends the field. Running off the end before a
        // closing quote is an unterminated field and returns false.
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return false;
                if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"')
                    field += text[++i];
                else if (text[i] == '"')
                    break;
                else
                    field += text[i];
            }
            // Steps past the closing quote. Only a comma or CR LF may follow, as checked below, so
            // text like "a"b is rejected.
            ++i;
        } else {
            // An unquoted field runs to the next comma or CR. A bare LF stays inside the field,
            // while a CR not followed by LF then fails the CR LF check.
            while (i < text.size() && text[i] != ',' && text[i] != '\r')
                field += text[i++];
        }
        // Every field ends here, including empty ones, so ",," gives an empty field. field is
        // cleared after the move so the next field starts empty.
        record.push_back(std::move(field));
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
        } else if (text.compare(i, 2, "\r\n") == 0) {
            records.push_back(std::move(record));
            record.clear();
            i += 2;
        } else {
            return false;
        }
    }
    // True only if the text ended just after a CR LF. Empty text gives true with no records.
    return record.empty();
}

const TCsvExport::THeaders kHeaders = {"File Name", "File Size", "Modify time", "Create time"};

TEST(CsvExportTest, PathsWithCommasAndQuotesReadBackAsWritten) {
    TRecords records;
    const std::vector<TItemRow> rows = {
        Row(records.Fake("/data/a, b.jpg", 44986.5, 44986.25), 0, true),
        Row(records.Fake("/data/say \"cheese\".jpg", 44986.5, 44986.25), 0),
        Row(records.Fake("/data/plain.txt", 44000, 44001), 1),
        Row(records.Fake("/data/\"quoted, too\"", 44000, 44001), 1, true)};
    // The header plus the four rows gives the five records checked below.
    const std::string text = TCsvExport::BuildCsv(kHeaders, rows, "en_US");

    std::vector<TRecord> parsed;
    ASSERT_TRUE(ParseCsv(text, parsed)) << text;
    ASSERT_EQ(parsed.size(), 5u);
    EXPECT_EQ(parsed[0], TRecord(kHeaders.begin(), kHeaders.end()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(parsed[i + 1].size(), 4u);
        EXPECT_EQ(parsed[i + 1][0], rows[i].DupFile->FileName());
        // Each fake record is expected to show the size text for zero bytes, formatted with the
        // en_US separators.
        EXPECT_EQ(parsed[i + 1][1], FormatFileSize(0, platform::NumberSeparators("en_US")));
        EXPECT_EQ(parsed[i + 1][2], DateTimeText(rows[i].DupFile->LastTime, "en_US"));
        EXPECT_EQ(parsed[i + 1][3], DateTimeText(rows[i].DupFile->CreateTime, "en_US"));
    }
    // Header fields are quoted even though none of them holds a comma or quote.
    EXPECT_TRUE(
        text.starts_with("\"File Name\",\"File Size\",\"Modify time\",\"Create time\"\r\n"));
    // The quotes inside the name appear doubled within its quoted field.
    EXPECT_NE(text.find("\"/data/say \"\"cheese\"\".jpg\""), std::string::npos);
}

// Names that would reverse, break or spoil the record show as the list shows them; the
// rest of the file is untouched and remains UTF-8.
TEST(CsvExportTest, HiddenCharactersAndInvalidBytesAreShownEscaped) {
    struct TCase {
        std::string Path;
        std::string Field;
    };
    // Each path is paired with the field expected after ParseCsv undoes the quoting. The
    // right-to-left override and the CR LF pair become <U+XXXX> text. The invalid byte 0xE9
    // becomes the literal text \xE9. Valid non-ASCII letters, the comma and the quotes come back
    // unchanged.
    const std::vector<TCase> cases = {
        {"/data/rtl\u202Etxt.exe", "/data/rtl<U+202E>txt.exe"},
        {"/data/two\r\nlines.txt", "/data/two<U+000D><U+000A>lines.txt"},
        {"/data/caf\xE9.txt", "/data/caf\\xE9.txt"},
        {"/data/Grüße, 日本 \"q\".txt", "/data/Grüße, 日本 \"q\".txt"},
    };
    TRecords records;
    std::vector<TItemRow> rows;
    for (const TCase& c : cases)
        rows.push_back(Row(records.Fake(c.Path, 44000, 44000), 0));
    const std::string text = TCsvExport::BuildCsv(kHeaders, rows, "en_US");
    // The whole output is valid UTF-8 even though one name holds an invalid byte.
    EXPECT_TRUE(platform::IsValidUtf8(text));
    std::vector<TRecord> parsed;
    ASSERT_TRUE(ParseCsv(text, parsed)) << text;
    // Exactly one record per case plus the header, so the escaped CR LF in a name never starts a
    // new record.
    ASSERT_EQ(parsed.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(parsed[i + 1][0], cases[i].Field);
}

TEST(CsvExportTest, WritingReplacesTheFileOrTellsWhyNot) {
    TPrivateDataTree tree;
    TRecords records;
    const std::vector<TItemRow> rows = {Row(records.Fake("/x", 44000, 44000), 0)};
    // The target already holds longer text, so the check below shows that the old content is
    // replaced, with no leftover tail.
    const std::string target = tree.Write("out.csv", "old and much longer content than the new");
    // An empty string means success.
    EXPECT_EQ(TCsvExport::WriteCsv(target, kHeaders, rows), "");
    EXPECT_EQ(ReadFile(target), TCsvExport::BuildCsv(kHeaders, rows));

    // A missing parent folder yields a non-empty error, and the next checks confirm that the
    // folder is not created.
    const std::string error = TCsvExport::WriteCsv(tree / "no folder/out.csv", kHeaders, rows);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Exists(tree / "no folder"));
}

} // namespace
