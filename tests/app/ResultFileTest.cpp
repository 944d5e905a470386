// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ResultFile.h"

#include "DeletionFixture.h"
#include "app/SelectionRules.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace {

// Flattens a loaded result into its paths in group-then-file order, for comparison with the order
// saved.
std::vector<std::string> Paths(const TLoadedResult& loaded) {
    std::vector<std::string> paths;
    for (const TDuplicateGroup& group : loaded.Result)
        for (const TDuplicateFile* file : group)
            paths.push_back(file->FileName());
    return paths;
}

class ResultFileTest : public DeletionTest {
protected:
    // Saves to a fixed result.json in the tree. A failure is reported with the error text, but the
    // path is still returned.
    std::string Save(const std::vector<TItemRow>& rows, TDuplicateType mode,
                     const std::vector<std::string>& protectedFolders = {}) {
        const std::string path = Tree / "result.json";
        std::string error;
        EXPECT_TRUE(SaveResultFile(path, rows, mode, protectedFolders, error)) << error;
        return path;
    }
    // Loads with a non-fatal check, so the test goes on with whatever was filled in.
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
    const std::string odd = Tree.Write("b/caf\xe9 \xff.txt", "first"); // not UTF-8
    const std::string c = Tree.Write("guard/two.txt", "second!");
    const std::string d = Tree.Write("d/two.txt", "second!");
    // Rows b, odd and d are ticked, while a and c are the copies kept in groups 0 and 1.
    const std::vector<TItemRow> rows = {
        Row(Records.Scan(a, dtMd5), 0), Row(Records.Scan(b, dtMd5), 0, true),
        Row(Records.Scan(odd, dtMd5), 0, true), Row(Records.Scan(c, dtMd5), 1),
        Row(Records.Scan(d, dtMd5), 1, true)};
    // The guard folder covers c, the kept copy of group 1.
    const std::string file = Save(rows, dtMd5, {Tree / "guard"});

    // The exact name travels as Base64 beside its readable form.
    const auto json = nlohmann::json::parse(ReadFile(file));
    EXPECT_EQ(json["mode"], "hash");
    EXPECT_EQ(json["protected"], nlohmann::json::array({Tree / "guard"}));
    // A name that is valid UTF-8 travels as path alone. Only the name that is not valid UTF-8 also
    // gets path_base64, beside a readable path with its bad bytes substituted.
    EXPECT_FALSE(json["groups"][0][0].contains("path_base64"));
    EXPECT_EQ(json["groups"][0][2]["path"], Tree / "b/caf\xef\xbf\xbd \xef\xbf\xbd.txt");
    EXPECT_TRUE(json["groups"][0][2].contains("path_base64"));
    EXPECT_EQ(json["groups"][0][1]["checked"], true);
    EXPECT_EQ(json["groups"][1][0]["md5"], rows[3].DupFile->Md5.Text());

    const TLoadedResult loaded = Load(file);
    EXPECT_EQ(loaded.Mode, dtMd5);
    EXPECT_EQ(loaded.ProtectedFolders, std::vector<std::string>{Tree / "guard"});
    EXPECT_EQ(Paths(loaded), (std::vector<std::string>{a, b, odd, c, d}));
    EXPECT_EQ(loaded.Checked, (std::vector<bool>{false, true, true, false, true}));
    // Nothing changed on disk since saving, so no file is marked as changed.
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
    // Protection is worked out again from the saved folders: c lies under guard, and d does not.
    EXPECT_TRUE(back[3].Protected);
    EXPECT_FALSE(back[4].Protected);

    // What was opened can be acted on: the exact file goes, the kept copy stays.
    Options.Mode = dtMd5;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    Run(back);
    // The three ticked rows are deleted, including the one reached only through its exact bytes.
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 3);
    EXPECT_FALSE(Exists(odd) || Exists(b) || Exists(d));
    EXPECT_TRUE(Exists(a) && Exists(c));
}

/// A change made behind the program's back between saving and opening.
struct TChangeCase {
    const char* Name;
    // Applied to the ticked copy after saving and before loading.
    std::function<void(const std::string& path)> Change;
};

class ChangedOnOpenTest : public ResultFileTest, public testing::WithParamInterface<TChangeCase> {};

// Whatever the change, the loaded row is flagged and its saved tick is dropped, so no count or run
// starts with it.
TEST_P(ChangedOnOpenTest, MarkedAndNeverTicked) {
    const std::string keep = Tree.Write("keep.txt", "content");
    const std::string copy = Tree.Write("sub/copy.txt", "content");
    const std::string file =
        Save({Row(Records.Scan(keep, dtMd5), 0), Row(Records.Scan(copy, dtMd5), 0, true)}, dtMd5);
    GetParam().Change(copy);

    const TLoadedResult loaded = Load(file);
    EXPECT_EQ(loaded.Changed, (std::vector<bool>{false, true}));
    EXPECT_EQ(loaded.Checked, (std::vector<bool>{false, false}));
    const std::vector<TItemRow> rows = loaded.ItemRows();
    EXPECT_EQ(GetCheckedCount(rows), 0u);
    // Ticked anyway, the run still refuses it.
    std::vector<TItemRow> forced = rows;
    forced[1].Checked = true;
    Options.Mode = dtMd5;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    // The run must leave the copy as it finds it: absent for Vanished, present in every other
    // case.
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
                        // The access time is left alone through UTIME_OMIT, and the modification
                        // time is set to 1000000000 seconds after the epoch.
                        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
                        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
                    }},
        TChangeCase{"ReplacedBySameContent",
                    [](const std::string& path) {
                        // A new file with the same bytes and copied access and modification times
                        // replaces the old one by rename. Size, content and those times therefore
                        // agree, but the inode at the path is new.
                        const std::string other = path + ".new";
                        std::ofstream(other, std::ios::binary) << "content";
                        struct stat st {};
                        ::stat(path.c_str(), &st);
                        const struct timespec times[2] = {st.st_atim, st.st_mtim};
                        ::utimensat(AT_FDCWD, other.c_str(), times, 0);
                        std::filesystem::rename(other, path);
                    }},
        TChangeCase{"NowALink",
                    [](const std::string& path) {
                        // The path becomes a symbolic link to the original file, which has been
                        // moved aside.
                        const std::string target = path + ".target";
                        std::filesystem::rename(path, target);
                        std::filesystem::create_symlink(target, path);
                    }},
        TChangeCase{"FolderNowALink",
                    [](const std::string& path) {
                        // The file itself is untouched, but the folder on its path is now a
                        // symbolic link to the moved folder.
                        const auto folder = std::filesystem::path(path).parent_path();
                        std::filesystem::rename(folder, folder.string() + ".moved");
                        std::filesystem::create_directory_symlink(folder.string() + ".moved",
                                                                  folder);
                    }}),
    [](const testing::TestParamInfo<TChangeCase>& testInfo) { return testInfo.param.Name; });

TEST_F(ResultFileTest, AProtectedFileNeverReachesTheRunThroughAnOpenedResult) {
    const std::string keep = Tree.Write("keep.txt", "same");
    const std::string guarded = Tree.Write("guard/deep/copy.txt", "same");
    const std::string file =
        Save({Row(Records.Scan(keep, dtMd5), 0), Row(Records.Scan(guarded, dtMd5), 0)}, dtMd5,
             {Tree / "guard"});
    // A result file edited by hand to tick the protected copy.
    auto json = nlohmann::json::parse(ReadFile(file));
    // Forges a tick on the guarded copy.
    json["groups"][0][1]["checked"] = true;
    std::ofstream(file, std::ios::trunc) << json.dump();

    const TLoadedResult loaded = Load(file);
    EXPECT_TRUE(loaded.Checked[1]); // as the file says ...
    std::vector<TItemRow> rows = loaded.ItemRows();
    EXPECT_TRUE(rows[1].Protected);
    EXPECT_FALSE(rows[1].Checked); // ... but never ticked
    // Neither keeping one file per group nor inverting the selection may tick the protected row.
    KeepOne(rows, krFirstWrite);
    InvertSelection(rows);
    EXPECT_FALSE(rows[1].Checked);
    rows[1].Checked = true;
    rows[1].Protected = false; // even a row that lost its flag is refused by the run
    Options.Mode = dtMd5;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    // The run gets the protected folders from the loaded result, so it refuses the guarded path
    // even with the row's flag cleared.
    Options.ProtectedFolders = loaded.ProtectedFolders;
    // Ticking keep as well leaves the guarded file as the group's only remaining copy.
    rows[0].Checked = true;
    Run(rows);
    // The protected copy is refused and so is the copy kept: the other one may go.
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 1);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 1);
    EXPECT_EQ(ReadFile(guarded), "same");
    EXPECT_FALSE(Exists(keep));
}

TEST_F(ResultFileTest, BadFilesAreRefusedWithAReason) {
    // Each of these fails: broken JSON, a missing or unknown mode, groups that are not a list, a
    // relative path, a missing size, and Base64 that cannot be decoded.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"NotJson", "{\"mode\": \"hash\", "},
        {"NoMode", R"({"groups": []})"},
        {"UnknownMode", R"({"mode": "fuzzy", "groups": []})"},
        {"GroupsNotAList", R"({"mode": "hash", "groups": {}})"},
        {"RelativePath", R"({"mode": "hash", "groups": [[{"path": "a/b", "size": 1}]]})"},
        {"NoSize", R"({"mode": "hash", "groups": [[{"path": "/a/b"}]]})"},
        {"BadBase64",
         R"({"mode": "hash", "groups": [[{"path": "/a", "path_base64": "%%", "size": 1}]]})"},
    };
    for (const auto& [name, text] : cases) {
        const std::string path = Tree.Write(std::string(name) + ".json", text);
        TLoadedResult loaded;
        std::string error;
        EXPECT_FALSE(LoadResultFile(path, loaded, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        // A refused file leaves nothing half-loaded in Result.
        EXPECT_TRUE(loaded.Result.empty()) << name;
    }
    TLoadedResult loaded;
    std::string error;
    // A missing file also fails to load, and saving fails when the target folder does not exist.
    EXPECT_FALSE(LoadResultFile(Tree / "missing.json", loaded, error));
    EXPECT_FALSE(SaveResultFile(Tree / "no/such/folder/r.json", {}, dtMd5, {}, error));
}

} // namespace
