// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting whole folders found by the folder mode: every file re-checked against its
// counterpart in the kept folder, a folder changed since the scan refused whole, the
// folders removed deepest first, protected folders winning in both directions.
#include "DeletionFixture.h"
#include "app/backup/ArchiveRestorer.h"
#include "engine/SearchHolper.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace fs = std::filesystem;

namespace {

// Three generations of one backup, and something that only looks alike.
void MakeGenerations(TPrivateDataTree& tree) {
    // The three generations have identical contents, so the folder scan puts them into one group
    // of three.
    for (const char* generation : {"gen1", "gen2", "gen3"}) {
        const std::string base = std::string("data/") + generation;
        tree.Write(base + "/photo.jpg", std::string(5000, 'p'));
        tree.Write(base + "/docs/letter.txt", "Dear all");
        tree.Write(base + "/docs/deep/notes.txt", "notes");
        tree.Write(base + "/empty-file", "");
    }
}

class FolderDeletionTest : public DeletionTest {
protected:
    // The tree is scanned once at construction. A test that changes the tree but wants the change
    // treated as already known must call Scan again before Run.
    FolderDeletionTest() {
        MakeGenerations(Tree);
        Scan();
        Options.Mode = dtFolders;
    }

    // Runs a folder-mode search over data, waits for it, and requires exactly one group. The
    // scan's record of folder contents is handed to the run in Options.Folders, so the run can
    // tell what changed since.
    void Scan() {
        TSearchRequest request;
        request.Mode = dtFolders;
        request.Locations = {Tree.Path() + "/data"};
        ASSERT_EQ(Holder.FindDuplicateFiles(nullptr, request), 0u);
        Holder.WaitForSearch();
        ASSERT_EQ(Holder.DuplicateResult()->size(), 1u);
        Options.Folders = Holder.FolderContents();
    }

    // The folder rows of the one group; gen2 and gen3 ticked unless told otherwise.
    std::vector<TItemRow> Rows(const std::vector<std::string>& ticked = {"gen2", "gen3"}) const {
        std::vector<TItemRow> rows;
        // Rows keep the group's order; tests index Rows()[2] as gen3 and rely on that order.
        for (const TDuplicateFile* folder : Holder.DuplicateResult()->front()) {
            const bool tick =
                std::find(ticked.begin(), ticked.end(), std::string(folder->Name)) != ticked.end();
            rows.push_back(Row(folder, 0, tick));
        }
        return rows;
    }
    // An empty rest gives the folder itself, with no trailing slash.
    std::string Gen(const std::string& generation, const std::string& rest = {}) const {
        return Tree.Path() + "/data/" + generation + (rest.empty() ? "" : "/" + rest);
    }
    // Checks every file of a generation by content, except the empty file, which is checked by
    // existence only.
    void ExpectWhole(const std::string& generation) const {
        EXPECT_EQ(ReadFile(Gen(generation, "photo.jpg")), std::string(5000, 'p'));
        EXPECT_EQ(ReadFile(Gen(generation, "docs/letter.txt")), "Dear all");
        EXPECT_EQ(ReadFile(Gen(generation, "docs/deep/notes.txt")), "notes");
        EXPECT_TRUE(Exists(Gen(generation, "empty-file")));
    }
    // Returns the reason of the first file-deletion status with a non-negative index for that
    // path. "no report" tells a missing status apart from an empty reason.
    std::string ReasonFor(const std::string& path) const {
        for (const TDeleteStatus& status : Reports)
            if (status.Code == dsDeleteFile && status.Index >= 0 && status.Path == path)
                return status.Reason;
        return "no report";
    }

    TSearchHolper Holder;
};

TEST_F(FolderDeletionTest, PermanentWithBackupRemovesTwoGenerationsWholeAndArchivesEveryFile) {
    // gen1 is not ticked, so it is the kept folder and must survive whole.
    Options.RecycleDelete = false;
    Options.AutoBackup = true;
    const auto run = Run(Rows());
    ExpectWhole("gen1");
    EXPECT_FALSE(Exists(Gen("gen2")));
    EXPECT_FALSE(Exists(Gen("gen3")));
    EXPECT_EQ(run->Succeeded(), 2);
    EXPECT_EQ(run->Failed(), 0);
    for (const TItemRow& row : run->Rows())
        EXPECT_EQ(row.Deleted, std::string(row.DupFile->Name) != "gen1");
    // Every file of both folders is in the archive, by its full path.
    ASSERT_FALSE(run->ArchiveFile().empty());
    int error = 0;
    zip_t* archive = zip_open(run->ArchiveFile().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.push_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    // zip_discard closes the archive without writing anything back.
    zip_discard(archive);
    for (const char* generation : {"gen2", "gen3"})
        for (const char* file :
             {"photo.jpg", "docs/letter.txt", "docs/deep/notes.txt", "empty-file"})
            EXPECT_NE(std::find_if(names.begin(), names.end(),
                                   [&](const std::string& name) {
                                       // substr(1) drops the leading '/', so the suffix match
                                       // holds whether or not the stored names keep it.
                                       return name.ends_with(Gen(generation, file).substr(1));
                                   }),
                      names.end())
                << generation << "/" << file;
}

// Folders with no file below them cannot come back with their files: the archive names them,
// and restoring it gives back the folders whole.
TEST_F(FolderDeletionTest, ARestoreBringsBackTheEmptyFoldersOfARemovedFolder) {
    // The empty folders go into every generation so the three stay alike. The rescan puts them in
    // the baseline, so they are not taken as a change.
    for (const char* generation : {"gen1", "gen2", "gen3"}) {
        fs::create_directories(Gen(generation, "empty/inner"));
        fs::create_directories(Gen(generation, "docs/none"));
    }
    Scan();
    Options.RecycleDelete = false;
    Options.AutoBackup = true;
    const auto run = Run(Rows({"gen3"}));
    EXPECT_FALSE(Exists(Gen("gen3")));
    ASSERT_FALSE(run->ArchiveFile().empty());

    TArchiveRestorer restorer(run->ArchiveFile());
    const TRestoreReport report = restorer.Run();
    EXPECT_TRUE(report.Completed) << report.Error;
    EXPECT_EQ(report.Entries, 4u); // the files; folder entries do not count
    ExpectWhole("gen3");
    for (const char* folder : {"empty/inner", "docs/none"})
        EXPECT_TRUE(fs::is_directory(Gen("gen3", folder))) << folder;
}

TEST_F(FolderDeletionTest, TrashTakesEveryFileAndTheEmptiedFolders) {
    Options.RecycleDelete = true;
    const auto run = Run(Rows({"gen3"}));
    ExpectWhole("gen1");
    ExpectWhole("gen2");
    EXPECT_FALSE(Exists(Gen("gen3")));
    // The trashed file is found in the trash's files folder under its base name.
    EXPECT_EQ(ReadFile(Tree.TrashFolder() + "/files/letter.txt"), "Dear all");
    EXPECT_EQ(run->Succeeded(), 1);
}

// Ticking every folder would leave no copy, so nothing is removed and none counts as a success.
TEST_F(FolderDeletionTest, EveryFolderTickedKeepsTheGroup) {
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    const auto run = Run(Rows({"gen1", "gen2", "gen3"}));
    EXPECT_EQ(run->Succeeded(), 0);
    for (const char* generation : {"gen1", "gen2", "gen3"})
        ExpectWhole(generation);
}

// Change alters the given folder between the scan and the run.
struct TChangeCase {
    const char* Name;
    std::function<void(const std::string& folder)> Change;
};

class ChangedFolderTest : public FolderDeletionTest,
                          public testing::WithParamInterface<TChangeCase> {};

// Whatever happened to the ticked folder after the scan, it is refused before any of its
// files goes, and nothing anywhere is lost.
TEST_P(ChangedFolderTest, IsRefusedWholeAndNothingIsLost) {
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    GetParam().Change(Gen("gen3"));
    const auto run = Run(Rows({"gen3"}));
    EXPECT_EQ(run->Succeeded(), 0);
    EXPECT_EQ(run->Failed(), 1);
    // Index 2 is gen3 in the scan's order.
    EXPECT_FALSE(run->Rows()[2].Deleted);
    // A reason must exist and must not be empty.
    EXPECT_NE(ReasonFor(Gen("gen3")), "");
    EXPECT_NE(ReasonFor(Gen("gen3")), "no report");
    ExpectWhole("gen1");
    ExpectWhole("gen2");
    // The files the change left in place are all still there.
    EXPECT_TRUE(Exists(Gen("gen3", "docs/deep")));
    EXPECT_TRUE(Exists(Gen("gen3", "empty-file")));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedFolderTest,
    testing::Values(
        TChangeCase{"FileAdded",
                    [](const std::string& folder) {
                        // The temporary stream writes and closes at the end of the statement.
                        std::ofstream(folder + "/docs/deep/new.txt") << "new since the scan";
                    }},
        TChangeCase{"FolderAdded",
                    [](const std::string& folder) { fs::create_directory(folder + "/later"); }},
        TChangeCase{"FileChanged",
                    [](const std::string& folder) {
                        std::ofstream(folder + "/docs/letter.txt") << "Dear ALL";
                    }},
        TChangeCase{"FileSwappedForLink",
                    [](const std::string& folder) {
                        fs::remove(folder + "/docs/letter.txt");
                        // The relative target resolves from docs, so the link points at gen3's own
                        // photo.
                        fs::create_symlink("../photo.jpg", folder + "/docs/letter.txt");
                    }},
        TChangeCase{"FileGone",
                    [](const std::string& folder) { fs::remove(folder + "/photo.jpg"); }},
        TChangeCase{"SubfolderSwappedForLink",
                    [](const std::string& folder) {
                        // docs moves out beside gen3 and a link takes its place, so removing
                        // through the link would reach outside the folder.
                        fs::rename(folder + "/docs", folder + "/../moved-docs");
                        fs::create_directory_symlink("../moved-docs", folder + "/docs");
                    }}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST_F(FolderDeletionTest, AFileAddedDuringTheRunKeepsItsFolder) {
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    const std::string late = Gen("gen3", "docs/deep/late.txt");
    // AfterChecks runs once the checks are done but before anything is removed, adding a file in
    // that gap only once.
    Options.AfterChecks = [&](std::size_t) {
        if (!Exists(late))
            std::ofstream(late) << "arrived while the run worked";
    };
    const auto run = Run(Rows({"gen3"}));
    EXPECT_EQ(run->Succeeded(), 0);
    EXPECT_EQ(ReadFile(late), "arrived while the run worked");
    EXPECT_FALSE(run->Rows()[2].Deleted);
    ExpectWhole("gen1");
    ExpectWhole("gen2");
}

// The kept counterpart is compared as it is now, not as scanned. Since gen1 is the only kept
// folder, its changed letter blocks both deletions.
TEST_F(FolderDeletionTest, AKeptFileChangedSinceTheScanKeepsItsCounterpart) {
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    // Only gen1 is kept, and its letter no longer says what gen3's does.
    std::ofstream(Gen("gen1", "docs/letter.txt")) << "Dear ALL";
    const auto run = Run(Rows({"gen2", "gen3"}));
    EXPECT_EQ(run->Succeeded(), 0);
    for (const char* generation : {"gen2", "gen3"})
        EXPECT_EQ(ReadFile(Gen(generation, "docs/letter.txt")), "Dear all");
}

TEST_F(FolderDeletionTest, ProtectedFoldersWinInBothDirections) {
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    // One protected folder inside gen2, and gen3 inside a protected folder.
    Options.ProtectedFolders = {Gen("gen2", "docs/deep"), Gen("gen3")};
    const auto run = Run(Rows({"gen2", "gen3"}));
    EXPECT_EQ(run->Succeeded(), 0);
    EXPECT_EQ(run->Failed(), 2);
    EXPECT_NE(ReasonFor(Gen("gen2")).find("protected"), std::string::npos);
    EXPECT_NE(ReasonFor(Gen("gen3")).find("protected"), std::string::npos);
    for (const char* generation : {"gen1", "gen2", "gen3"})
        ExpectWhole(generation);
}

// A dry run reports both successes yet removes nothing.
TEST_F(FolderDeletionTest, DryRunChangesNothing) {
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    Options.DryRun = true;
    const auto run = Run(Rows());
    EXPECT_EQ(run->Succeeded(), 2);
    for (const char* generation : {"gen1", "gen2", "gen3"})
        ExpectWhole(generation);
}

} // namespace
