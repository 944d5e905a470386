// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/results/ResultFile.h"

#include "DeletionFixture.h"
#include "app/results/SelectionRules.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace {

// Flattens every group's file names in group order, to compare against the order the rows were
// saved in.
std::vector<std::string> Paths(const TLoadedResult& loaded) {
    std::vector<std::string> paths;
    for (const TDuplicateGroup& group : loaded.Result)
        for (const TDuplicateFile* file : group)
            paths.push_back(file->FileName());
    return paths;
}

// Tree, Records, Options, Run and Last come from DeletionTest.
class ResultFileTest : public DeletionTest {
protected:
    // Always writes result.json in the tree. A failed save marks the test failed with the error
    // text but still returns the path.
    std::string Save(const std::vector<TItemRow>& rows, TDuplicateType mode,
                     const std::vector<std::string>& protectedFolders = {}) {
        const std::string path = Tree / "result.json";
        std::string error;
        EXPECT_TRUE(SaveResultFile(path, rows, mode, protectedFolders, error)) << error;
        return path;
    }
    // A failed load marks the test failed with the error text and returns whatever loaded holds.
    TLoadedResult Load(const std::string& path) {
        TLoadedResult loaded;
        std::string error;
        EXPECT_TRUE(LoadResultFile(path, loaded, error)) << error;
        return loaded;
    }
};

TEST_F(ResultFileTest, RoundTripKeepsGroupsTicksProtectionAndExactNames) {
    const std::string a = Tree.Write("a/one.txt", "first");
    const std::string b = Tree.Write("b/one.txt", "first");
    // The bytes 0xE9 and 0xFF are not valid UTF-8, so this name tests a byte-exact round trip.
    const std::string odd = Tree.Write("b/caf\xe9 \xff.txt", "first"); // not UTF-8
    const std::string c = Tree.Write("guard/two.txt", "second!");
    const std::string d = Tree.Write("d/two.txt", "second!");
    // Two groups: a, b and odd with b and odd ticked; c and d with d ticked. A third argument of
    // true shows up as "checked" in the JSON and in loaded.Checked.
    const std::vector<TItemRow> rows = {
        Row(Records.Scan(a, dtMd5), 0), Row(Records.Scan(b, dtMd5), 0, true),
        Row(Records.Scan(odd, dtMd5), 0, true), Row(Records.Scan(c, dtMd5), 1),
        Row(Records.Scan(d, dtMd5), 1, true)};
    // c lies under guard, so it is the protected row.
    const std::string file = Save(rows, dtMd5, {Tree / "guard"});

    // The exact name travels as Base64 beside its readable form.
    const auto json = nlohmann::json::parse(ReadFile(file));
    // dtMd5 is written as the mode text "hash".
    EXPECT_EQ(json["mode"], "hash");
    EXPECT_EQ(json["protected"], nlohmann::json::array({Tree / "guard"}));
    // A name that is valid UTF-8 carries no path_base64.
    EXPECT_FALSE(json["groups"][0][0].contains("path_base64"));
    // In the readable form each invalid byte becomes U+FFFD (EF BF BD), so only path_base64 names
    // the real file.
    EXPECT_EQ(json["groups"][0][2]["path"], Tree / "b/caf\xef\xbf\xbd \xef\xbf\xbd.txt");
    EXPECT_TRUE(json["groups"][0][2].contains("path_base64"));
    EXPECT_EQ(json["groups"][0][1]["checked"], true);
    // The digest is stored as its Md5.Text() form.
    EXPECT_EQ(json["groups"][1][0]["md5"], rows[3].DupFile->Md5.Text());

    const TLoadedResult loaded = Load(file);
    EXPECT_EQ(loaded.Mode, dtMd5);
    EXPECT_EQ(loaded.ProtectedFolders, std::vector<std::string>{Tree / "guard"});
    EXPECT_EQ(Paths(loaded), (std::vector<std::string>{a, b, odd, c, d}));
    EXPECT_EQ(loaded.Checked, (std::vector<bool>{false, true, true, false, true}));
    // Nothing changed on disk between saving and loading, so no row is marked changed.
    EXPECT_EQ(loaded.Changed, std::vector<bool>(5, false));
    const std::vector<TItemRow> back = loaded.ItemRows();
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TDuplicateFile& was = *rows[i].DupFile;
        const TDuplicateFile& now = *back[i].DupFile;
        EXPECT_EQ(back[i].Group, rows[i].Group);
        EXPECT_EQ(now.FileSize, was.FileSize);
        EXPECT_EQ(now.Device(), was.Device());
        EXPECT_EQ(now.Inode, was.Inode);
        EXPECT_DOUBLE_EQ(now.LastTime, was.LastTime);
        EXPECT_EQ(now.Md5, was.Md5);
    }
    // Protection follows the saved protected folders: c lies under guard and d does not.
    EXPECT_TRUE(back[3].Protected);
    EXPECT_FALSE(back[4].Protected);

    // What was opened can be acted on: the exact file goes, the kept copy stays.
    Options.Mode = dtMd5;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    // With recycling and backup off, the ticked b, odd and d are deleted for real: three
    // successes.
    Run(back);
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 3);
    EXPECT_FALSE(Exists(odd) || Exists(b) || Exists(d));
    EXPECT_TRUE(Exists(a) && Exists(c));
}

/// A change made behind the program's back between saving and opening.
struct TChangeCase {
    // Becomes the test name through the name generator of the instantiation.
    const char* Name;
    // Alters the file at path after the result was saved.
    std::function<void(const std::string& path)> Change;
};

class ChangedOnOpenTest : public ResultFileTest, public testing::WithParamInterface<TChangeCase> {};

TEST_P(ChangedOnOpenTest, MarkedAndNeverTicked) {
    const std::string keep = Tree.Write("keep.txt", "content");
    const std::string copy = Tree.Write("sub/copy.txt", "content");
    const std::string file =
        Save({Row(Records.Scan(keep, dtMd5), 0), Row(Records.Scan(copy, dtMd5), 0, true)}, dtMd5);
    // Only copy, the saved-ticked row, is altered. keep stays as scanned.
    GetParam().Change(copy);

    const TLoadedResult loaded = Load(file);
    EXPECT_EQ(loaded.Changed, (std::vector<bool>{false, true}));
    // copy was saved ticked, yet it loads unticked because it changed.
    EXPECT_EQ(loaded.Checked, (std::vector<bool>{false, false}));
    const std::vector<TItemRow> rows = loaded.ItemRows();
    EXPECT_EQ(GetCheckedCount(rows), 0u);
    // Ticked anyway, the run still refuses it.
    std::vector<TItemRow> forced = rows;
    forced[1].Checked = true;
    Options.Mode = dtMd5;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    // Vanished removes copy, and every other case leaves it in place. Either way the run must
    // leave its existence as it found it.
    const bool present = Exists(copy);
    Run(forced);
    EXPECT_EQ(Exists(copy), present);
    EXPECT_TRUE(Exists(keep));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedOnOpenTest,
    testing::Values(
        TChangeCase{"Vanished", [](const std::string& path) { std::filesystem::remove(path); }},
        TChangeCase{"Grown",
                    [](const std::string& path) { std::ofstream(path, std::ios::app) << "!"; }},
        TChangeCase{"TimeMoved",
                    [](const std::string& path) {
                        // UTIME_OMIT keeps the access time, and the second entry sets the
                        // modification time to 1000000000 seconds. Size and content stay the same.
                        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
                        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
                    }},
        TChangeCase{"ReplacedBySameContent",
                    [](const std::string& path) {
                        // A new file with the same bytes gets the original's access and
                        // modification times and is renamed over it. Size, content and times
                        // match, but another file now stands at the path.
                        const std::string other = path + ".new";
                        std::ofstream(other, std::ios::binary) << "content";
                        struct stat st {};
                        ::stat(path.c_str(), &st);
                        // Takes st_atim and st_mtim from the stat call so the replacement carries
                        // the original's times.
                        const struct timespec times[2] = {st.st_atim, st.st_mtim};
                        ::utimensat(AT_FDCWD, other.c_str(), times, 0);
                        std::filesystem::rename(other, path);
                    }},
        TChangeCase{"NowALink",
                    [](const std::string& path) {
                        // The file moves aside and a symlink to it takes its place, so the same
                        // content is reachable only through a link.
                        const std::string target = path + ".target";
                        std::filesystem::rename(path, target);
                        std::filesystem::create_symlink(target, path);
                    }},
        TChangeCase{"FolderNowALink",
                    [](const std::string& path) {
                        // The parent folder is renamed and a directory symlink replaces it, so the
                        // path still resolves, but through a linked folder.
                        const auto folder = std::filesystem::path(path).parent_path();
                        std::filesystem::rename(folder, folder.string() + ".moved");
                        std::filesystem::create_directory_symlink(folder.string() + ".moved",
                                                                  folder);
                    }}),
    [](const testing::TestParamInfo<TChangeCase>& testInfo) { return testInfo.param.Name; });

TEST_F(ResultFileTest, AProtectedFileNeverReachesTheRunThroughAnOpenedResult) {
    const std::string keep = Tree.Write("keep.txt", "same");
    // The copy lies two levels under the protected guard folder.
    const std::string guarded = Tree.Write("guard/deep/copy.txt", "same");
    const std::string file =
        Save({Row(Records.Scan(keep, dtMd5), 0), Row(Records.Scan(guarded, dtMd5), 0)}, dtMd5,
             {Tree / "guard"});
    // A result file edited by hand to tick the protected copy.
    auto json = nlohmann::json::parse(ReadFile(file));
    // Ticks the protected copy directly in the saved JSON.
    json["groups"][0][1]["checked"] = true;
    std::ofstream(file, std::ios::trunc) << json.dump();

    const TLoadedResult loaded = Load(file);
    EXPECT_TRUE(loaded.Checked[1]); // as the file says ...
    std::vector<TItemRow> rows = loaded.ItemRows();
    // ItemRows sets Protected from the loaded protected folders and leaves the row unticked.
    EXPECT_TRUE(rows[1].Protected);
    EXPECT_FALSE(rows[1].Checked); // ... but never ticked
    // Neither selection rule ticks the protected row.
    KeepOne(rows, krFirstWrite);
    InvertSelection(rows);
    EXPECT_FALSE(rows[1].Checked);
    rows[1].Checked = true;
    // With the row's flag cleared, only the run's own check against Options.ProtectedFolders
    // stands in the way.
    rows[1].Protected = false; // even a row that lost its flag is refused by the run
    Options.Mode = dtMd5;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    Options.ProtectedFolders = loaded.ProtectedFolders;
    // Ticking keep as well leaves both rows of the group ticked.
    rows[0].Checked = true;
    Run(rows);
    // The protected copy is refused and so is the copy kept: the other one may go.
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 1);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 1);
    // The guarded copy keeps its content, and keep is the one success.
    EXPECT_EQ(ReadFile(guarded), "same");
    EXPECT_FALSE(Exists(keep));
}

TEST_F(ResultFileTest, BadFilesAreRefusedWithAReason) {
    // Covers broken syntax and a top-level list. Also missing or mistyped fields, and modes
    // matched only by their exact lowercase text. Paths that are relative, hold a NUL, or contain
    // . or .. or empty components, or are the bare root. Sizes that are negative, out of range, or
    // not integers. Protected folders that are relative or hold a NUL. A hundred thousand nested
    // lists, and bytes after the document.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"NotJson", "{\"mode\": \"hash\", "},
        {"NoMode", R"({"groups": []})"},
        {"UnknownMode", R"({"mode": "fuzzy", "groups": []})"},
        {"GroupsNotAList", R"({"mode": "hash", "groups": {}})"},
        {"RelativePath", R"({"mode": "hash", "groups": [[{"path": "a/b", "size": 1}]]})"},
        {"NoSize", R"({"mode": "hash", "groups": [[{"path": "/a/b"}]]})"},
        {"BadBase64",
         R"({"mode": "hash", "groups": [[{"path": "/a", "path_base64": "%%", "size": 1}]]})"},
        // Hostile documents: each would otherwise name a file the scan never saw, or bend
        // a check.
        {"NulInPath", std::string(R"({"mode": "hash", "groups": [[{"path": "/a/b)") + '\\' +
                          "u0000" + R"(c", "size": 1}]]})"},
        {"NulInBase64Path",
         R"({"mode": "hash", "groups": [[{"path": "/a", "path_base64": "L2EAYg==", "size": 1}]]})"},
        {"NulAndJunkAfterTheDocument",
         std::string(R"({"mode": "hash", "groups": []})") + '\0' + "{junk"},
        {"DotDotInPath", R"({"mode": "hash", "groups": [[{"path": "/a/../b", "size": 1}]]})"},
        {"DotInPath", R"({"mode": "hash", "groups": [[{"path": "/a/./b", "size": 1}]]})"},
        {"EmptyComponent", R"({"mode": "hash", "groups": [[{"path": "/a//b", "size": 1}]]})"},
        {"RootAsAFile", R"({"mode": "hash", "groups": [[{"path": "/", "size": 1}]]})"},
        {"NegativeSize", R"({"mode": "hash", "groups": [[{"path": "/a/b", "size": -1}]]})"},
        {"SizeBeyondInt64",
         R"({"mode": "hash", "groups": [[{"path": "/a/b", "size": 18446744073709551615}]]})"},
        {"SizeAsFloat", R"({"mode": "hash", "groups": [[{"path": "/a/b", "size": 1e308}]]})"},
        {"SizeAsText", R"({"mode": "hash", "groups": [[{"path": "/a/b", "size": "1"}]]})"},
        {"PathAsNumber", R"({"mode": "hash", "groups": [[{"path": 7, "size": 1}]]})"},
        {"Md5AsNumber", R"({"mode": "hash", "groups": [[{"path": "/a", "size": 1, "md5": 5}]]})"},
        {"InodeAsText",
         R"({"mode": "hash", "groups": [[{"path": "/a", "size": 1, "inode": "12"}]]})"},
        {"NegativeDevice",
         R"({"mode": "hash", "groups": [[{"path": "/a", "size": 1, "device": -3}]]})"},
        {"CheckedAsText",
         R"({"mode": "hash", "groups": [[{"path": "/a", "size": 1, "checked": "yes"}]]})"},
        {"ModeAsNumber", R"({"mode": 2, "groups": []})"},
        {"ModeInCapitals", R"({"mode": "HASH", "groups": []})"},
        {"RelativeProtectedFolder", R"({"mode": "hash", "protected": ["keep"], "groups": []})"},
        {"NulInProtectedFolder",
         R"({"mode": "hash", "protected": [{"path_base64": "L2sAeA=="}], "groups": []})"},
        {"DeeplyNested", R"({"mode": "hash", "groups": )" + std::string(100000, '[') +
                             std::string(100000, ']') + "}"},
        {"TopLevelList", "[]"},
    };
    for (const auto& [name, text] : cases) {
        // Each case gets its own file, named after the case.
        const std::string path = Tree.Write(std::string(name) + ".json", text);
        TLoadedResult loaded;
        std::string error;
        EXPECT_FALSE(LoadResultFile(path, loaded, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        // A refused file leaves Result empty, with no partial groups kept.
        EXPECT_TRUE(loaded.Result.empty()) << name;
    }
    TLoadedResult loaded;
    std::string error;
    // A missing file fails to load, and saving into a folder that does not exist fails.
    EXPECT_FALSE(LoadResultFile(Tree / "missing.json", loaded, error));
    EXPECT_FALSE(SaveResultFile(Tree / "no/such/folder/r.json", {}, dtMd5, {}, error));
}

/// A sound saved result changed by hand so that a group is no group of duplicates.
struct TForgedCase {
    const char* Name;
    // Used both to scan the files and as the saved mode.
    TDuplicateType Mode;
    // Edits group 0 of the saved JSON in place.
    std::function<void(nlohmann::json& group)> Forge;
    // Text that must appear in the refusal reason.
    const char* Reason;
};

class ForgedGroupTest : public ResultFileTest, public testing::WithParamInterface<TForgedCase> {};

TEST_P(ForgedGroupTest, IsRefusedWithItsReasonAndNeverActedOn) {
    const TForgedCase& c = GetParam();
    // Two different files; a third one the same as the first, so that a sound group exists
    // beside the forged one.
    const std::string small = Tree.Write("a/same.bin", std::string(68, 'x'));
    const std::string large = Tree.Write("b/same.bin", std::string(88, 'y'));
    const std::string empty = Tree.Write("c/same.bin", "");
    // In dtDataSize mode both sound files are empty; otherwise both hold the same text. The checks
    // at the end show that this pair loads as a sound group.
    const std::string soundContent = c.Mode == dtDataSize ? "" : "sound";
    const std::string sound1 = Tree.Write("d/same.bin", soundContent);
    const std::string sound2 = Tree.Write("e/same.bin", soundContent);
    const std::string file =
        Save({Row(Records.Scan(small, c.Mode), 0, true), Row(Records.Scan(large, c.Mode), 0),
              Row(Records.Scan(sound1, c.Mode), 1), Row(Records.Scan(sound2, c.Mode), 1, true)},
             c.Mode);
    auto json = nlohmann::json::parse(ReadFile(file));
    // Each forgery starts from the group of the two different files, the first ticked.
    nlohmann::json& group = json["groups"][0];
    const std::string emptyMd5 = Records.Scan(empty, dtMd5)->Md5.Text();
    // Both files of group 0 get the same digest: that of empty content in digest modes, or empty
    // text otherwise. Their saved sizes still differ.
    group[0]["md5"] = group[1]["md5"] = IsDigestMode(c.Mode) ? emptyMd5 : "";
    c.Forge(group);
    std::ofstream(file, std::ios::trunc) << json.dump();

    const TLoadedResult loaded = Load(file);
    // Exactly one group is refused, and it is group 0.
    ASSERT_EQ(loaded.RefusedGroups.size(), 1u);
    EXPECT_EQ(loaded.RefusedGroups[0].Group, 0u);
    EXPECT_NE(loaded.RefusedGroups[0].Reason.find(c.Reason), std::string::npos)
        << loaded.RefusedGroups[0].Reason;
    ASSERT_FALSE(loaded.Refused.empty());
    // Refused holds one reason per row, and row 0's reason names the forgery.
    EXPECT_NE(loaded.Refused[0].find(c.Reason), std::string::npos);
    EXPECT_FALSE(loaded.Checked[0]);
    // A refused row is marked changed and is never ticked.
    EXPECT_TRUE(loaded.Changed[0]);
    // The sound group beside it is untouched by the refusal.
    EXPECT_TRUE(loaded.Refused.back().empty());
    EXPECT_TRUE(loaded.Checked.back());

    // Ticked anyway, the run refuses every file of the forged group.
    std::vector<TItemRow> rows = loaded.ItemRows();
    // Only row 0 is ticked again. Any other refused row stays unticked, so the run must refuse by
    // itself.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!loaded.Refused[i].empty()) {
            EXPECT_FALSE(rows[i].Checked);
            rows[i].Checked = i == 0;
        }
    Options.Mode = c.Mode;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    Run(rows);
    // Both files of the forged group are intact, and empty was never part of the result.
    EXPECT_EQ(ReadFile(small), std::string(68, 'x'));
    EXPECT_EQ(ReadFile(large), std::string(88, 'y'));
    EXPECT_TRUE(Exists(empty));
    // sound2 was ticked and goes, while its copy sound1 stays.
    EXPECT_FALSE(Exists(sound2)); // the sound group was acted on
    EXPECT_TRUE(Exists(sound1));
}

INSTANTIATE_TEST_SUITE_P(
    Forgeries, ForgedGroupTest,
    testing::Values(
        // The sizes as the files have them, the digests made equal: each compared only with
        // its own record, a unique file went.
        TForgedCase{"SizesDiffer", dtMd5, [](nlohmann::json&) {}, "sizes differ"},
        TForgedCase{"DigestsDiffer", dtMd5,
                    [](nlohmann::json& g) {
                        // With equal sizes, only the digest now differs from its partner's.
                        g[1]["size"] = g[0]["size"];
                        g[1]["md5"] = "0123456789ABCDEF0123456789ABCDEF";
                    },
                    "digests differ"},
        TForgedCase{"DigestMissing", dtMd5Part,
                    [](nlohmann::json& g) {
                        // Only the second row lacks a digest, in the partial-digest mode.
                        g[1]["size"] = g[0]["size"];
                        g[1].erase("md5");
                    },
                    "no digest"},
        TForgedCase{"DigestNotHex", dtMd5,
                    [](nlohmann::json& g) {
                        g[1]["size"] = g[0]["size"];
                        // Both digests are equal, but their letters are not hexadecimal, so
                        // neither counts as a digest.
                        g[0]["md5"] = g[1]["md5"] = "ZZ23456789ABCDEF0123456789ABCDEF";
                    },
                    "no digest"},
        TForgedCase{"EmptyModeNotEmpty", dtDataSize,
                    [](nlohmann::json& g) { g[1]["size"] = g[0]["size"]; }, "not empty"},
        TForgedCase{"OneFile", dtMd5, [](nlohmann::json& g) { g.erase(1); }, "fewer than two"},
        TForgedCase{"SamePathTwice", dtMd5,
                    [](nlohmann::json& g) {
                        // The second entry becomes a copy of the first, naming the same path, left
                        // unticked.
                        g[1] = g[0];
                        g[1]["checked"] = false;
                    },
                    "more than once"},
        TForgedCase{"NamesDiffer", dtFileName,
                    [](nlohmann::json& g) {
                        g[1]["size"] = g[0]["size"];
                        // Appending "x" makes the names differ in file-name mode, with the sizes
                        // equal.
                        g[1]["path"] = g[1]["path"].get<std::string>() + "x";
                    },
                    "names differ"}),
    [](const testing::TestParamInfo<TForgedCase>& testInfo) { return testInfo.param.Name; });

TEST_F(ResultFileTest, AFolderOrAFifoIsNamedForWhatItIsAndNeverWaitedOn) {
    // Opening a FIFO for reading blocks until a writer appears. Load must therefore tell what the
    // path is before it waits on it.
    ASSERT_EQ(::mkfifo((Tree / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Tree / "folder");
    for (const auto& [name, said] : std::vector<std::pair<std::string, std::string>>{
             {"folder", "is a folder"}, {"fifo", "is not a regular file"}}) {
        TLoadedResult loaded;
        std::string error;
        EXPECT_FALSE(LoadResultFile(Tree / name, loaded, error));
        // The error names what the path is: a folder, or not a regular file.
        EXPECT_NE(error.find(said), std::string::npos) << error;
    }
}

} // namespace
