// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "app/backup/BackupArchive.h"
#include "app/backup/RestoreThread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

namespace {

// The size is 5 GiB plus 4097 bytes, 5,368,713,217 in all, so no 32-bit size field can hold it.
// The extra 4097 bytes also keep the size off any 4 KiB boundary.
constexpr off_t kSize = (5LL << 30) + 4097; // past 4 GiB: only ZIP64 can hold it

// Reads size bytes at offset with one pread. It returns an empty string on a short or failed read,
// so the result then never equals the expected non-empty text.
std::string ReadAt(const std::string& path, off_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t n = ::pread(fd, bytes.data(), size, offset);
    ::close(fd);
    return n == static_cast<ssize_t>(size) ? bytes : std::string();
}

// A sparse file keeps this quick: reading holes costs no disk, and the restore writes
// holes back.
TEST(LargeArchiveTest, AFiveGigabyteFileRoundTripsThroughZip64) {
    TPrivateDataTree tree;
    const std::string path = tree / "big/sparse.bin";
    std::filesystem::create_directories(tree / "big");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate gives the file its full length without writing data. Everything apart from the
    // three markers stays a hole that reads back as zeros.
    ASSERT_EQ(::ftruncate(fd, kSize), 0);
    ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
    // Offset 4 GiB + 1 lies past anything a 32-bit offset reaches, so this marker comes back only
    // if data beyond 4 GiB is stored and restored in place.
    ASSERT_EQ(::pwrite(fd, "past4GiB", 8, (4LL << 30) + 1), 8);
    ASSERT_EQ(::pwrite(fd, "tail", 4, kSize - 4), 4);
    ::close(fd);

    std::filesystem::create_directories(tree / "backup");
    TBackupArchive archive(TBackupArchive::BackupFileName(tree / "backup", 44986.5, "."));
    ASSERT_TRUE(archive.Open());
    ASSERT_EQ(archive.AddFile(path), TBackupArchive::arAdded);
    ASSERT_TRUE(archive.Save()) << archive.ErrorText();

    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency while opening, so a damaged ZIP64
    // record fails here.
    zip_t* zip = zip_open(archive.FileName().c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(zip, nullptr);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(zip, 0, 0, &st), 0);
    // The entry must report the whole 64-bit size, not a truncated one, and it is named by the
    // file's absolute path.
    EXPECT_EQ(st.size, static_cast<zip_uint64_t>(kSize));
    EXPECT_EQ(std::string(st.name), path);
    zip_discard(zip);

    std::filesystem::remove_all(tree / "big");
    TRestoreThread restore({archive.FileName()});
    restore.Execute();
    ASSERT_EQ(restore.RestoredArchives().size(), 1u) << restore.Reports().at(0).Error;
    struct stat restored {};
    ASSERT_EQ(::stat(path.c_str(), &restored), 0);
    EXPECT_EQ(restored.st_size, kSize);
    // Fewer than 64 MiB of 512-byte blocks for a 5 GiB file means the zero ranges were restored as
    // holes.
    EXPECT_LT(restored.st_blocks * 512LL, 64LL << 20); // came back sparse
    EXPECT_EQ(ReadAt(path, 0, 4), "head");
    EXPECT_EQ(ReadAt(path, (4LL << 30) + 1, 8), "past4GiB");
    EXPECT_EQ(ReadAt(path, kSize - 4, 4), "tail");
    // 1 GiB falls inside a hole, so four zero bytes are expected there.
    EXPECT_EQ(ReadAt(path, 1LL << 30, 4), std::string(4, '\0'));
}

} // namespace
