// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CsvWriter.h"
#include "cli/JsonWriter.h"
#include "cli/SummaryWriter.h"
#include "cli/TextWriter.h"
#include "engine/FileStore.h"
#include "engine/IsoDateTime.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// 2023-03-15T12:00:00 and 2000-01-01T06:00:00 as TDateTime.
constexpr TDateTime kModified = 45000.5;
// Whole days count from 1899-12-30 and the fraction is the time of day: .25 is 06:00 and .5 is
// 12:00.
constexpr TDateTime kCreated = 36526.25;

// All 16 bytes are the same, so the expected hex is the byte repeated: 0xAB gives "AB" sixteen
// times.
TMd5Digest Digest(std::uint8_t fill) {
    std::array<std::uint8_t, 16> bytes{};
    bytes.fill(fill);
    return TMd5Digest(bytes);
}

/// Two groups whose names need quoting in CSV and one that is not valid UTF-8.
class WriterTest : public testing::Test {
protected:
    // Group 0 has a comma, a quote and a newline in its paths; group 1 has a stray 0xFF byte next
    // to a valid é.
    void SetUp() override {
        Add(0, "/data/a,b/", "x\"y.txt", 3, Digest(0xAB));
        Add(0, "/data/", "line\nbreak", 3, Digest(0xAB));
        Add(1, "/data/", "bad\xff.bin", 5, Digest(0x01));
        Add(1, "/data/", "caf\xc3\xa9.bin", 5, Digest(0x01));
    }
    // FFiles owns each file while FGroups holds only raw pointers to them, so both must live as
    // long as the fixture.
    void Add(std::size_t group, std::string_view folder, const char* name, std::int64_t size,
             TMd5Digest md5) {
        auto file = std::make_unique<TDuplicateFile>();
        file->FolderEntry = FStore.NewFolder(folder, 0);
        file->Name = name;
        file->CreateTime = kCreated;
        file->LastTime = kModified;
        file->FileSize = size;
        file->Md5 = md5;
        file->bDel = true;
        // Grows the group list to at least group + 1 entries and never shrinks it.
        FGroups.resize(std::max(FGroups.size(), group + 1));
        FGroups[group].push_back(file.get());
        FFiles.push_back(std::move(file));
    }
    // Every writer gets the same groups and report values; the summary test shows that 1.25 is
    // printed as the elapsed seconds.
    std::string Write(TResultWriter&& writer, TCliMode mode) const {
        std::ostringstream out;
        writer.Write(out, TResultReport{FGroups, mode, 10, 1.25, false});
        return out.str();
    }
    TFileStore FStore;
    std::vector<std::unique_ptr<TDuplicateFile>> FFiles;
    TDuplicateResult FGroups;
};

// One path per line, folder and name joined with nothing escaped, and a blank line only between
// groups.
TEST_F(WriterTest, TextListsPathsWithBlankLinesBetweenGroups) {
    EXPECT_EQ(Write(TTextWriter(), cmHash), "/data/a,b/x\"y.txt\n/data/line\nbreak\n\n"
                                            "/data/bad\xff.bin\n/data/caf\xc3\xa9.bin\n");
}

// A plain RFC 4180 reader: enough to prove that every field comes back as it went in.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    // Starts with one row holding one empty field, which the first character extends.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes a doubled quote is one literal quote, and any other quote opens or closes
        // quoting. Outside quotes a comma starts a field, CR LF starts a row, and a lone CR or LF
        // is a failure.
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"')
            rows.back().back() += text[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ',')
            rows.back().emplace_back();
        else if (!quoted && text.compare(i, 2, "\r\n") == 0)
            rows.emplace_back(1), ++i;
        else if (!quoted && (c == '\n' || c == '\r'))
            ADD_FAILURE() << "bare line break outside quotes at " << i;
        else
            rows.back().back() += c;
    }
    // After the final CR LF a new empty row has begun. It must be the only thing left, and is then
    // dropped.
    EXPECT_FALSE(quoted);
    EXPECT_EQ(rows.back(), std::vector<std::string>(1)) << "last line must end with CR LF";
    rows.pop_back();
    return rows;
}

// The header comes first, then one row per file, with groups numbered from 1, ISO times and
// upper-case hex digests. Fields holding a comma, a quote or a newline come back intact, and the
// 0xFF byte is written unchanged. In name mode the md5 field is empty.
TEST_F(WriterTest, CsvReadsBackFieldForField) {
    using Row = std::vector<std::string>;
    const std::string md5b = "01010101010101010101010101010101";
    const std::string times = "2023-03-15T12:00:00";
    const auto rows = ReadCsv(Write(TCsvWriter(), cmHash));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (Row{"group", "path", "size", "modified", "created", "md5"}));
    EXPECT_EQ(rows[1], (Row{"1", "/data/a,b/x\"y.txt", "3", times, "2000-01-01T06:00:00",
                            "ABABABABABABABABABABABABABABABAB"}));
    EXPECT_EQ(rows[2][1], "/data/line\nbreak");
    EXPECT_EQ(rows[3], (Row{"2", "/data/bad\xff.bin", "5", times, "2000-01-01T06:00:00", md5b}));
    EXPECT_EQ(rows[4][1], "/data/caf\xc3\xa9.bin");
    EXPECT_EQ(ReadCsv(Write(TCsvWriter(), cmName))[1][5], "");
}

TEST_F(WriterTest, JsonParsesBackInResultOrder) {
    // Groups are an array of arrays in result order, and mode is written by name.
    const auto json = nlohmann::json::parse(Write(TJsonWriter(), cmPartial));
    EXPECT_EQ(json["mode"], "partial");
    ASSERT_EQ(json["groups"].size(), 2u);
    const auto& first = json["groups"][0];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]["path"], "/data/a,b/x\"y.txt");
    EXPECT_EQ(first[1]["path"], "/data/line\nbreak");
    EXPECT_EQ(first[0]["size"], 3);
    EXPECT_EQ(first[0]["modified"], "2023-03-15T12:00:00");
    EXPECT_EQ(first[0]["created"], "2000-01-01T06:00:00");
    EXPECT_EQ(first[0]["md5"], "ABABABABABABABABABABABABABABABAB");
    // Invalid UTF-8 is replaced, valid UTF-8 kept.
    EXPECT_EQ(json["groups"][1][0]["path"], "/data/bad\xef\xbf\xbd.bin");
    EXPECT_EQ(json["groups"][1][1]["path"], "/data/caf\xc3\xa9.bin");
}

// Outside the MD5 modes the digest is an empty string. An empty result still writes an empty
// "groups" array, and a report with only two fields uses the defaults for the rest.
TEST_F(WriterTest, JsonHasEmptyDigestOutsideMd5ModesAndNoGroupsWhenNoneFound) {
    const auto json = nlohmann::json::parse(Write(TJsonWriter(), cmEmpty));
    EXPECT_EQ(json["mode"], "empty");
    EXPECT_EQ(json["groups"][0][0]["md5"], "");
    std::ostringstream out;
    const TDuplicateResult none;
    TJsonWriter().Write(out, TResultReport{none, cmHash});
    EXPECT_EQ(nlohmann::json::parse(out.str()),
              nlohmann::json::parse(R"({"mode": "hash", "groups": []})"));
}

TEST_F(WriterTest, SummaryCountsGroupsFilesAndExtraCopies) {
    // Every file past the first in a group counts: groups of 3-byte and 5-byte pairs give 3 + 5 =
    // 8.
    EXPECT_EQ(TSummaryWriter::ExtraBytes(FGroups), 3 + 5);
    const std::string text = Write(TSummaryWriter(), cmHash);
    EXPECT_NE(text.find("Duplicate groups:      2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Files in groups:       4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Taken by extra copies: 8 bytes\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Elapsed:               1.25 s\n"), std::string::npos) << text;
    // In folders mode the same count is labelled as folders.
    const std::string folders = Write(TSummaryWriter(), cmFolders);
    EXPECT_NE(folders.find("Folders in groups:     4\n"), std::string::npos) << folders;
}

// Day 0 is 1899-12-30, and 36585 lands on 2000-02-29, so 2000 counts as a leap year. Times round
// to the nearest second: 59.4 s gives 59, and 0.9999999999 of a day is 86399.99999 s, which rounds
// to the next midnight. Negative values count back linearly: −1.5 is 1.5 days before day 0. NaN
// and values out of range give an empty string.
TEST(IsoDateTimeTest, ConvertsDaysSince1899) {
    EXPECT_EQ(IsoDateTime(0), "1899-12-30T00:00:00");
    EXPECT_EQ(IsoDateTime(kModified), "2023-03-15T12:00:00");
    EXPECT_EQ(IsoDateTime(36526.25), "2000-01-01T06:00:00");
    EXPECT_EQ(IsoDateTime(36585.0), "2000-02-29T00:00:00");
    EXPECT_EQ(IsoDateTime(45000.0 + 59.0 / 86400 + 0.4 / 86400), "2023-03-15T00:00:59");
    // Rounding noise just below midnight belongs to the next day.
    EXPECT_EQ(IsoDateTime(45000.9999999999), "2023-03-16T00:00:00");
    EXPECT_EQ(IsoDateTime(-1.5), "1899-12-28T12:00:00");
    EXPECT_EQ(IsoDateTime(std::nan("")), "");
    EXPECT_EQ(IsoDateTime(1e9), "");
}

} // namespace
