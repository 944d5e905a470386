// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real tarnwick-cli on small trees and reads its JSON, as a script would.
#include "../common/TempFolder.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Status is the child's exit code, or -1 when it did not exit normally. Out and Err hold the full
// text the run wrote.
struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs the program in folder cwd with stdout and stderr captured in files (so that
/// stderr is not a terminal: the progress line must stay silent).
TRun RunCli(const std::vector<std::string>& args, const std::string& cwd,
            const TTempFolder& scratch) {
    // Each run truncates the same two files in the scratch folder, so one scratch folder can serve
    // several runs in a test, one run at a time.
    const std::string out = scratch.Path() + "/stdout", err = scratch.Path() + "/stderr";
    // `execv` takes non-const `char*` pointers. The strings in `args` outlive the call, because
    // the child uses them at once.
    std::vector<char*> argv{const_cast<char*>(TARNWICK_CLI_PATH)};
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failure to enter cwd, to open either file or to redirect it ends the child with 126
        // before the program starts. A setup fault therefore never passes for a run of the
        // program.
        if (chdir(cwd.c_str()) != 0 || o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(126);
        execv(argv[0], argv.data());
        // `execv` returns only when the program could not be started, and 127 marks that case.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The files are read only after `waitpid`, so they hold everything the run wrote.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

using TGroups = std::vector<std::vector<std::string>>;

/// The groups of a JSON answer as paths relative to root, each group sorted (the order
/// inside a group is the engine's business), the order of the groups kept.
TGroups RelativeGroups(const nlohmann::json& json, const std::string& root) {
    TGroups groups;
    for (const auto& group : json.at("groups")) {
        std::vector<std::string> paths;
        for (const auto& file : group) {
            const std::string path = file.at("path");
            // A path under root loses the root and its slash. For example, root /t and path
            // /t/d1/e1 give d1/e1. Paths outside root are kept whole.
            paths.push_back(path.starts_with(root + "/") ? path.substr(root.size() + 1) : path);
        }
        std::sort(paths.begin(), paths.end());
        groups.push_back(paths);
    }
    return groups;
}

/// Files chosen so that each mode finds a different set of groups.
void MakeTree(const TTempFolder& tree) {
    tree.Write("d1/copy.txt", "hello world"); // same content, other name
    tree.Write("d2/other.txt", "hello world");
    tree.Write("d1/same.txt", "AAAA"); // same name and size, other content
    tree.Write("d2/same.txt", "BBBB");
    tree.Write("d1/e1", "");
    tree.Write("d2/e2", "");
    tree.Write("d1/unique.dat", "1234567");
    // Equal in their first and last KiB, different in the middle.
    const std::string head(1024, 'H'), tail(1024, 'T');
    // Each file is 1024 + 7952 + 1024 = 10000 bytes. Partial mode groups the pair, while hash mode
    // does not, as the expected groups below show. Both are above 1K and pass `--min 1K`.
    tree.Write("d1/big1.bin", head + std::string(7952, 'x') + tail);
    tree.Write("d2/big2.bin", head + std::string(7952, 'y') + tail);
}

const std::vector<std::string> kCopies = {"d1/copy.txt", "d2/other.txt"};
const std::vector<std::string> kBig = {"d1/big1.bin", "d2/big2.bin"};

struct TSearchCase {
    std::vector<std::string> Args;
    TGroups Expected;
};

std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& arg : args)
        text += (text.empty() ? "" : " ") + ("'" + arg + "'");
    return text;
}

// gtest finds this through argument-dependent lookup, so a failing case is labelled with its
// arguments.
void PrintTo(const TSearchCase& c, std::ostream* out) {
    *out << Joined(c.Args);
}

class CliSearchTest : public testing::TestWithParam<TSearchCase> {
protected:
    void SetUp() override { MakeTree(FTree); }
    TTempFolder FTree;
    TTempFolder FScratch;
};

TEST_P(CliSearchTest, FindsTheExpectedGroups) {
    std::vector<std::string> args = GetParam().Args;
    // JSON output comes first so every case can be parsed. The case's locations are relative to
    // the tree, which is the run's working directory.
    args.insert(args.begin(), {"--format", "json"});
    const TRun run = RunCli(args, FTree.Path(), FScratch);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const auto json = nlohmann::json::parse(run.Out);
    EXPECT_EQ(RelativeGroups(json, FTree.Path()), GetParam().Expected) << run.Out;
    const std::string mode = json.at("mode");
    // A list of unique files holds files never read, so without digests.
    const bool digests = (mode == "hash" || mode == "partial") && !json.contains("list");
    for (const auto& group : json.at("groups"))
        for (const auto& file : group) {
            const std::string md5 = file.at("md5");
            // With digests, md5 must be 32 characters, the length of an MD5 hex digest. Without
            // them it must be empty. The exception is hash mode without digests (a `--unique`
            // list), where md5 is not checked.
            if (digests || mode != "hash") {
                EXPECT_EQ(md5.size(), digests ? 32u : 0u) << md5;
            }
            EXPECT_EQ(std::string(file.at("modified")).size(), 19u);
        }
}

using V = std::vector<std::string>;

// The default mode gives the same single pair as hash: the empty files and the big files, which
// differ in the middle, are not grouped. `--min 1K` keeps only the 10000-byte files, and `--max
// 1k` drops them. `*.BIN` still matches big1.bin. Excluding d2/ leaves no pair. Overlapping
// locations such as `d1 . d1/../d2` still yield one pair. `--missing-from d2 d1` lists the d1
// files whose content d2 lacks. copy.txt and e1 are absent from that list because d2 has their
// content.
INSTANTIATE_TEST_SUITE_P(
    Modes, CliSearchTest,
    testing::Values(TSearchCase{V{"."}, {kCopies}},
                    TSearchCase{V{"--mode", "hash", "."}, {kCopies}},
                    TSearchCase{V{"--mode", "partial", "."}, {kCopies, kBig}},
                    TSearchCase{V{"--mode", "name", "."}, {{"d1/same.txt", "d2/same.txt"}}},
                    TSearchCase{V{"--mode", "empty", "."}, {{"d1/e1", "d2/e2"}}},
                    TSearchCase{V{"--mode", "partial", "--min", "1K", "."}, {kBig}},
                    TSearchCase{V{"--mode", "partial", "--max", "1k", "."}, {kCopies}},
                    TSearchCase{V{"--mode", "partial", "--include", "*.BIN", "."}, {kBig}},
                    TSearchCase{V{"--mode", "partial", "--exclude", "big*", "."}, {kCopies}},
                    TSearchCase{V{"--mode", "partial", "--exclude-dir", "d2/", "."}, {}},
                    TSearchCase{V{"d1", "d2/"}, {kCopies}},
                    TSearchCase{V{"d1", ".", "d1/../d2"}, {kCopies}},
                    TSearchCase{V{"--unique", "."},
                                {{"d1/big1.bin", "d1/same.txt", "d1/unique.dat", "d2/big2.bin",
                                  "d2/same.txt"}}},
                    TSearchCase{V{"--unique", "--mode", "name", "d1", "d2"},
                                {{"d1/big1.bin", "d1/copy.txt", "d1/e1", "d1/unique.dat",
                                  "d2/big2.bin", "d2/e2", "d2/other.txt"}}},
                    TSearchCase{V{"--missing-from", "d2", "d1"},
                                {{"d1/big1.bin", "d1/same.txt", "d1/unique.dat"}}},
                    TSearchCase{V{"--missing-from", "d1", "--missing-from", "d2", "d1"}, {}}));

TEST(CliBackupCheckTest, ACatalogueMadeElsewhereAnswersAsTheBackupFolderDoes) {
    TTempFolder tree, scratch;
    MakeTree(tree);
    tree.Write("d2/caf\xE9.dat", "1234567"); // a copy of d1/unique.dat, its name not UTF-8
    const TRun made = RunCli({"--catalogue", "d2.catalogue", "d2"}, tree.Path(), scratch);
    ASSERT_EQ(made.Status, 0) << made.Err;
    EXPECT_EQ(made.Out, "");
    const std::string catalogue = ReadAll(tree.Path() + "/d2.catalogue");
    // The catalogue must contain a path_base64 key, which this run needs because of the non-UTF-8
    // name.
    EXPECT_NE(catalogue.find("\"path_base64\""), std::string::npos) << catalogue;
    const TGroups expected{{"d1/big1.bin", "d1/same.txt"}};
    // The live folder and the catalogue made from it must give the same answer.
    for (const std::string backup : {"d2", "d2.catalogue"}) {
        const TRun run =
            RunCli({"--missing-from", backup, "--format", "json", "d1"}, tree.Path(), scratch);
        ASSERT_EQ(run.Status, 0) << run.Err;
        const auto json = nlohmann::json::parse(run.Out);
        EXPECT_EQ(json.at("mode"), "missing");
        EXPECT_EQ(RelativeGroups(json, tree.Path()), expected) << backup;
    }
    const TRun summary =
        RunCli({"--missing-from", "d2.catalogue", "--summary", "d1"}, tree.Path(), scratch);
    // The summary counts the same two missing files.
    EXPECT_NE(summary.Out.find("Missing from backup:   2"), std::string::npos) << summary.Out;
}

// A grey 24-bit BMP of side x side pixels of one smooth scene, written by hand.
std::string Bitmap(int scene, int side) {
    // Each BMP row is padded to a multiple of 4 bytes. For example, side 5 gives 15 bytes, rounded
    // up to 16. Side 128 gives 384 bytes, and the size is 54 + 384 × 128 = 49206.
    const int row = (side * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * side);
    std::string out(54, '\0');
    // Writes v in little-endian order, one byte at a time, as the BMP header fields require.
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    // The header holds the file size at 2, the pixel data offset 54 at 10, and the info header
    // size 40 at 14. Width and height follow at 18 and 22, then 1 plane and 24 bits per pixel. The
    // zeroed rest means no compression.
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(side), 4);
    put(22, static_cast<std::uint32_t>(side), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < side; ++y) {
        std::string line(static_cast<std::size_t>(row), '\0');
        for (int x = 0; x < side; ++x) {
            const double u = (x + 0.5) / side, v = (y + 0.5) / side;
            // Waves across and down: a flat or plain gradient would leave too little to
            // compare.
            const double value = 128 + 45 * std::sin(7 * u + 3 * v + scene * 2.1) +
                                 35 * std::cos(20 * u * v + scene) +
                                 30 * std::sin(11 * v - 4 * u + scene * 1.3);
            // The value is clamped to 0..255 before the byte cast, so peaks of the waves saturate
            // instead of wrapping. The same byte in all three channels makes the pixel grey.
            const auto grey =
                static_cast<char>(static_cast<unsigned char>(std::clamp(value, 0.0, 255.0)));
            line[static_cast<std::size_t>(3 * x)] = line[static_cast<std::size_t>(3 * x + 1)] =
                line[static_cast<std::size_t>(3 * x + 2)] = grey;
        }
        out += line;
    }
    return out;
}

// Similar pictures through the real readers: a picture and its smaller copy form a group
// with their sizes and similarity; a text named like a photo is reported on stderr.
TEST(CliPicturesTest, GroupsACopyWithItsOriginalAndReportsAFalsePicture) {
    TTempFolder tree, scratch;
    // large and small show scene 0 at two sizes, and other shows scene 1. Only the first two
    // should group.
    std::ofstream(tree.Path() + "/large.bmp", std::ios::binary) << Bitmap(0, 128);
    std::ofstream(tree.Path() + "/small.bmp", std::ios::binary) << Bitmap(0, 64);
    std::ofstream(tree.Path() + "/other.bmp", std::ios::binary) << Bitmap(1, 128);
    std::ofstream(tree.Path() + "/fake.jpg", std::ios::binary) << "not a photo at all";
    const TRun run =
        RunCli({"--mode", "pictures", "--format", "json", "--no-cache", "."}, tree.Path(), scratch);
#ifndef TARNWICK_PICTURES
    // The build without the desktop libraries has no picture reader, and says so.
    EXPECT_EQ(run.Status, 2);
    EXPECT_NE(run.Err.find("reads no pictures"), std::string::npos) << run.Err;
    return;
#endif
    ASSERT_EQ(run.Status, 0) << run.Err;
    // stderr must hold exactly one line, for the false picture, and nothing about the real
    // bitmaps.
    EXPECT_EQ(run.Err, "tarnwick-cli: skipped " + tree.Path() + "/fake.jpg: not a picture\n");
    const auto json = nlohmann::json::parse(run.Out);
    EXPECT_EQ(json.at("mode"), "pictures");
    EXPECT_EQ(RelativeGroups(json, tree.Path()), (TGroups{{"large.bmp", "small.bmp"}}));
    const auto& group = json.at("groups").at(0);
    EXPECT_EQ(group.at(0).at("width"), 128);
    // These indexes read the raw JSON order, not the sorted one. The 128-pixel original comes
    // first at 100, and the 64-pixel copy follows at 90 or more.
    EXPECT_EQ(group.at(0).at("similarity"), 100);
    EXPECT_EQ(group.at(1).at("height"), 64);
    EXPECT_GE(group.at(1).at("similarity"), 90);
}

TEST(CliOutputTest, WritesTheFileAfterTheSearchSoItIsNotFoundItself) {
    TTempFolder tree, scratch;
    MakeTree(tree);
    // `result.json` lies inside the searched tree. Only e1 and e2 form the empty group, which
    // shows the output file did not exist yet while the search ran.
    const TRun run = RunCli({"--mode", "empty", "--format", "json", "-o", "result.json", "."},
                            tree.Path(), scratch);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    const auto json = nlohmann::json::parse(ReadAll(tree.Path() + "/result.json"));
    EXPECT_EQ(RelativeGroups(json, tree.Path()), (TGroups{{"d1/e1", "d2/e2"}}));
}

struct TFailureCase {
    std::vector<std::string> Args;
    int Status;
    std::string Message; ///< text the message on stderr must contain
};

void PrintTo(const TFailureCase& c, std::ostream* out) {
    *out << Joined(c.Args);
}

class CliFailureTest : public testing::TestWithParam<TFailureCase> {};

// Every bad input must give the expected status, a message on stderr and nothing on stdout.
TEST_P(CliFailureTest, ExitsWithOneMessageAndNoOutput) {
    TTempFolder tree, scratch;
    MakeTree(tree);
    const TRun run = RunCli(GetParam().Args, tree.Path(), scratch);
    EXPECT_EQ(run.Status, GetParam().Status) << run.Err;
    EXPECT_NE(run.Err.find(GetParam().Message), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
}

// Status 2 marks arguments that are refused before any work starts. Status 1 marks a failure met
// while acting on them, such as an output path that cannot be written or a file that is not a
// catalogue.
INSTANTIATE_TEST_SUITE_P(
    BadInput, CliFailureTest,
    testing::Values(TFailureCase{V{"d1", "missing"}, 2, "location 'missing' does not exist"},
                    TFailureCase{V{"d1/copy.txt"}, 2, "location 'd1/copy.txt' is not a folder"},
                    TFailureCase{V{}, 2, "no location given"},
                    TFailureCase{V{"--bogus", "."}, 2, "unknown option '--bogus'"},
                    TFailureCase{V{"--min", "5X", "."}, 2, "bad size '5X'"},
                    TFailureCase{V{"--min", "2K", "--max", "1K", "."}, 2, "larger"},
                    TFailureCase{V{".", "--format"}, 2, "'--format' needs a value"},
                    TFailureCase{V{"-o", "nofolder/out.json", "."}, 1, "'nofolder/out.json'"},
                    TFailureCase{V{"-o", "d1", "."}, 1, "'d1'"},
                    TFailureCase{V{"--missing-from", "nothere", "d1"}, 2, "neither a folder"},
                    TFailureCase{V{"--missing-from", "d1/copy.txt", "d2"}, 1, "not a catalogue"},
                    TFailureCase{V{"--missing-from", "d2", "--mode", "name", "d1"}, 2, "no --mode"},
                    TFailureCase{V{"--missing-from", "d2", "--unique", "d1"}, 2, "not go together"},
                    TFailureCase{V{"--missing-from", "d2", "--select", "newest", "d1"}, 2,
                                 "takes no --select"},
                    TFailureCase{V{"--unique", "--delete", "trash", "d1"}, 2, "takes no --select"},
                    TFailureCase{V{"--catalogue", "c.json", "--format", "json", "d1"}, 2,
                                 "writes only the catalogue"}));

TEST(CliHelpTest, HelpAndVersionSucceed) {
    TTempFolder scratch;
    const TRun help = RunCli({"--help"}, scratch.Path(), scratch);
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Out.find("--mode MODE"), std::string::npos);
    const TRun version = RunCli({"--version"}, scratch.Path(), scratch);
    EXPECT_EQ(version.Status, 0);
    // `rfind` at position 0 checks that the version line starts with the program's name.
    EXPECT_EQ(version.Out.rfind("tarnwick-cli ", 0), 0u);
}

} // namespace
