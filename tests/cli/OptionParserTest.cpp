// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/OptionParser.h"

#include "../common/TempFolder.h"
#include "engine/HashCache.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

// One text for TOptionParser::ParseSize and the byte count it must give; an empty optional means
// the text must be rejected.
struct TSizeCase {
    const char* Text;
    std::optional<std::int64_t> Bytes;
};

// Lets gtest name each case by its quoted text instead of printing the struct's raw bytes.
void PrintTo(const TSizeCase& c, std::ostream* out) {
    *out << '"' << c.Text << '"';
}

class ParseSizeTest : public testing::TestWithParam<TSizeCase> {};

TEST_P(ParseSizeTest, ReadsUnitsAndRejectsBadText) {
    // Compares the optionals directly, so a rejected text must give nullopt and an accepted one
    // the exact count; the streamed text labels a failure.
    EXPECT_EQ(TOptionParser::ParseSize(GetParam().Text), GetParam().Bytes) << GetParam().Text;
}

// Units are binary: K is 1024 bytes and each later letter is another factor of 1024, as the
// expected values below show.
constexpr std::int64_t KiB = 1024;
// Upper bound for the boundary cases: kMax itself is accepted, and one more, written in digits or
// through a unit, is rejected.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Accepted: digits, an optional fractional part, an optional unit K, M, G or T in either case, and
// an optional B. Fractions are cut towards zero: 0.1K is 102.4, so 102, and 1.9 gives 1. 8388607T
// is the largest whole count of T in int64: 8388607 × 2^40 = 2^63 − 2^40 = kMax − 2^40 + 1.
// Rejected: signs, a missing digit on either side of the point, spaces, doubled or unknown units,
// KiB, hex, exponents, and anything past int64, such as 8388608T or 8589934592G, both exactly
// 2^63.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ParseSizeTest,
    testing::Values(TSizeCase{"0", 0}, TSizeCase{"4096", 4096}, TSizeCase{"7B", 7},
                    TSizeCase{"100K", 100 * KiB}, TSizeCase{"100k", 100 * KiB},
                    TSizeCase{"1KB", KiB}, TSizeCase{"1kB", KiB}, TSizeCase{"3m", 3 * KiB* KiB},
                    TSizeCase{"4G", 4 * KiB* KiB* KiB}, TSizeCase{"2tb", 2 * KiB* KiB* KiB* KiB},
                    TSizeCase{"1.5G", 3 * KiB* KiB* KiB / 2}, TSizeCase{"0.5K", 512},
                    TSizeCase{"0.1K", 102}, TSizeCase{"1.9", 1},
                    TSizeCase{"9223372036854775807", kMax},
                    TSizeCase{"8388607T", kMax - KiB* KiB* KiB* KiB + 1},
                    // rejected
                    TSizeCase{"", std::nullopt}, TSizeCase{"-1", std::nullopt},
                    TSizeCase{"+1", std::nullopt}, TSizeCase{"K", std::nullopt},
                    TSizeCase{"1.", std::nullopt}, TSizeCase{".5K", std::nullopt},
                    TSizeCase{"1.5X", std::nullopt}, TSizeCase{"1 K", std::nullopt},
                    TSizeCase{"1KK", std::nullopt}, TSizeCase{"1KiB", std::nullopt},
                    TSizeCase{"0x10", std::nullopt}, TSizeCase{"1e3", std::nullopt},
                    TSizeCase{"9223372036854775808", std::nullopt},
                    TSizeCase{"99999999999999999999999999", std::nullopt},
                    TSizeCase{"8388608T", std::nullopt}, TSizeCase{"8589934592G", std::nullopt}));

// Paths are resolved lexically. Repeated slashes and '.' vanish, '..' drops the folder before it
// and stops at the root, and relative input is joined to the current folder first. Only the root
// keeps a trailing slash, and empty input stays empty.
TEST(AbsolutePathTest, NormalisesWithoutTrailingDelimiter) {
    // Read once, so that every relative case compares against the same folder.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(TOptionParser::AbsolutePath("/"), "/");
    EXPECT_EQ(TOptionParser::AbsolutePath("/.."), "/");
    EXPECT_EQ(TOptionParser::AbsolutePath("/tmp//x/./y/"), "/tmp/x/y");
    EXPECT_EQ(TOptionParser::AbsolutePath("/tmp/x/../y"), "/tmp/y");
    EXPECT_EQ(TOptionParser::AbsolutePath("."), cwd);
    EXPECT_EQ(TOptionParser::AbsolutePath("a/../b/"), cwd + "/b");
    EXPECT_EQ(TOptionParser::AbsolutePath(""), "");
}

// One command line and what must come of it. "@" in an argument stands for a temporary
// folder that holds the folder "sub" and the file "file".
struct TParseCase {
    // Arguments without a program name in front; Expand turns each '@' into the fixture folder's
    // path before parsing.
    std::vector<std::string> Args;
    TParseAction Action;
    // Checked only when Action is paError, and its '@' is expanded too, so that messages quoting a
    // path can be matched.
    std::string Error = {}; ///< text the message must contain
    // Type, Begin and End are compared with the built request only for paRun. The defaults are
    // what a run with no size or mode options must ask for: dtMd5 from 1 byte with no upper limit
    // (-1).
    TDuplicateType Type = dtMd5;
    std::int64_t Begin = 1;
    std::int64_t End = -1;
};

// Wraps each argument in single quotes and joins them with one space, so an empty argument stays
// visible in a test name: {"-o", ""} prints as '-o' ''.
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& arg : args)
        text += (text.empty() ? "" : " ") + ("'" + arg + "'");
    return text;
}

// Names each parameterised case by its quoted command line.
void PrintTo(const TParseCase& c, std::ostream* out) {
    *out << Joined(c.Args);
}

// Replaces only the first '@'. No case uses more than one per argument, and text without one comes
// back unchanged.
std::string Expand(const std::string& text, const std::string& root) {
    std::string result = text;
    if (const auto at = result.find('@'); at != std::string::npos)
        result.replace(at, 1, root);
    return result;
}

// Each case gets a fresh temporary folder holding the file 'file' and the empty folder 'sub'. The
// location checks can then tell missing paths, files and folders apart.
class OptionParserTest : public testing::TestWithParam<TParseCase> {
protected:
    void SetUp() override {
        FDir.Write("file", "x");
        std::filesystem::create_directory(FDir.Path() + "/sub");
    }
    // Expands every argument and runs a new TOptionParser over them, so no state carries over from
    // one parse to the next.
    TParseResult Parse(const std::vector<std::string>& args) const {
        std::vector<std::string> expanded;
        for (const auto& arg : args)
            expanded.push_back(Expand(arg, FDir.Path()));
        return TOptionParser(expanded).Parse();
    }
    // Destroyed with the fixture, which removes the folder and everything the test put in it.
    TTempFolder FDir;
};

// The action is checked first, and a mismatch stops the case and prints the parser's error. For
// errors only a substring of the message must match. Help and version carry no request, so they
// end after the action check.
TEST_P(OptionParserTest, ActionRequestAndMessage) {
    const TParseCase& c = GetParam();
    const TParseResult result = Parse(c.Args);
    ASSERT_EQ(result.Action, c.Action) << result.Error;
    if (c.Action == paError) {
        EXPECT_NE(result.Error.find(Expand(c.Error, FDir.Path())), std::string::npos)
            << result.Error;
        return;
    }
    if (c.Action != paRun)
        return;
    // The request is built from the parsed options, which is where mode-dependent size limits
    // appear.
    const TSearchRequest request = result.Options.Request();
    EXPECT_EQ(request.Mode, c.Type);
    EXPECT_EQ(request.BeginSize, c.Begin);
    EXPECT_EQ(request.EndSize, c.End);
}

using V = std::vector<std::string>;

// Hash and partial modes raise a --min of 0 to 1, pictures start at 0, and name mode leaves an
// unset --min at -1. Empty mode asks for exactly 0 bytes whatever --min and --max say. Help wins
// over any other argument, and options may follow locations. '--' makes every later argument a
// location, even '--mode'. Error cases match part of the message, often the offending value in
// quotes. --backup, --dry-run, --similarity and --delete link are refused outside the combinations
// they need.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionParserTest,
    testing::Values(
        // the request table of the main window's mode box
        TParseCase{V{"@"}, paRun}, TParseCase{V{"--mode", "hash", "--min", "0", "@"}, paRun},
        TParseCase{V{"--mode=name", "@"}, paRun, "", dtFileName, -1, -1},
        TParseCase{V{"--mode", "name", "--min", "1K", "--max", "2M", "@"}, paRun, "", dtFileName,
                   1024, 2 * 1024 * 1024},
        TParseCase{V{"--mode", "partial", "--min", "0", "@"}, paRun, "", dtMd5Part, 1, -1},
        TParseCase{V{"--mode", "partial", "--min=5", "--max=5", "@"}, paRun, "", dtMd5Part, 5, 5},
        TParseCase{V{"--mode", "empty", "--min", "5K", "--max", "9K", "@"}, paRun, "", dtDataSize,
                   0, 0},
        // pictures of every size, empty ones too, so that they are reported
        TParseCase{V{"--mode", "pictures", "@"}, paRun, "", dtPictures, 0, -1},
        TParseCase{V{"--mode=pictures", "--similarity=100", "--min", "1K", "@"}, paRun, "",
                   dtPictures, 1024, -1},
        TParseCase{V{"--", "@"}, paRun}, TParseCase{V{"--help"}, paHelp},
        TParseCase{V{"-h", "--bogus"}, paHelp}, TParseCase{V{"--version"}, paVersion},
        // bad arguments
        TParseCase{V{}, paError, "no location"},
        TParseCase{V{"--bogus", "@"}, paError, "'--bogus'"},
        TParseCase{V{"-x", "@"}, paError, "'-x'"},
        TParseCase{V{"@", "--mode"}, paError, "'--mode' needs a value"},
        TParseCase{V{"--mode", "fast", "@"}, paError, "'fast'"},
        TParseCase{V{"--format", "xml", "@"}, paError, "'xml'"},
        TParseCase{V{"--min", "-1", "@"}, paError, "'-1'"},
        TParseCase{V{"--max", "12Q", "@"}, paError, "'12Q'"},
        TParseCase{V{"--max", "99999999T", "@"}, paError, "'99999999T'"},
        TParseCase{V{"--min", "2M", "--max", "1M", "@"}, paError, "larger than --max"},
        TParseCase{V{"--summary=yes", "@"}, paError, "takes no value"},
        TParseCase{V{"--no-cache=1", "@"}, paError, "takes no value"},
        TParseCase{V{"--include=", "@"}, paError, "non-empty"},
        TParseCase{V{"--select", "random", "@"}, paError, "'random'"},
        TParseCase{V{"--delete", "shred", "@"}, paError, "'shred'"},
        TParseCase{V{"--protect=", "@"}, paError, "'--protect' needs a path"},
        TParseCase{V{"--backup", "@/bk", "@"}, paError, "--backup goes with --delete permanent"},
        TParseCase{V{"--backup", "@/bk", "--delete", "trash", "@"}, paError, "--backup goes"},
        TParseCase{V{"--dry-run", "--select", "newest", "@"}, paError, "--dry-run goes with"},
        TParseCase{V{"--from-json", "@/r.json", "@"}, paError, "takes no location"},
        TParseCase{V{"--dry-run=1", "--delete", "trash", "@"}, paError, "takes no value"},
        TParseCase{V{"-o", "", "@"}, paError, "file name"},
        TParseCase{V{"--mode", "pictures", "--similarity", "49", "@"}, paError, "'49'"},
        TParseCase{V{"--mode", "pictures", "--similarity", "90%", "@"}, paError, "'90%'"},
        TParseCase{V{"--similarity", "90", "@"}, paError, "goes with --mode pictures"},
        TParseCase{V{"--mode", "pictures", "--select", "largest", "--delete", "link", "@"}, paError,
                   "--delete link cannot be used with --mode pictures"},
        TParseCase{V{"@/missing"}, paError, "'@/missing' does not exist"},
        TParseCase{V{"@/file/below"}, paError, "'@/file/below' does not exist"},
        TParseCase{V{"@/file"}, paError, "'@/file' is not a folder"},
        TParseCase{V{""}, paError, "empty location"},
        TParseCase{V{"--", "--mode"}, paError, "'--mode' does not exist"}));

// Repeated list options append in command-line order. Locations and excluded folders are made
// absolute and normalised: '@/sub/../' becomes the fixture folder and '@//sub' its sub. Masks are
// kept exactly as given, and -o takes a value written right after it.
TEST_F(OptionParserTest, KeepsListsAndNormalisesFolders) {
    const TParseResult result =
        Parse({"--include", "*.jpg", "--include", "*.png", "--exclude", "x*", "--exclude-dir",
               "@/sub/", "--format", "json", "--summary", "-oout.json", "@/sub/../", "@//sub"});
    ASSERT_EQ(result.Action, paRun) << result.Error;
    const TCliOptions& o = result.Options;
    EXPECT_EQ(o.Locations, (V{FDir.Path(), FDir.Path() + "/sub"}));
    EXPECT_EQ(o.IncludeMasks, (V{"*.jpg", "*.png"}));
    EXPECT_EQ(o.ExcludeMasks, (V{"x*"}));
    EXPECT_EQ(o.ExcludeFolders, (V{FDir.Path() + "/sub"}));
    // Each list reaches the engine in its own field.
    const TSearchRequest request = o.Request();
    EXPECT_EQ(request.Locations, o.Locations);
    EXPECT_EQ(request.IncludeMasks, o.IncludeMasks);
    EXPECT_EQ(request.ExcludeFolders, o.ExcludeFolders);
    EXPECT_EQ(request.ExcludeMasks, o.ExcludeMasks);
    EXPECT_EQ(o.Format, ofJson);
    EXPECT_TRUE(o.Summary);
    EXPECT_EQ(o.OutputFile, "out.json");
    // Without any cache switch the cache is on, and the request names THashCache's default file.
    EXPECT_TRUE(o.HashCache);
    EXPECT_EQ(request.HashCacheFile, THashCache::DefaultFile());
}

// The switches may repeat and only the last of --cache and --no-cache counts. A request without
// the cache carries an empty cache file name.
TEST_F(OptionParserTest, TheCacheIsOnUnlessTheLastSwitchTurnsItOff) {
    const struct {
        V args;
        bool cached;
    } cases[] = {
        {{"@"}, true},
        {{"--no-cache", "@"}, false},
        {{"--cache", "@"}, true},
        {{"--cache", "--no-cache", "@"}, false},
        {{"--no-cache", "--cache", "@"}, true},
    };
    for (const auto& c : cases) {
        const TParseResult result = Parse(c.args);
        ASSERT_EQ(result.Action, paRun) << result.Error;
        // The first argument labels a failure; it tells the cases apart well enough to find the
        // one that failed.
        EXPECT_EQ(result.Options.HashCache, c.cached) << c.args.front();
        EXPECT_EQ(result.Options.Request().HashCacheFile.empty(), !c.cached) << c.args.front();
    }
}

// --protect paths are normalised like locations, the relative 'keep' against the current folder.
// --backup is normalised the same way, and neither path has to exist when parsing.
TEST_F(OptionParserTest, ActingOptionsAreKeptAndAFromJsonRunNeedsNoLocation) {
    TParseResult result =
        Parse({"--select", "oldest", "--protect", "@/sub/", "--protect", "keep", "--delete",
               "permanent", "--backup", "@/bk/..//bk", "--dry-run", "@"});
    ASSERT_EQ(result.Action, paRun) << result.Error;
    const TCliOptions& o = result.Options;
    EXPECT_EQ(o.Select, slOldest);
    EXPECT_EQ(o.Protect, (V{FDir.Path() + "/sub", TOptionParser::AbsolutePath("keep")}));
    EXPECT_EQ(o.Delete, dwPermanent);
    EXPECT_EQ(o.BackupFolder, FDir.Path() + "/bk");
    EXPECT_TRUE(o.DryRun);
    EXPECT_TRUE(o.Acting());

    // With --from-json no location is needed, and the JSON file need not exist at parse time.
    result = Parse({"--from-json", "@/r.json", "--delete=link"});
    ASSERT_EQ(result.Action, paRun) << result.Error;
    EXPECT_EQ(result.Options.FromJson, FDir.Path() + "/r.json");
    EXPECT_EQ(result.Options.Delete, dwLink);
    EXPECT_TRUE(result.Options.Locations.empty());

    // A later --select replaces an earlier one; the action is not checked here because the earlier
    // asserts already cover a plain run.
    result = Parse({"--select", "last", "--select", "first", "@"});
    EXPECT_EQ(result.Options.Select, slFirst);
    EXPECT_FALSE(Parse({"@"}).Options.Acting());
}

} // namespace
