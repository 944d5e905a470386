// SPDX-License-Identifier: GPL-3.0-or-later
// A removal becomes final only once a kept copy is proved to be still there with the same
// content: the same file seen through an overlay, saved results that put different files in
// one group, digests that went stale, writes made between the checks and the removal, links
// that would change a file's owner or attributes, and what a dry run can tell beforehand.
#include "DeletionFixture.h"
#include "PrivateMount.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// <linux/fs.h> clashes with <sys/mount.h>: the inode flags' ioctls as the kernel defines them.
#ifndef FS_IOC_GETFLAGS
#define FS_IOC_GETFLAGS _IOR('f', 1, long)
#define FS_IOC_SETFLAGS _IOW('f', 2, long)
#define FS_IMMUTABLE_FL 0x00000010
#define FS_APPEND_FL 0x00000020
#endif

namespace {

// Writes through a descriptor, then puts the modification time back: only the change time
// and the content tell.
void RewriteKeepingTime(const std::string& path, const std::string& bytes, off_t at = 0) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void Append(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// No leftover of a tentative removal: the temporary name went or was given back.
bool NoTemporaries(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".trk-"))
            return false;
    return true;
}

std::size_t TrashedCount(const std::string& trash) {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(trash + "/files", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

const std::string kContent(20000, 'c'); // above the sample threshold

// ---------------------------------------------------------------------------------------
// The same file under two names, one of them an overlay view of the other's folder.

enum TLayer { lyUpper, lyLower };

struct TAliasCase {
    const char* Name;
    TLayer Layer;
    bool TickView; ///< the overlay's name is ticked (else the layer's own name)
    bool Recycle;
};

class OverlayAliasTest : public DeletionTest, public testing::WithParamInterface<TAliasCase> {};

// The lower layer is a tmpfs of its own and the overlay numbers inodes with xino, so a lower
// file shows another device AND another inode through the view: nothing the names show ties
// them, and only the tentative removal can notice that the kept copy went with the move.
TEST_P(OverlayAliasTest, TickingOneNameOfTheFileDeletesNothing) {
    const TAliasCase& c = GetParam();
    for (const char* folder : {"lower", "upper", "work", "view"})
        std::filesystem::create_directories(Tree / folder);
    Options.Mode = dtMd5;
    Options.RecycleDelete = c.Recycle;
    Options.AutoBackup = false;
    const std::string layer = Tree / (c.Layer == lyUpper ? "upper" : "lower");
    const int status = RunOnSmallDisk(Tree / "lower", 1024, [&]() -> int {
        const std::string options = "lowerdir=" + (Tree / "lower") +
                                    ",upperdir=" + (Tree / "upper") +
                                    ",workdir=" + (Tree / "work") + ",xino=on";
        if (::mount("overlay", (Tree / "view").c_str(), "overlay", 0, options.c_str()) != 0)
            return kNoPrivateMount;
        const std::string real =
            Tree.Write(layer.substr(Tree.Path().size() + 1) + "/f.bin", kContent);
        const std::string view = Tree / "view/f.bin";
        CHILD_CHECK(ReadFile(view) == kContent);
        const std::string ticked = c.TickView ? view : real;
        const std::string kept = c.TickView ? real : view;
        const auto run =
            Run({Row(Records.Scan(kept, dtMd5), 0), Row(Records.Scan(ticked, dtMd5), 0, true)});
        // Whatever the view did, the file's own name still holds it.
        CHILD_CHECK(ReadFile(real) == kContent);
        CHILD_CHECK(NoTemporaries(layer));
        // A lower file deleted through the view is only hidden there (a whiteout): the view
        // may lose its name, the disk keeps the content. Anything else must refuse.
        if (!(c.Layer == lyLower && c.TickView)) {
            CHILD_CHECK(!run->Rows()[1].Deleted);
            CHILD_CHECK(Last(dsDeleteTotals).Failed == 1);
            CHILD_CHECK(ReadFile(view) == kContent);
        }
        return 0;
    });
    if (status == kNoPrivateMount)
        GTEST_SKIP() << "an overlay cannot be mounted here (needs root and a private mount "
                        "namespace)";
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Views, OverlayAliasTest,
    testing::Values(TAliasCase{"UpperTickedPermanent", lyUpper, false, false},
                    TAliasCase{"UpperTickedTrash", lyUpper, false, true},
                    TAliasCase{"UpperViewTickedPermanent", lyUpper, true, false},
                    TAliasCase{"UpperViewTickedTrash", lyUpper, true, true},
                    TAliasCase{"LowerTickedPermanent", lyLower, false, false},
                    TAliasCase{"LowerTickedTrash", lyLower, false, true},
                    TAliasCase{"LowerViewTickedPermanent", lyLower, true, false},
                    TAliasCase{"LowerViewTickedTrash", lyLower, true, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// A FUSE view (bindfs) of a folder shows its files on another device with other inodes, and
// may answer look-ups from its cache: nothing of the names ties the two, yet ticking either
// name must delete nothing.
struct TFuseCase {
    const char* Name;
    bool TickView;
    bool Recycle;
};

class FuseAliasTest : public DeletionTest, public testing::WithParamInterface<TFuseCase> {};

TEST_P(FuseAliasTest, TickingOneNameOfTheFileDeletesNothing) {
    const TFuseCase& c = GetParam();
    if (::access("/usr/bin/bindfs", X_OK) != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "bindfs or /dev/fuse is not available here";
    for (const char* folder : {"view", "spare"})
        std::filesystem::create_directories(Tree / folder);
    Options.Mode = dtMd5;
    Options.RecycleDelete = c.Recycle;
    Options.AutoBackup = false;
    const std::string real = Tree.Write("real/f.bin", kContent);
    const int status = RunOnSmallDisk(Tree / "spare", 64, [&]() -> int {
        const std::string command = "/usr/bin/bindfs --no-allow-other '" + (Tree / "real") + "' '" +
                                    (Tree / "view") + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return kNoPrivateMount;
        const std::string view = Tree / "view/f.bin";
        const bool shown = ReadFile(view) == kContent;
        const std::string ticked = c.TickView ? view : real;
        const std::string kept = c.TickView ? real : view;
        const auto run = shown ? Run({Row(Records.Scan(kept, dtMd5), 0),
                                      Row(Records.Scan(ticked, dtMd5), 0, true)})
                               : nullptr;
        const bool refused = run && !run->Rows()[1].Deleted && Last(dsDeleteTotals).Failed == 1;
        ::umount2((Tree / "view").c_str(), MNT_DETACH);
        CHILD_CHECK(shown);
        CHILD_CHECK(ReadFile(real) == kContent);
        CHILD_CHECK(NoTemporaries(Tree / "real"));
        CHILD_CHECK(refused);
        return 0;
    });
    if (status == kNoPrivateMount)
        GTEST_SKIP() << "a FUSE view cannot be mounted here (needs root and a private mount "
                        "namespace)";
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Views, FuseAliasTest,
                         testing::Values(TFuseCase{"RealTickedPermanent", false, false},
                                         TFuseCase{"RealTickedTrash", false, true},
                                         TFuseCase{"ViewTickedPermanent", true, false},
                                         TFuseCase{"ViewTickedTrash", true, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// ---------------------------------------------------------------------------------------
// What the records say is never the only evidence: different contents under one recorded
// digest (a hand-edited result, or a stale hash cache), and the empty-files mode.

enum TLie { liEditedDigest, liStaleTicked, liStaleKept, liNotEmpty };

struct TEvidenceCase {
    const char* Name;
    TLie Lie;
    TDuplicateType Mode;
    bool Verify;
    bool Recycle;
};

class RecordEvidenceTest : public DeletionTest,
                           public testing::WithParamInterface<TEvidenceCase> {};

TEST_P(RecordEvidenceTest, OnlyTheActualContentOfBothFilesCounts) {
    const TEvidenceCase& c = GetParam();
    const bool same = c.Lie == liStaleTicked || c.Lie == liStaleKept;
    const std::string kept = Tree.Write("keep/f.bin", std::string(20000, 'k'));
    const std::string ticked = Tree.Write("tick/f.bin", std::string(20000, same ? 'k' : 't'));
    const TDuplicateFile* keptRecord = Records.Scan(kept, c.Mode);
    const TDuplicateFile* tickedRecord = Records.Scan(ticked, c.Mode);
    switch (c.Lie) {
    case liEditedDigest:
        // A saved result edited to make two different files one group.
        const_cast<TDuplicateFile*>(tickedRecord)->Md5 = keptRecord->Md5;
        break;
    case liStaleTicked:
        // The digests came from a cache; one file was rewritten since, size and time kept,
        // so its record still passes for it.
        RewriteKeepingTime(ticked, "new", 500);
        break;
    case liStaleKept:
        RewriteKeepingTime(kept, "new", 500);
        break;
    case liNotEmpty:
        break;
    }
    const std::string original = ReadFile(ticked);
    Options.Mode = c.Mode;
    Options.VerifyBeforeDelete = c.Verify;
    Options.RecycleDelete = c.Recycle;
    Options.AutoBackup = false;

    const auto run = Run({Row(keptRecord, 0), Row(tickedRecord, 0, true)});
    EXPECT_EQ(ReadFile(ticked), original);
    EXPECT_FALSE(run->Rows()[1].Deleted);
    EXPECT_EQ(Last(dsDeleteTotals).Failed, 1);
    EXPECT_TRUE(NoTemporaries(Tree / "tick"));
    EXPECT_EQ(TrashedCount(Tree.TrashFolder()), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lies, RecordEvidenceTest,
    testing::Values(
        TEvidenceCase{"EditedWholeVerified", liEditedDigest, dtMd5, true, false},
        TEvidenceCase{"EditedWholeUnverified", liEditedDigest, dtMd5, false, false},
        TEvidenceCase{"EditedWholeUnverifiedTrash", liEditedDigest, dtMd5, false, true},
        TEvidenceCase{"EditedSampleUnverified", liEditedDigest, dtMd5Part, false, false},
        TEvidenceCase{"StaleTickedUnverified", liStaleTicked, dtMd5, false, false},
        TEvidenceCase{"StaleTickedUnverifiedTrash", liStaleTicked, dtMd5, false, true},
        TEvidenceCase{"StaleKeptUnverified", liStaleKept, dtMd5, false, false},
        TEvidenceCase{"StaleKeptSampleUnverified", liStaleKept, dtMd5Part, false, false},
        TEvidenceCase{"NotEmptyPermanent", liNotEmpty, dtDataSize, true, false},
        TEvidenceCase{"NotEmptyTrash", liNotEmpty, dtDataSize, false, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// With verification off, true duplicates still go: the proof reads them, it does not refuse.
TEST_F(DeletionTest, UnverifiedTrueDuplicatesStillGoAndLeaveNoTemporary) {
    const std::string kept = Tree.Write("keep/f.bin", kContent);
    const std::string ticked = Tree.Write("tick/f.bin", kContent);
    Options.Mode = dtMd5;
    Options.VerifyBeforeDelete = false;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    const auto run =
        Run({Row(Records.Scan(kept, dtMd5), 0), Row(Records.Scan(ticked, dtMd5), 0, true)});
    EXPECT_FALSE(Exists(ticked));
    EXPECT_TRUE(run->Rows()[1].Deleted);
    EXPECT_TRUE(NoTemporaries(Tree / "tick"));
    EXPECT_EQ(ReadFile(kept), kContent);
}

// ---------------------------------------------------------------------------------------
// Writes made after the checks passed and before the removal.

enum TWrite { wrAppend, wrRewriteKeepingTime };
enum TWay { wyPermanent, wyTrash, wyLink };

struct TWriteCase {
    const char* Name;
    TWrite Write;
    TWay Way;
};

class WriteAfterChecksTest : public DeletionTest, public testing::WithParamInterface<TWriteCase> {};

TEST_P(WriteAfterChecksTest, TheWrittenBytesSurvive) {
    const TWriteCase& c = GetParam();
    const std::string kept = Tree.Write("keep/f.bin", kContent);
    const std::string ticked = Tree.Write("tick/f.bin", kContent);
    Options.Mode = dtMd5;
    Options.RecycleDelete = c.Way == wyTrash;
    Options.HardLink = c.Way == wyLink;
    Options.AutoBackup = false;
    std::string expected = kContent;
    Options.AfterChecks = [&](std::size_t) {
        if (c.Write == wrAppend) {
            Append(ticked, "new bytes");
            expected += "new bytes";
        } else {
            RewriteKeepingTime(ticked, "XY", 100);
            expected.replace(100, 2, "XY");
        }
    };
    const auto run =
        Run({Row(Records.Scan(kept, dtMd5), 0), Row(Records.Scan(ticked, dtMd5), 0, true)});
    EXPECT_EQ(ReadFile(ticked), expected);
    EXPECT_EQ(ReadFile(kept), kContent);
    EXPECT_FALSE(run->Rows()[1].Deleted);
    EXPECT_EQ(Last(dsDeleteFile).Reason, "The file has changed since the scan");
    EXPECT_TRUE(NoTemporaries(Tree / "tick"));
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteAfterChecksTest,
                         testing::Values(TWriteCase{"AppendPermanent", wrAppend, wyPermanent},
                                         TWriteCase{"AppendTrash", wrAppend, wyTrash},
                                         TWriteCase{"AppendLink", wrAppend, wyLink},
                                         TWriteCase{"RewritePermanent", wrRewriteKeepingTime,
                                                    wyPermanent},
                                         TWriteCase{"RewriteTrash", wrRewriteKeepingTime, wyTrash},
                                         TWriteCase{"RewriteLink", wrRewriteKeepingTime, wyLink}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// ---------------------------------------------------------------------------------------
// A link gives the name the kept copy's owner, permissions and attributes.

enum TAttrChange { acMode, acOwner, acXattr };

struct TLinkAttrCase {
    const char* Name;
    TAttrChange Change;
};

class LinkAttributesTest : public DeletionTest, public testing::WithParamInterface<TLinkAttrCase> {
protected:
    // True when the change could be made here.
    bool Differ(const std::string& ticked) {
        switch (GetParam().Change) {
        case acMode:
            return ::chmod(ticked.c_str(), 0640) == 0;
        case acOwner:
            return ::chown(ticked.c_str(), 65534, 65534) == 0;
        case acXattr:
            return ::setxattr(ticked.c_str(), "user.tarnwick-test", "1", 1, 0) == 0;
        }
        return false;
    }
    std::vector<TItemRow> Pair(std::string& ticked) {
        const std::string kept = Tree.Write("keep/f.bin", kContent);
        ticked = Tree.Write("tick/f.bin", kContent);
        ::chmod(kept.c_str(), 0600);
        ::chmod(ticked.c_str(), 0600);
        if (!Differ(ticked))
            return {};
        return {Row(Records.Scan(kept, dtMd5), 0), Row(Records.Scan(ticked, dtMd5), 0, true)};
    }
    static nlink_t Links(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_nlink : 0;
    }
};

TEST_P(LinkAttributesTest, RefusedUnlessTheUserAgrees) {
    Options.Mode = dtMd5;
    Options.HardLink = true;
    std::string ticked;
    std::vector<TItemRow> rows = Pair(ticked);
    if (rows.empty())
        GTEST_SKIP() << "this file system or user cannot make that difference";

    // Default: refused with the reason, after one question answered No.
    auto run = Run(rows);
    EXPECT_EQ(CountOf(dsLinkAttributesDiffer), 1u);
    EXPECT_EQ(Links(ticked), 1u);
    EXPECT_FALSE(run->Rows()[1].Deleted);
    EXPECT_NE(Last(dsDeleteFile).Reason.find("differ"), std::string::npos);

    // Yes in the window.
    Reports.clear();
    Answer = [](const TDeleteStatus& s) {
        return s.Code == dsLinkAttributesDiffer ? int{daDeleteAnyway} : int{faContinue};
    };
    run = Run(rows);
    EXPECT_TRUE(run->Rows()[1].Deleted);
    EXPECT_EQ(Links(ticked), 2u);
}

TEST_P(LinkAttributesTest, TheCommandLineOptionLinksWithoutAsking) {
    Options.Mode = dtMd5;
    Options.HardLink = true;
    Options.LinkAnyOwner = true;
    std::string ticked;
    std::vector<TItemRow> rows = Pair(ticked);
    if (rows.empty())
        GTEST_SKIP() << "this file system or user cannot make that difference";
    const auto run = Run(rows);
    EXPECT_EQ(CountOf(dsLinkAttributesDiffer), 0u);
    EXPECT_TRUE(run->Rows()[1].Deleted);
    EXPECT_EQ(Links(ticked), 2u);
}

INSTANTIATE_TEST_SUITE_P(Attributes, LinkAttributesTest,
                         testing::Values(TLinkAttrCase{"Mode", acMode},
                                         TLinkAttrCase{"Owner", acOwner},
                                         TLinkAttrCase{"Xattr", acXattr}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// Same owner, mode and attributes: no question.
TEST_F(DeletionTest, ALinkWithTheSameAttributesIsNotAskedAbout) {
    const std::string kept = Tree.Write("keep/f.bin", kContent);
    const std::string ticked = Tree.Write("tick/f.bin", kContent);
    ::chmod(kept.c_str(), 0644);
    ::chmod(ticked.c_str(), 0644);
    Options.Mode = dtMd5;
    Options.HardLink = true;
    const auto run =
        Run({Row(Records.Scan(kept, dtMd5), 0), Row(Records.Scan(ticked, dtMd5), 0, true)});
    EXPECT_EQ(CountOf(dsLinkAttributesDiffer), 0u);
    EXPECT_TRUE(run->Rows()[1].Deleted);
}

// ---------------------------------------------------------------------------------------
// A dry run says what the real run would fail on.

struct TDryCase {
    const char* Name;
    bool FlagOnFolder; ///< else on the file
    int Flag;
};

class DryRunTest : public DeletionTest, public testing::WithParamInterface<TDryCase> {};

bool SetFlags(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int now = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
    now = (now & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | flags;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
    ::close(fd);
    return ok;
}

TEST_P(DryRunTest, SaysItWouldFailWhereTheRealRunFails) {
    const TDryCase& c = GetParam();
    const std::string kept = Tree.Write("keep/f.bin", kContent);
    const std::string ticked = Tree.Write("tick/f.bin", kContent);
    const std::vector<TItemRow> rows = {Row(Records.Scan(kept, dtMd5), 0),
                                        Row(Records.Scan(ticked, dtMd5), 0, true)};
    const std::string flagged = c.FlagOnFolder ? Tree / "tick" : ticked;
    if (!SetFlags(flagged, c.Flag))
        GTEST_SKIP() << "the file system here keeps no immutable or append-only flag";
    Options.Mode = dtMd5;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;

    Options.DryRun = true;
    Run(rows);
    const TDeleteStatus dry = Last(dsDeleteFile);
    EXPECT_FALSE(dry.Deleted);
    EXPECT_FALSE(dry.Reason.empty());

    Reports.clear();
    Options.DryRun = false;
    const auto real = Run(rows);
    EXPECT_FALSE(real->Rows()[1].Deleted);
    EXPECT_TRUE(Exists(ticked));
    SetFlags(flagged, 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, DryRunTest,
                         testing::Values(TDryCase{"ImmutableFolder", true, FS_IMMUTABLE_FL},
                                         TDryCase{"AppendOnlyFolder", true, FS_APPEND_FL},
                                         TDryCase{"ImmutableFile", false, FS_IMMUTABLE_FL}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// Without the flags a dry run still says it would delete, and changes nothing.
TEST_F(DeletionTest, ADryRunOfAPlainFileWouldDelete) {
    const std::string kept = Tree.Write("keep/f.bin", kContent);
    const std::string ticked = Tree.Write("tick/f.bin", kContent);
    Options.Mode = dtMd5;
    Options.RecycleDelete = false;
    Options.AutoBackup = false;
    Options.DryRun = true;
    Run({Row(Records.Scan(kept, dtMd5), 0), Row(Records.Scan(ticked, dtMd5), 0, true)});
    EXPECT_TRUE(Last(dsDeleteFile).Deleted);
    EXPECT_TRUE(Exists(ticked));
}

} // namespace
