// SPDX-License-Identifier: GPL-3.0-or-later
// What a deletion run refuses to do, on real trees changed behind its back after the scan:
// the kept copy changed or gone, folders and names swapped for links, the name mode's
// content question, and what the backup and its record of deleted files hold.
#include "DeletionFixture.h"
#include "app/backup/BackupArchive.h"
#include "app/deletion/DeletedList.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

const char* const kKeptCopyChanged = "The copy that is kept has changed or is gone";
const char* const kFileChanged = "The file has changed since the scan";

std::vector<std::string> EntryNames(const std::string& archivePath) {
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    std::vector<std::string> names;
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.push_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    zip_discard(archive);
    return names;
}

// Rewrites a file in place, then gives it back its modification time: only its content
// tells the change.
void RewriteKeepingTime(const std::string& path, const std::string& bytes) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void MoveTime(const std::string& path) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Above the sample threshold, so the sample mode reads only its ends.
std::string Content(char fill) {
    return std::string(20000, fill);
}

enum TKeptChange { kcDeleted, kcSize, kcTime, kcContent };
enum TOutcome { ocDeleted, ocRefused, ocAsked };

/// The kept copy of a pair changes after the scan; then the checked copy is deleted for good.
struct TKeptCase {
    const char* Name;
    TDuplicateType Mode;
    TKeptChange Change;
    TOutcome Outcome;
};

class KeptCopyTest : public DeletionTest, public testing::WithParamInterface<TKeptCase> {};

TEST_P(KeptCopyTest, TheCheckedCopyGoesOnlyWhileTheKeptOneIsAsScanned) {
    const TKeptCase& c = GetParam();
    const std::string content = c.Mode == dtDataSize ? std::string() : Content('k');
    const std::string kept = Tree.Write("keep/file.bin", content);
    const std::string checked = Tree.Write("tick/file.bin", content);
    const std::vector<TItemRow> rows = {Row(Records.Scan(kept, c.Mode), 0),
                                        Row(Records.Scan(checked, c.Mode), 0, true)};
    switch (c.Change) {
    case kcDeleted:
        std::filesystem::remove(kept);
        break;
    case kcSize:
        Tree.Write("keep/file.bin", content + "more");
        break;
    case kcTime:
        MoveTime(kept);
        break;
    case kcContent:
        RewriteKeepingTime(kept, "changed");
        break;
    }
    Options.Mode = c.Mode;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;

    const auto run = Run(rows);
    EXPECT_EQ(Exists(checked), c.Outcome != ocDeleted);
    EXPECT_EQ(run->Rows()[1].Deleted, c.Outcome == ocDeleted);
    EXPECT_EQ(CountOf(dsContentDiffers), c.Outcome == ocAsked ? 1u : 0u);
    if (c.Outcome == ocRefused) {
        EXPECT_EQ(Last(dsDeleteFailed).Reason, kKeptCopyChanged);
        EXPECT_EQ(Last(dsDeleteTotals).Failed, 1);
    }
    if (c.Outcome == ocAsked) {
        // Left alone at the default answer: not tried, not counted, still checked.
        EXPECT_EQ(CountOf(dsDeleteFailed), 0u);
        EXPECT_EQ(Last(dsDeleteTotals).Failed, 0);
        EXPECT_TRUE(run->Rows()[1].Checked);
        EXPECT_TRUE(Log->LogList().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, KeptCopyTest,
    testing::Values(TKeptCase{"WholeDeleted", dtMd5, kcDeleted, ocRefused},
                    TKeptCase{"WholeSize", dtMd5, kcSize, ocRefused},
                    TKeptCase{"WholeTime", dtMd5, kcTime, ocRefused},
                    TKeptCase{"WholeContent", dtMd5, kcContent, ocRefused},
                    TKeptCase{"SampleDeleted", dtMd5Part, kcDeleted, ocRefused},
                    TKeptCase{"SampleSize", dtMd5Part, kcSize, ocRefused},
                    TKeptCase{"SampleTime", dtMd5Part, kcTime, ocRefused},
                    TKeptCase{"SampleContent", dtMd5Part, kcContent, ocRefused},
                    TKeptCase{"NameDeleted", dtFileName, kcDeleted, ocRefused},
                    TKeptCase{"NameSize", dtFileName, kcSize, ocRefused},
                    TKeptCase{"NameTime", dtFileName, kcTime, ocRefused},
                    // Same name, size and time: only the comparison before the run sees it.
                    TKeptCase{"NameContent", dtFileName, kcContent, ocAsked},
                    // An empty file holds nothing to lose.
                    TKeptCase{"EmptyDeleted", dtDataSize, kcDeleted, ocDeleted},
                    // Similar pictures: the kept picture must still be as scanned.
                    TKeptCase{"PicturesDeleted", dtPictures, kcDeleted, ocRefused},
                    TKeptCase{"PicturesSize", dtPictures, kcSize, ocRefused},
                    TKeptCase{"PicturesTime", dtPictures, kcTime, ocRefused}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// Similar pictures differ in content by nature: a kept picture as scanned lets the ticked
// one go, permanently or to the trash, but never lets it become a link to the kept one.
TEST_F(DeletionTest, ASimilarPictureGoesBesideAKeptOneButIsNeverLinkedToIt) {
    for (const int way : {0, 1, 2}) {
        const std::string folder = "way" + std::to_string(way) + "/";
        const std::string kept = Tree.Write(folder + "large.jpg", Content('L'));
        const std::string checked = Tree.Write(folder + "small.jpg", "a smaller picture");
        const std::vector<TItemRow> rows = {Row(Records.Scan(kept, dtPictures), 0),
                                            Row(Records.Scan(checked, dtPictures), 0, true)};
        Options.Mode = dtPictures;
        Options.RecycleDelete = way == 1;
        Options.HardLink = way == 2;
        Options.AutoBackup = false;
        Run(rows);
        EXPECT_EQ(Exists(checked), way == 2) << way;
        EXPECT_EQ(ReadFile(kept), Content('L')) << way;
        if (way == 2) {
            EXPECT_EQ(ReadFile(checked), "a smaller picture");
            EXPECT_EQ(Last(dsDeleteTotals).Failed, 1);
        }
    }
}

TEST_F(DeletionTest, AnyKeptCopyStillAsScannedIsEnoughAndOneCheckedTwiceIsNot) {
    const std::string content = Content('m');
    const std::string gone = Tree.Write("a/file.bin", content);
    const std::string intact = Tree.Write("b/file.bin", content);
    const std::string first = Tree.Write("c/file.bin", content);
    const std::string second = Tree.Write("d/file.bin", content);
    const std::vector<TItemRow> rows = {
        Row(Records.Scan(gone, dtMd5), 0), Row(Records.Scan(intact, dtMd5), 0),
        Row(Records.Scan(first, dtMd5), 0, true), Row(Records.Scan(second, dtMd5), 0, true)};
    std::filesystem::remove(gone);
    Options.Mode = dtMd5;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    Run(rows);
    EXPECT_FALSE(Exists(first) || Exists(second));
    EXPECT_EQ(ReadFile(intact), content);
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 2);
}

TEST_F(DeletionTest, AListOfFilesMissingFromABackupDeletesNothingWhateverItsTicks) {
    // A hand-made result of the backup check: two equal files, one ticked, one kept.
    const std::string content = Content('k');
    const std::string kept = Tree.Write("a/file.bin", content);
    const std::string ticked = Tree.Write("b/file.bin", content);
    const std::vector<TItemRow> rows = {Row(Records.Scan(kept, dtMissing), 0),
                                        Row(Records.Scan(ticked, dtMissing), 0, true)};
    Options.Mode = dtMissing;
    for (const bool trash : {false, true}) {
        Options.RecycleDelete = trash;
        Options.AutoBackup = false;
        Run(rows);
        EXPECT_EQ(ReadFile(ticked), content) << trash;
        EXPECT_EQ(ReadFile(kept), content) << trash;
        EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 0) << trash;
        EXPECT_EQ(Last(dsDeleteTotals).Failed, 1) << trash;
    }
}

/// A path of the scan is made to lead to another file after the scan; the run must act on
/// nothing but the files it scanned.
enum TSwap {
    swCheckedFolderLinksToKept, ///< the folder of the checked copy: a link to the kept one's
    swKeptFolderLinksToChecked, ///< the kept copy's folder: a link to the checked one's
    swCheckedNameIsLink,        ///< the checked name: a link to the kept copy
    swKeptNameIsHardLink,       ///< the kept name: another name of the checked file
};

enum TRemoval { rmPermanent, rmBackup, rmTrash };

struct TSwapCase {
    const char* Name;
    TSwap Swap;
    TDuplicateType Mode;
    TRemoval Removal;
    bool Verify;
};

class SwapTest : public DeletionTest, public testing::WithParamInterface<TSwapCase> {};

TEST_P(SwapTest, NothingIsDeletedAndBothContentsStay) {
    const TSwapCase& c = GetParam();
    const std::string content = Content('s');
    const std::string kept = Tree.Write("keep/file.bin", content);
    const std::string checked = Tree.Write("tick/file.bin", content);
    const std::vector<TItemRow> rows = {Row(Records.Scan(kept, c.Mode), 0),
                                        Row(Records.Scan(checked, c.Mode), 0, true)};
    std::string keptNow = kept, checkedNow = checked; // where each scanned file lives after
    switch (c.Swap) {
    case swCheckedFolderLinksToKept:
        std::filesystem::rename(Tree / "tick", Tree / "tick.moved");
        std::filesystem::create_directory_symlink(Tree / "keep", Tree / "tick");
        checkedNow = Tree / "tick.moved/file.bin";
        break;
    case swKeptFolderLinksToChecked:
        std::filesystem::rename(Tree / "keep", Tree / "keep.moved");
        std::filesystem::create_directory_symlink(Tree / "tick", Tree / "keep");
        keptNow = Tree / "keep.moved/file.bin";
        break;
    case swCheckedNameIsLink:
        std::filesystem::rename(checked, Tree / "tick/moved.bin");
        std::filesystem::create_symlink(kept, checked);
        checkedNow = Tree / "tick/moved.bin";
        break;
    case swKeptNameIsHardLink:
        std::filesystem::rename(kept, Tree / "keep/moved.bin");
        std::filesystem::create_hard_link(checked, kept);
        keptNow = Tree / "keep/moved.bin";
        break;
    }
    Options.Mode = c.Mode;
    Options.VerifyBeforeDelete = c.Verify;
    Options.RecycleDelete = c.Removal == rmTrash;
    Options.AutoBackup = c.Removal == rmBackup;

    const auto run = Run(rows);
    EXPECT_EQ(ReadFile(keptNow), content);
    EXPECT_EQ(ReadFile(checkedNow), content);
    EXPECT_FALSE(run->Rows()[1].Deleted);
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 0);
    EXPECT_FALSE(Exists(Tree.TrashFolder() + "/files/file.bin"));
    if (c.Removal == rmBackup) {
        // Left out of the archive: nothing was archived, so none was written.
        EXPECT_TRUE(BackupFolderNames().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, SwapTest,
    testing::Values(
        TSwapCase{"CheckedFolderWhole", swCheckedFolderLinksToKept, dtMd5, rmPermanent, true},
        TSwapCase{"CheckedFolderSample", swCheckedFolderLinksToKept, dtMd5Part, rmPermanent, true},
        TSwapCase{"CheckedFolderName", swCheckedFolderLinksToKept, dtFileName, rmPermanent, true},
        TSwapCase{"CheckedFolderUnverified", swCheckedFolderLinksToKept, dtMd5, rmPermanent, false},
        TSwapCase{"CheckedFolderBackup", swCheckedFolderLinksToKept, dtMd5, rmBackup, true},
        TSwapCase{"CheckedFolderTrash", swCheckedFolderLinksToKept, dtMd5, rmTrash, true},
        TSwapCase{"CheckedFolderTrashName", swCheckedFolderLinksToKept, dtFileName, rmTrash, false},
        TSwapCase{"KeptFolderSample", swKeptFolderLinksToChecked, dtMd5Part, rmPermanent, true},
        TSwapCase{"KeptFolderTrash", swKeptFolderLinksToChecked, dtMd5, rmTrash, true},
        TSwapCase{"KeptFolderUnverified", swKeptFolderLinksToChecked, dtFileName, rmPermanent,
                  false},
        TSwapCase{"CheckedNameWhole", swCheckedNameIsLink, dtMd5, rmPermanent, true},
        TSwapCase{"CheckedNameTrash", swCheckedNameIsLink, dtFileName, rmTrash, false},
        TSwapCase{"KeptHardLinkSample", swKeptNameIsHardLink, dtMd5Part, rmPermanent, true},
        TSwapCase{"KeptHardLinkBackup", swKeptNameIsHardLink, dtFileName, rmBackup, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

/// The name mode with verification: a checked file whose content matches no kept copy is
/// named in one question before the run, and left alone unless the answer says otherwise.
struct TNameCase {
    const char* Name;
    bool Verify;
    int Answer; ///< to dsContentDiffers
    bool Backup;
    bool ExpectQuestion, ExpectDeleted;
};

class NameModeTest : public DeletionTest, public testing::WithParamInterface<TNameCase> {};

TEST_P(NameModeTest, DifferentContentIsAskedAbout) {
    const TNameCase& c = GetParam();
    const std::string kept = Tree.Write("keep/report.txt", Content('a'));
    const std::string differs = Tree.Write("tick/report.txt", Content('b'));
    const std::string keptToo = Tree.Write("keep/same.txt", "same");
    const std::string equal = Tree.Write("tick/same.txt", "same");
    Options.Mode = dtFileName;
    Options.VerifyBeforeDelete = c.Verify;
    Options.RecycleDelete = false;
    Options.AutoBackup = c.Backup;
    Answer = [&](const TDeleteStatus& status) {
        return status.Code == dsContentDiffers ? c.Answer : faContinue;
    };

    const auto run = Run({Row(Records.Scan(kept), 0), Row(Records.Scan(differs), 0, true),
                          Row(Records.Scan(keptToo), 1), Row(Records.Scan(equal), 1, true)});
    ASSERT_EQ(CountOf(dsContentDiffers), c.ExpectQuestion ? 1u : 0u);
    if (c.ExpectQuestion) {
        EXPECT_EQ(Last(dsContentDiffers).Count, 1);
        EXPECT_EQ(Last(dsContentDiffers).Paths, std::vector<std::string>{differs});
        // Asked before anything is archived or deleted.
        const std::vector<int> codes = Codes();
        const auto asked = std::find(codes.begin(), codes.end(), dsContentDiffers);
        EXPECT_LT(asked, std::find(codes.begin(), codes.end(), dsDeleteStart));
        EXPECT_LT(asked, std::find(codes.begin(), codes.end(), dsBackupStart));
        EXPECT_EQ(CountOf(dsCompareFile), 2u);
    }
    EXPECT_EQ(Exists(differs), !c.ExpectDeleted);
    EXPECT_FALSE(Exists(equal));
    EXPECT_EQ(ReadFile(kept), Content('a'));
    EXPECT_EQ(Last(dsDeleteStart).Count, c.ExpectDeleted ? 2 : 1);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 0);
    EXPECT_EQ(Log->LogList().size(), c.ExpectDeleted ? 2u : 1u);
    EXPECT_TRUE(run->Rows()[1].Checked);
    if (c.Backup) {
        std::vector<std::string> archived = {equal};
        if (c.ExpectDeleted)
            archived.insert(archived.begin(), differs);
        EXPECT_EQ(EntryNames(run->ArchiveFile()), archived);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NameModeTest,
    testing::Values(TNameCase{"DefaultKeeps", true, daKeep, false, true, false},
                    TNameCase{"DefaultKeepsOutOfTheBackup", true, daKeep, true, true, false},
                    TNameCase{"YesDeletes", true, daDeleteAnyway, true, true, true},
                    TNameCase{"UnverifiedAsksNothing", false, daKeep, false, false, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST_F(DeletionTest, NameModeAsksOnceForAllDifferingFilesAndSkipsGroupsThatKeepNothing) {
    const std::string keptA = Tree.Write("keep/a.txt", "aaaa");
    const std::string differsA = Tree.Write("tick/a.txt", "AAAA");
    const std::string keptB = Tree.Write("keep/b.txt", "bbbb");
    const std::string differsB = Tree.Write("tick/b.txt", "BBBB");
    // Every copy checked: the user chose to keep none, so there is nothing to compare with.
    const std::string allC = Tree.Write("keep/c.txt", "cccc");
    const std::string allC2 = Tree.Write("tick/c.txt", "CCCC");
    Options.Mode = dtFileName;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    Run({Row(Records.Scan(keptA), 0), Row(Records.Scan(differsA), 0, true),
         Row(Records.Scan(keptB), 1), Row(Records.Scan(differsB), 1, true),
         Row(Records.Scan(allC), 2, true), Row(Records.Scan(allC2), 2, true)});
    ASSERT_EQ(CountOf(dsContentDiffers), 1u);
    EXPECT_EQ(Last(dsContentDiffers).Paths, (std::vector<std::string>{differsA, differsB}));
    EXPECT_TRUE(Exists(differsA) && Exists(differsB));
    EXPECT_FALSE(Exists(allC) || Exists(allC2));
}

// A file that fails the checks is left out of the archive and is not deleted; the record
// beside the archive names only what the run removed, so a restore brings back nothing else.
TEST_F(DeletionTest, TheBackupHoldsOnlyCheckedFilesAndTheRecordOnlyDeletedOnes) {
    const std::string content = Content('r');
    const std::string kept = Tree.Write("keep/r.bin", content);
    const std::string good = Tree.Write("good/r.bin", content);
    const std::string changed = Tree.Write("changed/r.bin", content);
    const std::string laterChanged = Tree.Write("later/r.bin", content);
    const std::string fifo = Tree.Write("fifo/r.bin", content);
    const std::string orphanKept = Tree.Write("keep/o.bin", Content('o'));
    const std::string orphan = Tree.Write("tick/o.bin", Content('o'));
    const std::vector<TItemRow> rows = {
        Row(Records.Scan(kept, dtMd5), 0),          Row(Records.Scan(good, dtMd5), 0, true),
        Row(Records.Scan(changed, dtMd5), 0, true), Row(Records.Scan(laterChanged, dtMd5), 0, true),
        Row(Records.Scan(fifo, dtMd5), 0, true),    Row(Records.Scan(orphanKept, dtMd5), 1),
        Row(Records.Scan(orphan, dtMd5), 1, true)};
    RewriteKeepingTime(changed, "x");
    // Reading a pipe would block the run: it is no longer the scanned file, and left alone.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::remove(orphanKept);
    // Archived while unchanged, changed before its turn to be deleted.
    Answer = [&](const TDeleteStatus& status) {
        if (status.Code == dsDeleteStart)
            Tree.Write("later/r.bin", content + "+");
        return faContinue;
    };
    Options.Mode = dtMd5;
    Options.RecycleDelete = false;
    Options.AutoBackup = true;

    const auto run = Run(rows);
    ASSERT_TRUE(run->scuess());
    EXPECT_EQ(EntryNames(run->ArchiveFile()), (std::vector<std::string>{good, laterChanged}));
    EXPECT_FALSE(Exists(good));
    EXPECT_TRUE(Exists(changed) && Exists(laterChanged) && Exists(orphan) && Exists(fifo));
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 1);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 4);
    const auto record = TDeletedList::Load(run->ArchiveFile());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, (std::unordered_set<std::string>{good}));
}

TEST_F(DeletionTest, NoRecordBesideTheArchiveMeansNoDeletionAndNoArchive) {
    const std::string kept = Tree.Write("keep/r.bin", "r");
    const std::string checked = Tree.Write("tick/r.bin", "r");
    Options.Now = [] { return 45000.5; };
    Options.RecycleDelete = false;
    Options.AutoBackup = true;
    const std::string archive =
        TBackupArchive::BackupFileName(Options.BackupFolder, 45000.5, Options.DecimalSeparator);
    // A folder where the record goes: it cannot be created.
    std::filesystem::create_directory(TDeletedList::PathFor(archive));

    const auto run = Run({Row(Records.Scan(kept), 0), Row(Records.Scan(checked), 0, true)});
    EXPECT_FALSE(run->scuess());
    EXPECT_EQ(CountOf(dsDeleteStart), 0u);
    EXPECT_NE(Last(dsBackupFailed).Reason.find(TDeletedList::PathFor(archive)), std::string::npos);
    EXPECT_TRUE(Exists(checked));
    EXPECT_FALSE(Exists(archive));
}

/// What stands at a noted file's path by the time the archive reads it.
enum TArchiveSwap {
    asNameReplaced, ///< another file of the same size and time under its name
    asFolderLinked, ///< its folder a link to a folder holding such a file under its name
    asNameLinked,   ///< its name a link to such a file
};

/// Where the scanned file and the other one are after a swap.
struct TSwapped {
    std::string Real, Impostor;
};

// The scanned file at tree/"sub/file.bin" moves aside and an impostor of the same size and
// modification time, but other content, is reached through its path.
TSwapped SwapAway(const TPrivateDataTree& tree, TArchiveSwap swap) {
    const std::string path = tree / "sub/file.bin";
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    TSwapped where;
    switch (swap) {
    case asNameReplaced:
        where = {tree / "sub/real.bin", path};
        std::filesystem::rename(path, where.Real);
        break;
    case asFolderLinked:
        where = {tree / "real/file.bin", tree / "other/file.bin"};
        std::filesystem::rename(tree / "sub", tree / "real");
        std::filesystem::create_directory_symlink(tree / "other", tree / "sub");
        break;
    case asNameLinked:
        where = {tree / "sub/real.bin", tree / "other/file.bin"};
        std::filesystem::rename(path, where.Real);
        std::filesystem::create_symlink(where.Impostor, path);
        break;
    }
    tree.Write(where.Impostor.substr(tree.Path().size() + 1), Content('i'));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    EXPECT_EQ(::utimensat(AT_FDCWD, where.Impostor.c_str(), times, 0), 0);
    return where;
}

// Undoes SwapAway, the impostor going to tree/"impostor.bin".
void SwapBack(const TPrivateDataTree& tree, TArchiveSwap swap, const TSwapped& where) {
    std::filesystem::rename(where.Impostor, tree / "impostor.bin");
    if (swap == asFolderLinked) {
        std::filesystem::remove(tree / "sub");
        std::filesystem::rename(tree / "real", tree / "sub");
    } else {
        std::filesystem::remove(tree / "sub/file.bin");
        std::filesystem::rename(where.Real, tree / "sub/file.bin");
    }
}

struct TArchiveSwapCase {
    const char* Name;
    TArchiveSwap Swap;
    bool WithIdentity; ///< AddFile is given the scanned device and inode
    bool BeforeAdding; ///< swapped before AddFile, else while Save reads the earlier file
    const char* Expected;
};

class ArchiveSwapTest : public testing::TestWithParam<TArchiveSwapCase> {};

// The archive holds the scanned file's content or fails, and reads nothing through a link.
TEST_P(ArchiveSwapTest, TheArchiveFailsAndEveryFileStays) {
    const TArchiveSwapCase& c = GetParam();
    TPrivateDataTree tree;
    const std::string first = tree.Write("a/first.txt", "first");
    const std::string path = tree.Write("sub/file.bin", Content('s'));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    std::filesystem::create_directories(tree / "backup");
    TBackupArchive archive(TBackupArchive::BackupFileName(tree / "backup", 45000.5, "."));
    ASSERT_TRUE(archive.Open());
    TSwapped where;
    const auto firstWritten = [&] {
        if (!c.BeforeAdding)
            where = SwapAway(tree, c.Swap);
    };
    ASSERT_EQ(archive.AddFile(first, firstWritten), TBackupArchive::arAdded);
    if (c.BeforeAdding)
        where = SwapAway(tree, c.Swap);
    const platform::TFileIdentity scanned =
        c.WithIdentity ? platform::IdentityOf(st) : platform::TFileIdentity{};
    const TBackupArchive::TAddResult added = archive.AddFile(path, scanned);

    EXPECT_EQ(added, c.BeforeAdding ? TBackupArchive::arFailed : TBackupArchive::arAdded);
    if (!c.BeforeAdding) {
        EXPECT_FALSE(archive.Save());
    }
    EXPECT_FALSE(archive.Written());
    EXPECT_TRUE(archive.ErrorText().starts_with(path + ": ")) << archive.ErrorText();
    EXPECT_NE(archive.ErrorText().find(c.Expected), std::string::npos) << archive.ErrorText();
    EXPECT_TRUE(std::filesystem::is_empty(tree / "backup"));
    EXPECT_EQ(ReadFile(first), "first");
    EXPECT_EQ(ReadFile(where.Real), Content('s'));
    EXPECT_EQ(ReadFile(where.Impostor), Content('i'));
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, ArchiveSwapTest,
    testing::Values(TArchiveSwapCase{"NameReplacedWhileSaving", asNameReplaced, true, false,
                                     "another file took its name"},
                    // Without a scanned identity, the file found when it was noted is the one read.
                    TArchiveSwapCase{"NameReplacedWhileSavingNoIdentity", asNameReplaced, false,
                                     false, "another file took its name"},
                    TArchiveSwapCase{"FolderLinkedWhileSaving", asFolderLinked, true, false,
                                     "a link or a file now stands on its path"},
                    TArchiveSwapCase{"NameLinkedWhileSaving", asNameLinked, true, false,
                                     "a link or a file now stands on its path"},
                    TArchiveSwapCase{"NameReplacedBeforeAdding", asNameReplaced, true, true,
                                     "another file has taken its name"},
                    TArchiveSwapCase{"FolderLinkedBeforeAdding", asFolderLinked, true, true,
                                     "a link or a file stands on its path"},
                    TArchiveSwapCase{"FolderLinkedBeforeAddingNoIdentity", asFolderLinked, false,
                                     true, "a link or a file stands on its path"}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

class RunArchiveSwapTest : public DeletionTest, public testing::WithParamInterface<TArchiveSwap> {};

// The dangerous order: the path leads elsewhere while the archive reads it and back to the
// scanned file before the deletion. Had the archive taken the impostor's content, the
// deletion would remove the only real copy.
TEST_P(RunArchiveSwapTest, FailsTheBackupAndDeletesNothing) {
    const std::string first = Tree.Write("a/file.bin", Content('s'));
    const std::string path = Tree.Write("sub/file.bin", Content('s'));
    const std::vector<TItemRow> rows = {Row(Records.Scan(first), 0, true),
                                        Row(Records.Scan(path), 0, true)};
    Options.RecycleDelete = false;
    Options.AutoBackup = true;
    TSwapped where;
    bool swappedBack = false;
    Answer = [&](const TDeleteStatus& status) {
        if (status.Code == dsBackupFile && status.Path == first)
            where = SwapAway(Tree, GetParam());
        if (status.Code == dsBackupFile && status.Path == path && !where.Real.empty()) {
            SwapBack(Tree, GetParam(), where);
            swappedBack = true;
        }
        return faContinue;
    };

    const auto run = Run(rows);
    EXPECT_FALSE(run->scuess());
    EXPECT_FALSE(swappedBack);
    EXPECT_TRUE(Last(dsBackupFailed).Reason.starts_with(path + ": "))
        << Last(dsBackupFailed).Reason;
    EXPECT_EQ(CountOf(dsDeleteStart), 0u);
    EXPECT_TRUE(BackupFolderNames().empty());
    EXPECT_EQ(ReadFile(first), Content('s'));
    EXPECT_EQ(ReadFile(swappedBack ? path : where.Real), Content('s'));
    EXPECT_EQ(ReadFile(swappedBack ? Tree / "impostor.bin" : where.Impostor), Content('i'));
}

std::string SwapName(const testing::TestParamInfo<TArchiveSwap>& info) {
    static const char* const names[] = {"NameReplaced", "FolderLinked", "NameLinked"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Swaps, RunArchiveSwapTest,
                         testing::Values(asNameReplaced, asFolderLinked, asNameLinked), SwapName);

TEST(DeletedListTest, RecordsWhatWasAppendedAndDropsATornLastEntry) {
    TPrivateDataTree tree;
    const std::string archive = tree / "TRK1.bak";
    EXPECT_FALSE(TDeletedList::Load(archive).has_value()); // an older archive: no record
    TDeletedList list;
    ASSERT_TRUE(list.Create(archive));
    const std::string oddName = tree / "line\nbreak \xff name";
    ASSERT_TRUE(list.Append(tree / "a"));
    ASSERT_TRUE(list.Append(oddName));
    ASSERT_TRUE(list.Close());
    EXPECT_EQ(*TDeletedList::Load(archive), (std::unordered_set<std::string>{tree / "a", oddName}));

    // A crash during a write leaves a piece without its NUL; it names no file.
    std::ofstream(TDeletedList::PathFor(archive), std::ios::app | std::ios::binary)
        << tree / "torn";
    EXPECT_EQ(*TDeletedList::Load(archive), (std::unordered_set<std::string>{tree / "a", oddName}));

    // A run that deletes nothing leaves an empty record: restore brings back nothing.
    TDeletedList empty;
    ASSERT_TRUE(empty.Create(archive));
    ASSERT_TRUE(empty.Close());
    EXPECT_TRUE(TDeletedList::Load(archive)->empty());
}

} // namespace
