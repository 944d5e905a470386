// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeletionFixture.h"
#include "PrivateMount.h"
#include "app/deletion/DeleteGuard.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Uses lstat, so a symbolic link yields its own inode rather than its target's, and any failure
// yields 0. Equal results for two existing paths mean they are hard links to one file.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Lists only the folder's direct entries, sorted by name, so a comparison with a literal vector
// does not depend on the order the directory returns them in.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Rewrites a file behind the program's back, keeping its size and modification time, so
// that only its content tells.
void RewriteKeepingTime(const std::string& path, const std::string& bytes) {
    // Both times are read before the truncating write and put back after it with utimensat. The
    // size check means the new bytes must match the old length, so size and modification time stay
    // as a scan recorded them.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(st.st_size));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// One instantiation of the suite. Name becomes the test-name suffix, Mode is the detection mode
// given to the options and the scans, and Verify sets VerifyBeforeDelete.
struct TModeCase {
    const char* Name;
    TDuplicateType Mode;
    bool Verify;
};

class HardLinkTest : public DeletionTest, public testing::WithParamInterface<TModeCase> {
protected:
    HardLinkTest() {
        // Every test of this suite runs with linking on, in the mode and verification setting of
        // its parameter.
        Options.Mode = GetParam().Mode;
        Options.VerifyBeforeDelete = GetParam().Verify;
        Options.HardLink = true;
        // Neither may matter: a link loses no content, so there is no archive and no trash.
        Options.RecycleDelete = true;
        Options.AutoBackup = true;
    }
};

TEST_P(HardLinkTest, EachTickedCopyBecomesALinkToTheKeptCopy) {
    const std::string content(20000, 'x'); // above the sample size
    const std::string keep = Tree.Write("a/keep.bin", content);
    const std::string first = Tree.Write("b/copy.bin", content);
    const std::string second = Tree.Write("b/c/copy.bin", content);
    // All three rows are in group 0. The two passed true are the ones the test expects replaced,
    // and the unflagged first row is the copy they link to.
    const auto run = Run({Row(Records.Scan(keep, Options.Mode), 0),
                          Row(Records.Scan(first, Options.Mode), 0, true),
                          Row(Records.Scan(second, Options.Mode), 0, true)});
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 2);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 0);
    // Equal inodes show the names now share one file instead of holding separate equal content.
    EXPECT_EQ(InodeOf(first), InodeOf(keep));
    EXPECT_EQ(InodeOf(second), InodeOf(keep));
    EXPECT_EQ(ReadFile(keep), content);
    EXPECT_EQ(ReadFile(first), content);
    EXPECT_EQ(ReadFile(second), content);
    EXPECT_TRUE(run->Rows()[1].Deleted && run->Rows()[2].Deleted);
    // The last report is for the second copy, and its Target names the file it now links to.
    EXPECT_EQ(Last(dsDeleteFile).Target, keep);
    // No temporary name is left beside the copies, nothing was archived or trashed.
    EXPECT_EQ(NamesIn(Tree / "b"), (std::vector<std::string>{"c", "copy.bin"}));
    EXPECT_TRUE(BackupFolderNames().empty());
    EXPECT_FALSE(Exists(Tree.TrashFolder()));
    // The log gets one CRLF-terminated line per linked row, in row order, with the link target
    // after Link:. The date in the file name and in the lines is the same fixed value for the
    // whole run.
    EXPECT_EQ(ReadFile(Tree / "log/2023-03-01.txt"),
              "2023-03-01 12:00:00 File:" + first + " DelSuccess:True Link:" + keep + "\r\n" +
                  "2023-03-01 12:00:00 File:" + second + " DelSuccess:True Link:" + keep + "\r\n");
}

TEST_P(HardLinkTest, RefusedWhenTheKeptCopyChangedBehindTheProgramsBack) {
    const std::string content(20000, 'x');
    const std::string keep = Tree.Write("keep.bin", content);
    const std::string copy = Tree.Write("copy.bin", content);
    // Both records are taken before the rewrite, so they describe the content the kept copy had
    // then.
    const auto* keptRecord = Records.Scan(keep, Options.Mode);
    const auto* copyRecord = Records.Scan(copy, Options.Mode);
    // The middle byte: outside the sample that the partial mode reads.
    std::string changed = content;
    // Offset 10000 of 20000 bytes. Size and modification time are left unchanged, so the change
    // shows only in the bytes, and the test expects a refusal in every instantiated mode,
    // including those with Verify false.
    changed[10000] = 'y';
    RewriteKeepingTime(keep, changed);

    Run({Row(keptRecord, 0), Row(copyRecord, 0, true)});
    EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 0);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 1);
    EXPECT_FALSE(Last(dsDeleteFile).Reason.empty());
    // No link was made: the copy keeps its own inode and its original content.
    EXPECT_NE(InodeOf(copy), InodeOf(keep));
    EXPECT_EQ(ReadFile(copy), content);
    EXPECT_EQ(ReadFile(keep), changed);
    // Besides the two files only the backup and log folders are present, so the refused link left
    // no temporary name behind.
    EXPECT_EQ(NamesIn(Tree.Path()),
              (std::vector<std::string>{"backup", "copy.bin", "keep.bin", "log"}));
}

// Five instantiations: name mode and MD5 mode, each with and without verification, and the sample
// mode with verification. The lambda makes Name the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Modes, HardLinkTest,
                         testing::Values(TModeCase{"Name", dtFileName, true},
                                         TModeCase{"NameWithoutVerification", dtFileName, false},
                                         TModeCase{"Md5", dtMd5, true},
                                         TModeCase{"Md5WithoutVerification", dtMd5, false},
                                         TModeCase{"Sample", dtMd5Part, true}),
                         [](const testing::TestParamInfo<TModeCase>& testInfo) {
                             return testInfo.param.Name;
                         });

// Both copies are altered after their rows are made: one gains a byte, and the other is replaced
// by a symbolic link to a file outside the group. The run must refuse both.
TEST_F(DeletionTest, LinkRefusedWhenTheCopyChangedOrIsALinkNow) {
    Options.Mode = dtMd5;
    Options.HardLink = true;
    const std::string keep = Tree.Write("keep.txt", "same");
    const std::string written = Tree.Write("written.txt", "same");
    const std::string swapped = Tree.Write("swapped.txt", "same");
    const std::string elsewhere = Tree.Write("elsewhere/secret.txt", "same");
    std::vector<TItemRow> rows = {Row(Records.Scan(keep, dtMd5), 0),
                                  Row(Records.Scan(written, dtMd5), 0, true),
                                  Row(Records.Scan(swapped, dtMd5), 0, true)};
    std::ofstream(written, std::ios::app) << "!";
    std::filesystem::remove(swapped);
    // The link points at elsewhere/secret.txt, whose content equals the kept copy's, so a check
    // that followed the link would see a match.
    std::filesystem::create_symlink(elsewhere, swapped);

    Run(rows);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 2);
    EXPECT_EQ(ReadFile(written), "same!");
    EXPECT_TRUE(std::filesystem::is_symlink(swapped));
    // elsewhere keeps its own inode and content, showing that the run neither followed the link
    // nor replaced its target.
    EXPECT_NE(InodeOf(elsewhere), InodeOf(keep));
    EXPECT_EQ(ReadFile(elsewhere), "same");
}

// Every row of the group is ticked, so no copy is left to link to and each row fails with the
// rfNoKeptCopy refusal.
TEST_F(DeletionTest, LinkNeedsAKeptCopy) {
    Options.Mode = dtMd5;
    Options.HardLink = true;
    const std::string a = Tree.Write("a.txt", "same");
    const std::string b = Tree.Write("b.txt", "same");
    Run({Row(Records.Scan(a, dtMd5), 0, true), Row(Records.Scan(b, dtMd5), 0, true)});
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 2);
    EXPECT_EQ(Last(dsDeleteFile).Reason, RefusalText({rfNoKeptCopy, 0}));
    EXPECT_NE(InodeOf(a), InodeOf(b));
}

TEST_F(DeletionTest, LinkRefusedAcrossFileSystems) {
    Options.Mode = dtMd5;
    Options.HardLink = true;
    const std::string keep = Tree.Write("keep.txt", "same");
    std::filesystem::create_directories(Tree / "other");
    // RunOnSmallDisk puts a separate file system at Tree/other and runs the lambda in a child
    // process. Results are therefore checked with CHILD_CHECK, and the copy is written inside the
    // lambda, where it lands on that file system.
    const int result = RunOnSmallDisk(Tree / "other", 256, [&] {
        const std::string copy = Tree.Write("other/copy.txt", "same");
        Run({Row(Records.Scan(keep, dtMd5), 0), Row(Records.Scan(copy, dtMd5), 0, true)});
        CHILD_CHECK(Last(dsDeleteTotals).Failed == 1);
        CHILD_CHECK(Last(dsDeleteFile).Reason == RefusalText({rfOtherFileSystem, 0}));
        CHILD_CHECK(ReadFile(copy) == "same");
        // Only copy.txt remains in the folder, so the refused link left no temporary name there.
        CHILD_CHECK(NamesIn(Tree / "other") == std::vector<std::string>{"copy.txt"});
        return 0;
    });
    // kNoPrivateMount means the mount could not be made here, so the test is skipped instead of
    // failed.
    if (result == kNoPrivateMount)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result, 0);
}

/// How a row is kept out of a run although it is ticked.
struct TUntouchableCase {
    const char* Name;
    // Hidden and ProtectedFlag are copied into the row's Hidden and Protected flags.
    // ProtectedByOptions instead lists the row's folder in ProtectedFolders.
    bool Hidden;
    bool ProtectedFlag;
    bool ProtectedByOptions;
    bool Reported; ///< counted as refused
};

class UntouchableRowTest : public DeletionTest,
                           public testing::WithParamInterface<TUntouchableCase> {};

TEST_P(UntouchableRowTest, NeverTouchedInAnyWayOfRemoving) {
    const TUntouchableCase& c = GetParam();
    const std::string keep = Tree.Write("keep.txt", "same");
    const std::string guarded = Tree.Write("guarded/copy.txt", "same");
    const std::string other = Tree.Write("other/copy.txt", "same");
    if (c.ProtectedByOptions)
        Options.ProtectedFolders = {Tree / "guarded/"};
    Options.Mode = dtMd5;
    // Each parameter runs three passes, one per way of removing: way 0 recycles, 1 backs up and 2
    // links, each with only its own option on.
    for (const int way : {0, 1, 2}) {
        Options.RecycleDelete = way == 0;
        Options.AutoBackup = way == 1;
        Options.HardLink = way == 2;
        // Reports from earlier passes are cleared so Last reads this pass's run.
        Reports.clear();
        TItemRow row = Row(Records.Scan(guarded, dtMd5), 0, true);
        row.Hidden = c.Hidden;
        row.Protected = c.ProtectedFlag;
        // The guarded row is listed last: were it kept out silently as a "kept copy", the
        // other row could still rely on it, which is right: it stays.
        const std::string otherNow = Tree.Write("other/copy.txt", "same");
        const auto run = Run(
            {Row(Records.Scan(keep, dtMd5), 0), Row(Records.Scan(otherNow, dtMd5), 0, true), row});
        EXPECT_EQ(ReadFile(guarded), "same") << way;
        // Different inodes show the guarded copy was not turned into a link in the link pass.
        EXPECT_NE(InodeOf(guarded), InodeOf(keep)) << way;
        EXPECT_FALSE(run->Rows()[2].Deleted) << way;
        // Only the unguarded copy succeeds. A hidden row is skipped without a report, while a
        // protected row or folder is counted as refused with rfProtected.
        EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 1) << way;
        EXPECT_EQ(Last(dsDeleteTotals).Failed, c.Reported ? 1 : 0) << way;
        if (c.Reported) {
            EXPECT_EQ(Last(dsDeleteFile).Reason, RefusalText({rfProtected, 0})) << way;
        }
    }
    (void)other;
    // Nothing of the guarded folder went into an archive either.
    EXPECT_EQ(NamesIn(Tree / "guarded"), std::vector<std::string>{"copy.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UntouchableRowTest,
    testing::Values(TUntouchableCase{"Hidden", true, false, false, false},
                    TUntouchableCase{"ProtectedRow", false, true, false, true},
                    TUntouchableCase{"ProtectedFolder", false, false, true, true}),
    [](const testing::TestParamInfo<TUntouchableCase>& testInfo) { return testInfo.param.Name; });

// With DryRun on, each of the three ways runs its checks and sends its reports, yet nothing on
// disk changes and no row is marked Deleted.
TEST_F(DeletionTest, DryRunChecksAndReportsButChangesNothing) {
    const std::string keep = Tree.Write("keep.txt", "same");
    const std::string copy = Tree.Write("copy.txt", "same");
    const std::string changed = Tree.Write("changed.txt", "same");
    Options.Mode = dtMd5;
    Options.DryRun = true;
    for (const int way : {0, 1, 2}) {
        Options.RecycleDelete = way == 0;
        Options.AutoBackup = way == 1;
        Options.HardLink = way == 2;
        Reports.clear();
        std::vector<TItemRow> rows = {Row(Records.Scan(keep, dtMd5), 0),
                                      Row(Records.Scan(copy, dtMd5), 0, true),
                                      Row(Records.Scan(changed, dtMd5), 0, true)};
        // changed.txt is rewritten after its row was scanned, so its check fails. It is set back
        // to same at the end of the pass so the next pass's scan again finds it equal to keep.txt.
        std::ofstream(changed, std::ios::trunc) << "diff";
        const auto run = Run(rows);
        EXPECT_EQ(Last(dsDeleteTotals).Succeeded, 1) << way;
        EXPECT_EQ(Last(dsDeleteTotals).Failed, 1) << way;
        // copy.txt is checked before changed.txt, so the first file report is its own and claims
        // success. Only the link way names a Target.
        EXPECT_EQ(First(dsDeleteFile).Path, copy);
        EXPECT_TRUE(First(dsDeleteFile).Deleted);
        EXPECT_EQ(First(dsDeleteFile).Target, way == 2 ? keep : std::string());
        EXPECT_FALSE(run->Rows()[1].Deleted);
        // No archive is started in a dry run, even in the backup way.
        EXPECT_EQ(CountOf(dsBackupStart), 0u);
        std::ofstream(changed, std::ios::trunc) << "same";
    }
    EXPECT_EQ(ReadFile(copy), "same");
    EXPECT_NE(InodeOf(copy), InodeOf(keep));
    EXPECT_TRUE(BackupFolderNames().empty());
    EXPECT_FALSE(Exists(Tree.TrashFolder()));
    // No log file is written either.
    EXPECT_FALSE(Exists(Tree / "log/2023-03-01.txt"));
}

} // namespace
