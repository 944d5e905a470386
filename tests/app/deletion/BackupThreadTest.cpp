// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeletionFixture.h"
#include "app/backup/BackupList.h"
#include "app/backup/RestoreJournal.h"
#include "app/backup/RestoreThread.h"
#include "app/deletion/TemporaryNames.h"
#include "platform/UniqueFd.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

namespace {

using TCodes = std::vector<int>;

// Lists entry names in archive order, in raw encoding. It returns an empty vector when the archive
// can't be opened, so a comparison against the expected names fails instead of crashing.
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

TEST_F(DeletionTest, PermanentWithoutBackupDeletesReadOnlyFilesAndLogsEachAttempt) {
    const std::string keep = Tree.Write("keep.txt", "same");
    const std::string readOnly = Tree.Write("sub/read only.txt", "same");
    const std::string plain = Tree.Write("sub/plain.txt", "same");
    ::chmod(readOnly.c_str(), 0444);
    Options.RecycleDelete = false;
    Options.AutoBackup = false;

    // The rows passed true are the checked ones. The row without it is the copy that is kept, and
    // it stays on disk.
    const auto run = Run({Row(Records.Scan(keep), 0), Row(Records.Scan(readOnly), 0, true),
                          Row(Records.Scan(plain), 0, true)});
    // The name mode compares the checked files with the kept copy first.
    EXPECT_EQ(Codes(),
              (TCodes{dsRunStart, dsCompareStart, dsCompareFile, dsCompareFile, dsDeleteStart,
                      dsDeleteFile, dsDeleteFile, dsDeleteTotals, dsRunEnd}));
    // Only the two checked rows are counted as going to be deleted; the kept row is not.
    EXPECT_EQ(Last(dsDeleteStart).Count, 2);
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 2);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 0);
    EXPECT_TRUE(Exists(keep));
    EXPECT_FALSE(Exists(readOnly) || Exists(plain));
    EXPECT_FALSE(run->Rows()[0].Deleted);
    EXPECT_TRUE(run->Rows()[1].Deleted && run->Rows()[2].Deleted);
    // With AutoBackup off, a permanent run leaves no backup folder behind.
    EXPECT_TRUE(BackupFolderNames().empty());
    // The run's lines are on disk at its end.
    EXPECT_EQ(ReadFile(Tree / "log/2023-03-01.txt"),
              "2023-03-01 12:00:00 File:" + readOnly + " DelSuccess:True\r\n" +
                  "2023-03-01 12:00:00 File:" + plain + " DelSuccess:True\r\n");
}

TEST_F(DeletionTest, RecycleModeTrashesAndWritesNoArchiveEvenWithBackupOn) {
    const std::string keep = Tree.Write("keep.txt", "same");
    const std::string readOnly = Tree.Write("read only.txt", "same");
    ::chmod(readOnly.c_str(), 0444);
    Options.RecycleDelete = true;
    Options.AutoBackup = true;

    // No dsBackup code appears in the expected sequence: with RecycleDelete on, AutoBackup has no
    // effect.
    const auto run = Run({Row(Records.Scan(keep), 0), Row(Records.Scan(readOnly), 0, true)});
    EXPECT_EQ(Codes(), (TCodes{dsRunStart, dsCompareStart, dsCompareFile, dsDeleteStart,
                               dsDeleteFile, dsDeleteTotals, dsRunEnd}));
    EXPECT_FALSE(Exists(readOnly));
    // The trash follows the freedesktop layout: the file goes under files/ with its own name, and
    // a matching .trashinfo goes under info/.
    const std::string trashed = Tree.TrashFolder() + "/files/read only.txt";
    EXPECT_EQ(ReadFile(trashed), "same");
    struct stat st {};
    ASSERT_EQ(::stat(trashed.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u); // left as it was, for a restore from the trash
    EXPECT_TRUE(Exists(Tree.TrashFolder() + "/info/read only.txt.trashinfo"));
    EXPECT_TRUE(BackupFolderNames().empty());
}

TEST_F(DeletionTest, PermanentWithBackupArchivesFirstAndTheArchiveRestores) {
    const std::string keep = Tree.Write("keep.txt", "content");
    const std::string first = Tree.Write("deep/er/first.txt", "content");
    const std::string second = Tree.Write("other/first.txt", "content");
    Options.RecycleDelete = false;
    Options.AutoBackup = true;

    const auto run = Run({Row(Records.Scan(keep), 0), Row(Records.Scan(first), 0, true),
                          Row(Records.Scan(second), 0, true)});
    // In a permanent run with backup, every checked file is archived before any deletion starts.
    // The delete phase comes only after dsBackupEnd.
    EXPECT_EQ(Codes(),
              (TCodes{dsRunStart, dsCompareStart, dsCompareFile, dsCompareFile, dsBackupStart,
                      dsBackupFile, dsBackupFile, dsBackupEnd, dsDeleteStart, dsDeleteFile,
                      dsDeleteFile, dsDeleteTotals, dsRunEnd}));
    EXPECT_EQ(Last(dsBackupStart).Count, 4);
    // The end status counts two archived files, one per checked row; the kept file is not
    // archived.
    EXPECT_EQ(Last(dsBackupEnd).Count, 2);
    ASSERT_TRUE(run->scuess());
    // Exactly one archive lands in the backup folder, and it is the one the run reports.
    const std::vector<TBackupInfo> backups = ListBackups(Tree / "backup", ".");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].Path, run->ArchiveFile());
    // Entries are named by full path in row order. The two files both called first.txt therefore
    // stay apart in the archive.
    EXPECT_EQ(EntryNames(run->ArchiveFile()), (std::vector<std::string>{first, second}));
    EXPECT_FALSE(Exists(first) || Exists(second));

    // Removing deep/ makes the restore recreate the nested folders deep/er itself.
    std::filesystem::remove_all(Tree / "deep");
    TRestoreThread restore({run->ArchiveFile()});
    restore.Execute();
    // The archive shows up in RestoredArchives, and both files come back with their content.
    EXPECT_EQ(restore.RestoredArchives(), std::vector<std::string>{run->ArchiveFile()});
    EXPECT_EQ(ReadFile(first), "content");
    EXPECT_EQ(ReadFile(second), "content");
}

/// Three checked files that changed after the scan fail in the trash mode; how many notices
/// appear and how far the run goes depends on the answer.
struct TAnswerCase {
    // Name only labels the instance. FirstAnswer is returned to every dsDeleteFailed notice. The
    // last four fields are the expected counts.
    const char* Name;
    int FirstAnswer;
    std::size_t Notices, Failed, Succeeded, Attempts;
};

// Runs the deletion fixture once for each TAnswerCase in the table below.
class FailureAnswerTest : public DeletionTest, public testing::WithParamInterface<TAnswerCase> {};

TEST_P(FailureAnswerTest, AnswersSteerTheRun) {
    const TAnswerCase& c = GetParam();
    const std::string good = Tree.Write("good.txt", "x");
    std::vector<TItemRow> rows;
    // Records of another time than the files': each is "changed since the scan".
    for (const char* name : {"changed1", "changed2", "changed3"})
        rows.push_back(Row(Records.Fake(Tree.Write(name, "y")), 0, true));
    rows.push_back(Row(Records.Scan(good), 0, true));
    Options.RecycleDelete = true;
    // Only failure notices get the case's answer; every other status is answered with faContinue.
    Answer = [&](const TDeleteStatus& status) {
        return status.Code == dsDeleteFailed ? c.FirstAnswer : faContinue;
    };

    const auto run = Run(rows);
    EXPECT_EQ(CountOf(dsDeleteFailed), c.Notices);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, static_cast<std::int64_t>(c.Failed));
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, static_cast<std::int64_t>(c.Succeeded));
    EXPECT_EQ(CountOf(dsDeleteFile), c.Attempts);
    EXPECT_EQ(Codes().back(), dsRunEnd);
    // In every case the first notice names changed1 and gives the reason "changed since the scan",
    // and changed1 stays on disk.
    const TDeleteStatus& notice = First(dsDeleteFailed);
    EXPECT_EQ(notice.Path, Tree / "changed1");
    EXPECT_EQ(notice.Reason, "The file has changed since the scan");
    EXPECT_TRUE(Exists(Tree / "changed1"));
    // good.txt survives only when nothing succeeded, which happens only in the faStop case.
    EXPECT_EQ(Exists(good), c.Succeeded == 0);
    // Untried rows stay checked and not deleted.
    EXPECT_TRUE(run->Rows()[3].Checked);
    // The log gets one line for each row that was tried, failed or not. For faStop that is just
    // the first changed file.
    EXPECT_EQ(Log->LogList().size(), c.Failed + c.Succeeded);
}

INSTANTIATE_TEST_SUITE_P(Answers, FailureAnswerTest,
                         testing::Values(TAnswerCase{"Yes", faContinue, 3, 3, 1, 4},
                                         TAnswerCase{"DoNotShowAgain", faDoNotAskAgain, 1, 3, 1, 4},
                                         TAnswerCase{"No", faStop, 1, 1, 0, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

/// A checked file whose folder was renamed after the scan still exists under another path:
/// it is "already gone" from its name, counted apart, never logged as deleted, never asked
/// about, in every way of removing.
struct TGoneCase {
    const char* Name;
    // Recycle picks the trash, HardLink picks linking, and neither picks permanent deletion.
    bool Recycle, HardLink;
};

class AlreadyGoneTest : public DeletionTest, public testing::WithParamInterface<TGoneCase> {};

TEST_P(AlreadyGoneTest, IsNeitherDeletedNorFailed) {
    const TGoneCase& c = GetParam();
    const std::string kept = Tree.Write("keep/file.txt", "same");
    const std::string ticked = Tree.Write("old/file.txt", "same");
    // Both records come from an MD5 scan. Options.Mode is set to dtMd5 below to match.
    const std::vector<TItemRow> rows = {Row(Records.Scan(kept, dtMd5), 0),
                                        Row(Records.Scan(ticked, dtMd5), 0, true)};
    // Renaming the folder after the scan leaves the ticked path empty while its content lives on
    // at new/file.txt.
    std::filesystem::rename(Tree / "old", Tree / "new");
    Options.Mode = dtMd5;
    Options.RecycleDelete = c.Recycle;
    Options.HardLink = c.HardLink;
    Options.AutoBackup = false;

    const auto run = Run(rows);
    EXPECT_EQ(ReadFile(Tree / "new/file.txt"), "same");
    EXPECT_FALSE(run->Rows()[1].Deleted);
    EXPECT_EQ(CountOf(dsDeleteFailed), 0u);
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 0);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 0);
    // The gone file appears in the totals' GoneCount and in run->Gone(), never in Succeeded or
    // Failed.
    EXPECT_EQ(Last(dsDeleteTotals).GoneCount, 1);
    EXPECT_EQ(run->Gone(), 1);
    EXPECT_TRUE(Last(dsDeleteFile).Gone);
    EXPECT_FALSE(Last(dsDeleteFile).Deleted);
    // The one log line is written for the gone file, but it is not a success line.
    ASSERT_EQ(Log->LogList().size(), 1u);
    EXPECT_EQ(Log->LogList()[0].find("DelSuccess:True"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ways, AlreadyGoneTest,
                         testing::Values(TGoneCase{"Permanent", false, false},
                                         TGoneCase{"Trash", true, false},
                                         TGoneCase{"Link", false, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

/// A file that changed after the scan is never deleted, in either mode.
struct TChangeCase {
    const char* Name;
    bool Recycle;
    // The size case rewrites the file with longer text, changing it from 6 to 13 bytes.
    bool ChangeSize; ///< else only the modification time moves
};

class ChangedFileTest : public DeletionTest, public testing::WithParamInterface<TChangeCase> {};

TEST_P(ChangedFileTest, IsKeptAndCountedAsFailed) {
    const TChangeCase& c = GetParam();
    const std::string path = Tree.Write("changing.txt", "before");
    const TDuplicateFile* record = Records.Scan(path);
    if (c.ChangeSize) {
        Tree.Write("changing.txt", "after, longer");
    } else {
        // UTIME_OMIT leaves the access time as it is. The modification time moves to 1,000,000,000
        // seconds after the epoch, which differs from the scanned one while the size stays the
        // same.
        struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    Options.RecycleDelete = c.Recycle;
    Options.AutoBackup = false;

    // The record was taken before the change, so the run compares the file against stale data.
    const auto run = Run({Row(record, 0, true)});
    EXPECT_TRUE(Exists(path));
    EXPECT_FALSE(run->Rows()[0].Deleted);
    // The change counts as a failure and leaves the file in place in both the trash and permanent
    // modes.
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 1);
    EXPECT_EQ(Last(dsDeleteFailed).Reason, "The file has changed since the scan");
}

INSTANTIATE_TEST_SUITE_P(Modes, ChangedFileTest,
                         testing::Values(TChangeCase{"TrashSize", true, true},
                                         TChangeCase{"TrashTime", true, false},
                                         TChangeCase{"PermanentSize", false, true},
                                         TChangeCase{"PermanentTime", false, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

/// The content checks of the digest modes, on and off.
struct TContentCase {
    const char* Name;
    TDuplicateType Mode;
    bool Verify;
    bool ExpectDeleted;
    // Reason is only checked when ExpectDeleted is false.
    const char* Reason;
};

class ContentCheckTest : public DeletionTest, public testing::WithParamInterface<TContentCase> {};

// Sample mode: "kept" and "sampled" share size, first and last KiB but not their middle, so
// the scan grouped them. Whole-MD5 mode: "sampled" is rewritten after the scan with the same
// size and modification time.
TEST_P(ContentCheckTest, ChecksTheContentBeforeDeleting) {
    const TContentCase& c = GetParam();
    const std::string head(1024, 'h'), tail(1024, 't');
    // Each file is 1024 + 20000 + 1024 = 22,048 bytes.
    const std::string kept = Tree.Write("kept.bin", head + std::string(20000, 'a') + tail);
    const std::string sampled = Tree.Write(
        "sampled.bin", head + std::string(20000, c.Mode == dtMd5Part ? 'b' : 'a') + tail);
    // equal.bin is a byte-for-byte copy of kept.bin. It is deleted in every case, so the checks
    // stop only files that really differ.
    const std::string equal = Tree.Write("equal.bin", ReadFile(kept));
    const TDuplicateFile* keptRecord = Records.Scan(kept, c.Mode);
    const TDuplicateFile* sampledRecord = Records.Scan(sampled, c.Mode);
    // The two records must share a digest, or the rows would not form a group worth testing.
    ASSERT_EQ(keptRecord->Md5, sampledRecord->Md5);
    if (c.Mode == dtMd5) {
        // The times are saved before the rewrite and put back afterwards. Size and modification
        // time then match the scan, and only the content differs.
        struct stat st {};
        ::stat(sampled.c_str(), &st);
        Tree.Write("sampled.bin", head + std::string(20000, 'c') + tail);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, sampled.c_str(), times, 0), 0);
    }
    Options.Mode = c.Mode;
    Options.VerifyBeforeDelete = c.Verify;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;

    // Row order is kept, sampled, equal. Only sampled and equal are checked.
    const auto run = Run({Row(keptRecord, 0), Row(sampledRecord, 0, true),
                          Row(Records.Scan(equal, c.Mode), 0, true)});
    EXPECT_EQ(Exists(sampled), !c.ExpectDeleted);
    EXPECT_FALSE(Exists(equal));
    EXPECT_TRUE(Exists(kept));
    if (!c.ExpectDeleted) {
        EXPECT_EQ(Last(dsDeleteFailed).Reason, c.Reason);
    }
}

// Every case keeps sampled.bin. In whole-MD5 mode with verification, the change is caught against
// the scan record. Without verification it is still caught by comparing against the kept copy.
INSTANTIATE_TEST_SUITE_P(
    Modes, ContentCheckTest,
    testing::Values(TContentCase{"SampleVerified", dtMd5Part, true, false,
                                 "Its content differs from the copy that is kept"},
                    // Without verification the content is still compared once the file is
                    // moved aside: a digest alone never destroys a file.
                    TContentCase{"SampleUnverified", dtMd5Part, false, false,
                                 "Its content differs from the copy that is kept"},
                    TContentCase{"WholeVerified", dtMd5, true, false,
                                 "The file has changed since the scan"},
                    TContentCase{"WholeUnverified", dtMd5, false, false,
                                 "Its content differs from the copy that is kept"}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST_F(DeletionTest, ASampleMatchWhoseKeptCopyVanishedIsNotDeleted) {
    const std::string kept = Tree.Write("kept.bin", std::string(9000, 'k'));
    const std::string copy = Tree.Write("copy.bin", std::string(9000, 'k'));
    const auto rows = std::vector<TItemRow>{Row(Records.Scan(kept, dtMd5Part), 0),
                                            Row(Records.Scan(copy, dtMd5Part), 0, true)};
    // The kept file vanishes after the scan, so nothing is left to compare the sampled copy with.
    std::filesystem::remove(kept);
    Options.Mode = dtMd5Part;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    Run(rows);
    EXPECT_TRUE(Exists(copy));
    // The copy survives, and the reason blames the kept side.
    EXPECT_EQ(Last(dsDeleteFailed).Reason, "The copy that is kept has changed or is gone");
}

// 70,000 rows, more than a 16-bit half of a message parameter holds. Rows without files
// keep it quick: gone for the one count, changed since the scan (one file behind records of
// another time) for the other.
TEST_F(DeletionTest, TotalsAboveSixteenBitsArriveWhole) {
    std::vector<TItemRow> rows;
    // Every row names a missing file and is checked, so each one counts as gone. 70,000 is above
    // 65,535.
    for (int i = 0; i < 70000; ++i)
        rows.push_back(Row(Records.Fake(Tree / ("none" + std::to_string(i))), i, true));
    Log.reset();
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    Run(rows);
    EXPECT_EQ(Last(dsDeleteTotals).GoneCount, 70000);

    // Clearing Reports makes Last and CountOf see only the second run.
    Reports.clear();
    rows.clear();
    const std::string changed = Tree.Write("changed.txt", "x");
    for (int i = 0; i < 70000; ++i)
        rows.push_back(Row(Records.Fake(changed), i, true));
    Options.RecycleDelete = true;
    // Answering faDoNotAskAgain to the first notice means only one notice for all 70,000 failures.
    Answer = [](const TDeleteStatus&) { return faDoNotAskAgain; };
    Run(rows);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 70000);
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 0);
    EXPECT_EQ(CountOf(dsDeleteFailed), 1u);
}

/// Every way a backup can fail leaves all files, writes no archive and no log line.
struct TBackupFailureCase {
    const char* Name;
    const char* Expected; ///< a piece of the failure's text
    bool DuringSave;      ///< fails while the archive is written, after the first file
};

// Runs the deletion fixture once for each TBackupFailureCase in the table below.
class BackupFailureTest : public DeletionTest,
                          public testing::WithParamInterface<TBackupFailureCase> {};

TEST_P(BackupFailureTest, DeletesNothingAndLeavesNoArchive) {
    const std::string name = GetParam().Name;
    const std::string first = Tree.Write("first.txt", std::string(100000, 'x'));
    const std::string second = Tree.Write("second.txt", std::string(100000, 'x'));
    const std::vector<TItemRow> rows = {Row(Records.Scan(first), 0, true),
                                        Row(Records.Scan(second), 0, true)};
    Options.RecycleDelete = false;
    Options.AutoBackup = true;
    // Only MissingFolder moves the backup folder, to a path that does not exist.
    if (name == "MissingFolder")
        Options.BackupFolder = Tree / "no such folder";
    // As root no permission stops a read; a file that goes between being noted and being
    // read fails the archive the same way an unreadable one does.
    Answer = [&](const TDeleteStatus& status) {
        // second.txt is removed at the first dsBackupFile, after it has been noted but before the
        // archive is written.
        if (status.Code == dsBackupFile && name == "FileVanishesWhileArchiving")
            std::filesystem::remove(second);
        // Stopping the running job at the first dsBackupFile must cancel the save. The expected
        // text is "cancelled".
        if (status.Code == dsBackupFile && name == "WindowClosesWhileArchiving")
            Running->Stop();
        return faContinue;
    };

    const auto run = Run(rows);
    EXPECT_FALSE(run->scuess());
    // Failures during the save come after one dsBackupFile. A missing folder fails before any file
    // is reported. In both, the run goes on to dsRunEnd with no delete phase.
    const TCodes expected =
        GetParam().DuringSave
            ? TCodes{dsRunStart,   dsCompareStart, dsCompareFile, dsCompareFile, dsBackupStart,
                     dsBackupFile, dsBackupFailed, dsBackupEnd,   dsRunEnd}
            : TCodes{dsRunStart,    dsCompareStart, dsCompareFile, dsCompareFile,
                     dsBackupStart, dsBackupFailed, dsBackupEnd,   dsRunEnd};
    EXPECT_EQ(Codes(), expected);
    EXPECT_EQ(CountOf(dsDeleteStart), 0u);
    EXPECT_EQ(CountOf(dsBackupFailed), 1u);
    EXPECT_NE(Last(dsBackupFailed).Reason.find(GetParam().Expected), std::string::npos)
        << Last(dsBackupFailed).Reason;
    // The failure status and run->backerrmsg() must carry the same text.
    EXPECT_EQ(Last(dsBackupFailed).Reason, run->backerrmsg());
    EXPECT_TRUE(Exists(first));
    EXPECT_TRUE(Exists(second) || name == "FileVanishesWhileArchiving");
    // MissingFolder is left out of this check, because its backup folder is a different path.
    if (name != "MissingFolder") {
        EXPECT_TRUE(BackupFolderNames().empty());
    }
    // Nothing was deleted, so nothing was logged.
    EXPECT_TRUE(Log->LogList().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, BackupFailureTest,
    testing::Values(TBackupFailureCase{"MissingFolder", "no such folder: No such file", false},
                    TBackupFailureCase{"FileVanishesWhileArchiving",
                                       "second.txt: No such file or directory", true},
                    TBackupFailureCase{"WindowClosesWhileArchiving", "cancelled", true}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

TEST_F(DeletionTest, ALogThatCannotBeWrittenNeverStopsTheRun) {
    const std::string path = Tree.Write("a.txt", "x");
    int failures = 0;
    // The handler counts how often the log reports a failed write.
    Log->SetWriteFailedHandler([&](const std::string&) { ++failures; });
    // Removing the log folder makes every write of the log fail.
    std::filesystem::remove_all(Tree / "log");
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    Run({Row(Records.Scan(path), 0, true)});
    // A second run with a fake record for a missing file, counted as gone, gives the log a second
    // line.
    Run({Row(Records.Fake(Tree / "b.txt"), 0, true)});
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(Codes().back(), dsRunEnd);
    // Reports is not cleared between the runs. First therefore sees the first run's totals and
    // Last the second's.
    EXPECT_EQ(First(dsDeleteTotals).Succeeded, 1);
    EXPECT_EQ(Last(dsDeleteTotals).GoneCount, 1);
    EXPECT_TRUE(Log->WriteFailed());
    // Both runs fail to write, yet the handler is expected to be called only once.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(Log->LogList().size(), 2u); // kept for a later write
}

} // namespace

// A run killed between moving a file aside and removing it must leave the next start a note
// of where to look; a run that ends leaves none.
TEST_F(DeletionTest, APermanentRunNotesWhereItMovesFilesAsideWhileItRuns) {
    const std::string keep = Tree.Write("keep.txt", "same");
    const std::string first = Tree.Write("sub/copy.txt", "same");
    const std::string second = Tree.Write("other/copy.txt", "same");
    const std::string config = Tree / "config";
    std::filesystem::create_directories(config);
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    // The journal is written into config and named by this process's id.
    Options.JournalFolder = config;
    const std::string journal = DeleteJournalName(::getpid());
    std::vector<std::vector<std::string>> noted;
    // After each check, opens config by path only and loads whatever the journal holds at that
    // moment.
    Options.AfterChecks = [&](std::size_t) {
        const TUniqueFd folder(::open(config.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        noted.push_back(TRestoreJournal::Load(folder.Get(), journal));
    };

    const auto run = Run({Row(Records.Scan(keep), 0), Row(Records.Scan(first), 0, true),
                          Row(Records.Scan(second), 0, true)});
    EXPECT_TRUE(run->Rows()[1].Deleted && run->Rows()[2].Deleted);
    EXPECT_TRUE(Exists(keep));
    // Each folder is noted before its first file goes aside.
    EXPECT_EQ(noted, (std::vector<std::vector<std::string>>{{}, {Tree / "sub/"}}));
    // A run that finishes removes its journal.
    EXPECT_FALSE(Exists(config + "/" + journal));
}
