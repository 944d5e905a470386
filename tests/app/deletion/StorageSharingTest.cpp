// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deletion/StorageSharing.h"

#include "../platform/PrivateMounts.h"
#include "DeletionFixture.h"
#include "LoopImage.h"
#include "platform/ExtentSharing.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// 3 MiB plus 123 bytes is 3145851 bytes. The extra 123 bytes leave the last 4 KiB block only
// partly filled, so sharing has to deal with a tail that does not end on a block boundary.
constexpr std::size_t kSize = 3 * 1024 * 1024 + 123;     // many blocks, and a partial last one
// Space one copy takes on disk, counted in whole blocks: 768 full 4 KiB blocks for the 3 MiB, plus
// one block for the 123-byte tail. That gives 3149824 bytes.
constexpr std::int64_t kOnDisk = 3 * 1024 * 1024 + 4096; // in whole 4 KiB blocks

// Makes kSize deterministic pseudo-random bytes from a linear congruential step. The same Seed
// always gives identical content, so calls with one seed build exact duplicates and calls with
// different seeds build distinct files.
std::string Content(char Seed) {
    std::string bytes(kSize, '\0');
    // Goes through unsigned char so a negative char seed does not sign-extend into the high bits
    // of state.
    unsigned state = static_cast<unsigned char>(Seed);
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // Only bits 16 to 23 of the state reach each byte, because the shift is followed by
        // truncation to char.
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

// The extents of a file, or nothing.
std::optional<std::vector<platform::TExtent>> Extents(const std::string& Path) {
    const TUniqueFd fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    // A path that cannot be opened gives nullopt, so callers treat it the same as a file whose
    // extents are unknown.
    return fd.Valid() ? platform::ExtentsOf(fd.Get()) : std::nullopt;
}

// True when every byte of A lies where B's bytes lie on the disk.
bool UsesStorageOf(const std::string& A, const std::string& B) {
    const auto a = Extents(A);
    const auto b = Extents(B);
    // An empty extent list is refused: an empty list would have zero bytes outside B and would
    // wrongly count as sharing.
    return a && b && !a->empty() && platform::BytesOutside(*a, *b) == 0;
}

// Uses lstat, so a symlink is not followed. A failed call leaves the zero-initialised struct, so a
// missing path compares as all zeros.
struct stat StatOf(const std::string& Path) {
    struct stat st {};
    ::lstat(Path.c_str(), &st);
    return st;
}

// Access time is left out, so the ReadFile calls made between two snapshots do not count as
// changes. Change time is included, so any chmod, link or inode replacement is caught.
bool SameMetadata(const struct stat& A, const struct stat& B) {
    return A.st_ino == B.st_ino && A.st_mode == B.st_mode && A.st_uid == B.st_uid &&
           A.st_gid == B.st_gid && A.st_nlink == B.st_nlink && A.st_size == B.st_size &&
           A.st_mtim.tv_sec == B.st_mtim.tv_sec && A.st_mtim.tv_nsec == B.st_mtim.tv_nsec &&
           A.st_ctim.tv_sec == B.st_ctim.tv_sec && A.st_ctim.tv_nsec == B.st_ctim.tv_nsec;
}

// Truncating binary write; any stream error is silently dropped.
void WriteFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// Rewrites a file keeping its size and modification time, so that only the bytes tell.
void RewriteKeepingTime(const std::string& Path, const std::string& Bytes) {
    // Takes the timestamps before writing, because the pwrite moves the modification time.
    const struct stat st = StatOf(Path);
    const TUniqueFd fd(::open(Path.c_str(), O_WRONLY | O_CLOEXEC));
    ::pwrite(fd.Get(), Bytes.data(), Bytes.size(), 0);
    ::fsync(fd.Get());
    // futimens takes access time first and modification time second. Putting both back after the
    // fsync leaves size and mtime as they were, so only the content and ctime show the rewrite.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd.Get(), times);
}

// Parameterised by the file-system type name that MakeImage formats the image with.
class StorageSharingTest : public DeletionTest, public testing::WithParamInterface<const char*> {
protected:
    StorageSharingTest() {
        Options.Mode = dtMd5;
        Options.ShareStorage = true;
        Options.RecycleDelete = false; // neither may matter: nothing goes
        Options.AutoBackup = true;
    }

    // Runs Body on a fresh file system of the test's type mounted at Mount, in a private
    // mount namespace; skips where the image cannot be made or mounted.
    void OnImage(const char* Type, const std::function<void(TChildChecks&)>& Body) {
        // The image file lives inside the test tree, so it goes away with the tree.
        const std::string image = Tree / "disk.img";
        if (!MakeImage(Type, image))
            GTEST_SKIP() << "no " << Type << " image could be made here";
        std::filesystem::create_directories(Mount);
        // The lambda runs under InPrivateMounts, so the mount is not visible outside it. A failed
        // mount exits with 77 before Body runs, and the caller tests run.Skipped to turn that into
        // a skip.
        const TPrivateMountsRun run = InPrivateMounts([&]() -> std::string {
            if (!MountImage(image, Mount)) {
                std::fprintf(stderr, "loop devices cannot be mounted here\n");
                ::_exit(77);
            }
            // Failures are gathered as text and returned, so the caller sees them through
            // run.Message. An empty message means every check passed.
            TChildChecks checks;
            Body(checks);
            return checks.Text();
        });
        if (run.Skipped)
            GTEST_SKIP() << "no loop mount here (" << run.Message << ")";
        EXPECT_EQ(run.Message, "");
    }

    // Mount point for the image, inside the test tree.
    const std::string Mount = Tree / "mnt";
};

// Three identical files. Only the first copy's mode is changed, which shows that sharing needs no
// matching permissions. Each file must keep its own metadata afterwards.
TEST_P(StorageSharingTest, TickedCopiesShareTheKeptCopysStorageAndStayIndependent) {
    OnImage(GetParam(), [this](TChildChecks& checks) {
        const std::string content = Content('a');
        const std::string keep = Mount + "/keep.bin";
        const std::string first = Mount + "/a/copy.bin";
        const std::string second = Mount + "/b/copy.bin";
        std::filesystem::create_directories(Mount + "/a");
        std::filesystem::create_directories(Mount + "/b");
        for (const std::string& path : {keep, first, second})
            WriteFile(path, content);
        ::chmod(first.c_str(), 0640);
        ::sync();
        // The kept row comes first. Rows with true are the ticked copies that sharing may point at
        // the kept copy's storage.
        std::vector<TItemRow> rows = {Row(Records.Scan(keep, dtMd5), 0),
                                      Row(Records.Scan(first, dtMd5), 0, true),
                                      Row(Records.Scan(second, dtMd5), 0, true)};
        const struct stat keepBefore = StatOf(keep), firstBefore = StatOf(first),
                          secondBefore = StatOf(second);
        // Before sharing, each ticked copy owns its own blocks: 2 × 3149824 = 6299648 bytes could
        // be freed.
        checks.Equal(TStorageSharing::WouldFree(rows), 2 * kOnDisk,
                     "what sharing would free, before");

        Run(rows);
        // A shared copy is counted as Succeeded, just as a deletion would be.
        checks.Equal(Last(dsDeleteTotals).Succeeded, 2, "shared");
        checks.Equal(Last(dsDeleteTotals).Failed, 0, "failed");
        checks.Check(UsesStorageOf(first, keep) && UsesStorageOf(second, keep),
                     "the copies use the kept copy's extents");
        for (const std::string& path : {keep, first, second})
            checks.Equal(ReadFile(path) == content, true, path + " holds its bytes");
        checks.Check(SameMetadata(StatOf(keep), keepBefore), "the kept copy's metadata");
        checks.Check(SameMetadata(StatOf(first), firstBefore), "the first copy's metadata");
        checks.Check(SameMetadata(StatOf(second), secondBefore), "the second copy's metadata");
        const TDeleteStatus& freed = Last(dsSpaceFreed);
        // Checked only against one copy's logical size, not both copies' blocks: a looser bound on
        // what the file system reports.
        checks.Check(freed.Count >= static_cast<std::int64_t>(kSize),
                     "free space grew by a copy at least: " + std::to_string(freed.Count));
        // One log line per shared copy naming the kept copy, each line ending in CRLF. The log
        // file is named after the fixed date the test's timestamps use.
        checks.Equal(ReadFile(Tree / "log/2023-03-01.txt"),
                     "2023-03-01 12:00:00 File:" + first + " DelSuccess:True Shared:" + keep +
                         "\r\n" + "2023-03-01 12:00:00 File:" + second +
                         " DelSuccess:True Shared:" + keep + "\r\n",
                     "the log");
        // Once every ticked copy lies within the kept copy's extents, nothing remains to free.
        checks.Equal(TStorageSharing::WouldFree(rows), static_cast<std::int64_t>(0),
                     "what sharing would free, after");

        // A second run finds nothing left to share and leaves the files as they are.
        const std::string logBefore = ReadFile(Tree / "log/2023-03-01.txt");
        // Snapshot of the extents taken before the second run, to show that run moves no data.
        const auto extentsBefore = Extents(first);
        // Cleared so that First and Last report only the second run.
        Reports.clear();
        Run(rows);
        checks.Equal(Last(dsDeleteTotals).Failed, 0, "second run: failed");
        // The first and last file reports are the two ticked copies, both seen as already shared.
        checks.Check(First(dsDeleteFile).Unchanged && Last(dsDeleteFile).Unchanged,
                     "second run: both already shared");
        checks.Check(SameMetadata(StatOf(first), firstBefore), "second run: first copy");
        checks.Check(Extents(first) && extentsBefore &&
                         platform::BytesOutside(*Extents(first), *extentsBefore) == 0,
                     "second run: the first copy's extents");
        checks.Equal(ReadFile(Tree / "log/2023-03-01.txt"), logBefore,
                     "second run: nothing logged");

        // Copy-on-write: a write to one leaves the others as they were.
        std::string changed = content;
        // Flips one bit of byte 1000, then writes just that byte into the first copy.
        // Copy-on-write must give it a new block and leave the block still shared by keep and
        // second untouched.
        changed[1000] ^= 1;
        {
            const TUniqueFd fd(::open(first.c_str(), O_WRONLY | O_CLOEXEC));
            ::pwrite(fd.Get(), changed.data() + 1000, 1, 1000);
        }
        checks.Check(ReadFile(first) == changed, "the written copy changed");
        checks.Check(ReadFile(keep) == content && ReadFile(second) == content,
                     "the others did not");
    });
}

// The copy changes only after the checks have passed, through the AfterChecks hook, keeping its
// size and mtime. The refusal must come from comparing the bytes themselves.
TEST_P(StorageSharingTest, ACopyChangedAfterTheChecksIsRefusedAndKeepsItsBytes) {
    OnImage(GetParam(), [this](TChildChecks& checks) {
        const std::string content = Content('b');
        const std::string keep = Mount + "/keep.bin";
        const std::string copy = Mount + "/copy.bin";
        WriteFile(keep, content);
        WriteFile(copy, content);
        ::sync();
        std::string changed = content;
        changed[kSize - 10] ^= 1; // in the last piece: the equal part before it may be shared
        // Runs between the checks and the sharing, so the content seen at check time is no longer
        // what is on disk.
        Options.AfterChecks = [&](std::size_t) { RewriteKeepingTime(copy, changed); };
        Run({Row(Records.Scan(keep, dtMd5), 0), Row(Records.Scan(copy, dtMd5), 0, true)});
        checks.Equal(Last(dsDeleteTotals).Succeeded, 0, "shared");
        checks.Equal(Last(dsDeleteTotals).Failed, 1, "refused");
        checks.Check(Last(dsDeleteFile).Reason.find("content differs") != std::string::npos,
                     "reason: " + Last(dsDeleteFile).Reason);
        checks.Check(ReadFile(copy) == changed, "the changed copy keeps its bytes");
        checks.Check(ReadFile(keep) == content, "the kept copy keeps its bytes");
        // A refused share is still logged, with DelSuccess False.
        checks.Equal(ReadFile(Tree / "log/2023-03-01.txt"),
                     "2023-03-01 12:00:00 File:" + copy + " DelSuccess:False Shared:" + keep +
                         "\r\n",
                     "the log");
    });
}

// Another program writing the file gets to finish: the file is refused, not shared.
TEST_P(StorageSharingTest, AFileOpenForWritingIsRefused) {
    OnImage(GetParam(), [this](TChildChecks& checks) {
        const std::string content = Content('e');
        const std::string keep = Mount + "/keep.bin";
        const std::string copy = Mount + "/copy.bin";
        WriteFile(keep, content);
        WriteFile(copy, content);
        ::sync();
        // Held open for writing for the whole run. It is released only when the lambda returns.
        const TUniqueFd writer(::open(copy.c_str(), O_WRONLY | O_CLOEXEC));
        Run({Row(Records.Scan(keep, dtMd5), 0), Row(Records.Scan(copy, dtMd5), 0, true)});
        checks.Equal(Last(dsDeleteTotals).Failed, 1, "refused");
        checks.Check(Last(dsDeleteFile).Reason.find("open for writing") != std::string::npos,
                     "reason: " + Last(dsDeleteFile).Reason);
        // Refusal means the copy's extents stay apart from the kept copy's.
        checks.Check(!UsesStorageOf(copy, keep), "the copy keeps its own storage");
    });
}

TEST_P(StorageSharingTest, ADryRunChangesNothing) {
    OnImage(GetParam(), [this](TChildChecks& checks) {
        const std::string content = Content('c');
        const std::string keep = Mount + "/keep.bin";
        const std::string copy = Mount + "/copy.bin";
        WriteFile(keep, content);
        WriteFile(copy, content);
        ::sync();
        const struct stat before = StatOf(copy);
        // Dry run: reports what would happen without sharing, changing metadata or writing a log.
        Options.DryRun = true;
        Run({Row(Records.Scan(keep, dtMd5), 0), Row(Records.Scan(copy, dtMd5), 0, true)});
        checks.Equal(Last(dsDeleteTotals).Succeeded, 1, "would share");
        // The reported bytes are the logical size, not the whole-block figure that WouldFree uses.
        checks.Equal(Last(dsDeleteFile).Bytes, static_cast<std::int64_t>(kSize), "bytes");
        checks.Check(!UsesStorageOf(copy, keep), "the copy keeps its own storage");
        checks.Check(SameMetadata(StatOf(copy), before), "the copy's metadata");
        checks.Check(!Exists(Tree / "log/2023-03-01.txt"), "nothing logged");
    });
}

// Runs every parameterised test once on btrfs and once on xfs, naming each instance after its
// type.
INSTANTIATE_TEST_SUITE_P(FileSystems, StorageSharingTest, testing::Values("btrfs", "xfs"),
                         [](const testing::TestParamInfo<const char*>& Info) {
                             return std::string(Info.param);
                         });

// Where the file system cannot share, the file is refused with a reason that says so and
// points to the hard link; nothing falls back to another action.
TEST_F(DeletionTest, ShareRefusedWhereTheFileSystemCannotShare) {
    Options.Mode = dtMd5;
    Options.ShareStorage = true;
    const std::string mount = Tree / "mnt";
    std::filesystem::create_directories(mount);
    const std::string image = Tree / "ext4.img";
    // An ext4 image may be impossible to build here. If so, only tmpfs is tried.
    const bool ext4 = MakeImage("ext4", image);
    for (const char* type : {"tmpfs", "ext4"}) {
        if (std::string(type) == "ext4" && !ext4)
            continue;
        const TPrivateMountsRun run = InPrivateMounts([&]() -> std::string {
            // tmpfs needs no image, while ext4 is loop-mounted. Either failure exits with 77 as a
            // skip.
            if (std::string(type) == "tmpfs" ? !MountTmpfs(mount) : !MountImage(image, mount))
                ::_exit(77);
            TChildChecks checks;
            const std::string keep = mount + "/keep.bin";
            const std::string copy = mount + "/copy.bin";
            WriteFile(keep, Content('d'));
            WriteFile(copy, Content('d'));
            const struct stat before = StatOf(copy);
            // Cleared so that Last reports only this file system's run.
            Reports.clear();
            Run({Row(Records.Scan(keep, dtMd5), 0), Row(Records.Scan(copy, dtMd5), 0, true)});
            checks.Equal(Last(dsDeleteTotals).Failed, 1, std::string(type) + ": refused");
            const std::string& reason = Last(dsDeleteFile).Reason;
            checks.Check(reason.find("does not share storage") != std::string::npos &&
                             reason.find("hard link") != std::string::npos,
                         std::string(type) + ": reason: " + reason);
            // A link count of 1 shows no hard link was made in place of the refused share.
            checks.Check(SameMetadata(StatOf(copy), before) && StatOf(copy).st_nlink == 1,
                         std::string(type) + ": the copy is as it was");
            return checks.Text();
        });
        if (run.Skipped)
            std::printf("%s: cannot be mounted here, not tried\n", type);
        EXPECT_EQ(run.Message, "") << type;
    }
}

} // namespace
