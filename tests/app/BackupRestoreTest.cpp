/*
 * Tests the backup archive writer, the restore thread and the backup listing against real files in
 * a temporary tree. Backup makes archives with the program's own writer, while TRawArchive writes
 * crafted ones straight through libzip, so that TRestoreThread also meets entries the writer never
 * produces: relative names, parent references, links and folders. Each restore test calls Execute
 * directly and then checks Reports, RestoredArchives and Failure. The naming tests pin down the
 * TRK<date>.bak form, where the date value carries eight decimals and the decimal separator is
 * passed in.
 */
#include "AppTestSupport.h"
#include "app/ArchiveRestorer.h"
#include "app/BackupArchive.h"
#include "app/BackupList.h"
#include "app/RestoreThread.h"

#include <gtest/gtest.h>
#include <random>
#include <zip.h>

namespace {

// Its fraction .5 appears in archive names as ".50000000".
constexpr double kNoon = 44986.5; // 2023-03-01 12:00

// Seeded, so every run writes the same bytes; random bytes barely compress, which sets them apart
// from TextBytes.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Appends numbered lines until at least size bytes are there, then cuts to exactly size; the
// repetition is what lets deflate shrink the text below a quarter of its size.
std::string TextBytes(std::size_t size) {
    std::string text;
    while (text.size() < size)
        text += "line " + std::to_string(text.size()) + " of a compressible text\n";
    return text.substr(0, size);
}

// Collects file names only, without their folders, from any depth, and skips folders; the order is
// the iterator's, so callers compare it only where at most one file is expected.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            names.push_back(entry.path().filename());
    return names;
}

/// Writes an archive of the given files with the program's writer; its path.
std::string Backup(const TTempTree& tree, const std::vector<std::string>& files,
                   double now = kNoon) {
    std::filesystem::create_directories(tree / "backup");
    TBackupArchive archive(TBackupArchive::BackupFileName(tree / "backup", now, "."));
    EXPECT_TRUE(archive.Open()) << archive.ErrorText();
    for (const std::string& file : files)
        EXPECT_EQ(archive.AddFile(file), TBackupArchive::arAdded) << file;
    EXPECT_TRUE(archive.Save()) << archive.ErrorText();
    return archive.FileName();
}

/// An archive made directly with libzip, for entries the program never writes.
class TRawArchive {
public:
    explicit TRawArchive(const std::string& path) {
        int error = 0;
        FZip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    }
    // zip_source_buffer with freep 0 neither copies nor frees the data, so each content has to
    // live until zip_close; a deque keeps earlier elements in place when it grows. Returns the
    // entry index.
    zip_int64_t Add(const std::string& name, const std::string& content) {
        FContents.push_back(content);
        zip_source_t* source =
            zip_source_buffer(FZip, FContents.back().data(), FContents.back().size(), 0);
        return zip_file_add(FZip, name.c_str(), source, ZIP_FL_ENC_GUESS);
    }
    void AddLink(const std::string& name, const std::string& target) {
        const auto index = static_cast<zip_uint64_t>(Add(name, target));
        // The upper 16 bits of the external attributes hold the Unix mode; S_IFLNK turns the entry
        // into a symbolic link whose data is the target path.
        zip_file_set_external_attributes(FZip, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    // The trailing slash in the name makes this a folder entry.
    void AddFolder(const std::string& name) { zip_dir_add(FZip, name.c_str(), 0); }
    bool Close() { return zip_close(FZip) == 0; }

private:
    zip_t* FZip = nullptr;
    std::deque<std::string> FContents;
};

TEST(BackupRestoreTest, RoundTripBringsBackEveryFileAfterItsFoldersWereRemoved) {
    TTempTree tree;
    // Covers a space in the name, an empty file, the same name in two folders, and a name with a
    // byte that is not UTF-8 plus a quote and a comma.
    const std::vector<std::pair<std::string, std::string>> files = {
        {tree / "photos/2023/a b.jpg", RandomBytes(300000, 1)},
        {tree / "docs/deep/er/notes.txt", TextBytes(200000)},
        {tree / "docs/deep/empty.txt", ""},
        {tree / "same/x.txt", "first x"},
        {tree / "other/x.txt", "second x"},
        {tree / "bin/\xFFraw, \"name\"", RandomBytes(5000, 2)},
    };
    std::filesystem::create_directories(tree / "backup");
    TBackupArchive archive(TBackupArchive::BackupFileName(tree / "backup", kNoon, "."));
    ASSERT_TRUE(archive.Open());
    int written = 0;
    for (const auto& [path, content] : files) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        // The callback runs once for each file written; gone.txt does not exist, so it is left out
        // and not counted, which is why six are expected.
        ASSERT_EQ(archive.AddFile(path, [&] { ++written; }), TBackupArchive::arAdded);
    }
    EXPECT_EQ(archive.AddFile(tree / "gone.txt"), TBackupArchive::arLeftOut);
    ASSERT_TRUE(archive.Save()) << archive.ErrorText();
    EXPECT_EQ(written, 6);
    // Built by BackupFileName from kNoon and the "." separator.
    EXPECT_EQ(archive.FileName(), tree / "backup/TRK44986.50000000.bak");
    EXPECT_EQ(FilesIn(tree / "backup"), std::vector<std::string>{"TRK44986.50000000.bak"});

    // Entries by full path; media stored, text deflated.
    int error = 0;
    zip_t* zip = zip_open(archive.FileName().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    // Entries are keyed by the files' full absolute paths.
    ASSERT_EQ(zip_get_num_entries(zip, 0), 6);
    zip_stat_t jpg, text;
    ASSERT_EQ(zip_stat(zip, files[0].first.c_str(), ZIP_FL_ENC_RAW, &jpg), 0);
    ASSERT_EQ(zip_stat(zip, files[1].first.c_str(), ZIP_FL_ENC_RAW, &text), 0);
    EXPECT_EQ(jpg.comp_method, ZIP_CM_STORE);
    EXPECT_EQ(text.comp_method, ZIP_CM_DEFLATE);
    EXPECT_LT(text.comp_size, text.size / 4);
    zip_discard(zip);

    // One file changed since (and with other permissions), the nested folders removed.
    std::ofstream(tree / "same/x.txt") << "changed meanwhile";
    ::chmod((tree / "same/x.txt").c_str(), 0600);
    std::filesystem::remove_all(tree / "photos");
    std::filesystem::remove_all(tree / "docs");

    TRestoreThread restore({archive.FileName()});
    restore.Execute();
    ASSERT_EQ(restore.Reports().size(), 1u);
    EXPECT_TRUE(restore.Reports()[0].Error.empty()) << restore.Reports()[0].Error;
    EXPECT_EQ(restore.Reports()[0].Restored, 6u);
    EXPECT_EQ(restore.RestoredArchives(), std::vector<std::string>{archive.FileName()});
    for (const auto& [path, content] : files)
        EXPECT_EQ(ReadFile(path), content) << path;
    struct stat st {};
    ::stat((tree / "same/x.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file with the ".trk-restore" prefix may be left next to the restored files.
    for (const char* folder : {"same", "docs/deep", "photos/2023"})
        for (const std::string& name : FilesIn(tree / folder))
            EXPECT_FALSE(name.starts_with(".trk-restore")) << name;
}

// Entries in their archive order: relative, parent reference, link, folder, good; the folder entry
// is neither restored nor reported, so three skips and one restore are expected, and a skip marks
// the archive as not completed.
TEST(BackupRestoreTest, UnsafeEntriesAreSkippedReportedAndKeepTheArchive) {
    TTempTree tree;
    const std::string path = tree / "crafted.bak";
    TRawArchive raw(path);
    raw.Add("relative/evil.txt", "evil");
    raw.Add(tree / "inside/../escaped.txt", "evil");
    raw.AddLink(tree / "link", "/etc/passwd");
    raw.AddFolder(tree / "folder/");
    raw.Add(tree / "good/photo..jpg", "good");
    ASSERT_TRUE(raw.Close());

    TRestoreThread restore({path});
    restore.Execute();
    const TRestoreReport& report = restore.Reports().at(0);
    EXPECT_TRUE(report.Error.empty()) << report.Error;
    EXPECT_EQ(report.Restored, 1u);
    ASSERT_EQ(report.Skipped.size(), 3u);
    EXPECT_EQ(report.Skipped[0].Reason, skNotAbsolute);
    EXPECT_EQ(report.Skipped[1].Reason, skParentRef);
    EXPECT_EQ(report.Skipped[2].Reason, skLink);
    EXPECT_EQ(SkipReasonText(skLink), "a link");
    EXPECT_FALSE(report.Completed);
    EXPECT_TRUE(restore.RestoredArchives().empty());
    EXPECT_EQ(ReadFile(tree / "good/photo..jpg"), "good");
    EXPECT_FALSE(Exists(tree / "escaped.txt") || Exists(tree / "link") || Exists(tree / "folder"));
}

// ".." counts only as a whole path component, so "photo..jpg" and "..b" are ordinary names; an
// empty name is not absolute, and the link flag rejects a name that would otherwise pass.
TEST(BackupRestoreTest, EntryNamesAreCheckedByPathComponents) {
    using R = std::optional<TSkipReason>;
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("/a/photo..jpg", false), R());
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("/a/..b/c", false), R());
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("/a/../b", false), R(skParentRef));
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("/..", false), R(skParentRef));
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("a/b", false), R(skNotAbsolute));
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("", false), R(skNotAbsolute));
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("/a/b", true), R(skLink));
}

// The first archive brings the file back, the damaged one fails, and the later one is never tried,
// which makes two reports.
TEST(BackupRestoreTest, AFailedRestoreNamesTheArchiveKeepsItAndStops) {
    TTempTree tree;
    const std::string good = tree.Write("r/good.txt", "good");
    const std::string first = Backup(tree, {good}, kNoon);
    const std::string later = Backup(tree, {good}, kNoon + 1);
    // The name parses as an archive name, but its content is not a zip.
    const std::string damaged = tree.Write("backup/TRK44986.75.bak", "this is no zip file");
    std::filesystem::remove(good);

    TRestoreThread restore({first, damaged, later});
    restore.Execute();
    EXPECT_EQ(restore.Reports().size(), 2u); // the archive after the failure is not tried
    EXPECT_EQ(restore.RestoredArchives(), std::vector<std::string>{first});
    ASSERT_NE(restore.Failure(), nullptr);
    EXPECT_EQ(restore.Failure()->Archive, damaged);
    EXPECT_TRUE(restore.Failure()->Error.starts_with(damaged + ": ")) << restore.Failure()->Error;
    EXPECT_EQ(ReadFile(good), "good");
}

// A .jpg entry is stored without compression, so its bytes can be found verbatim in the archive;
// flipping one of them breaks the checksum, and the current file has to remain as it is, with no
// temporary file beside it.
TEST(BackupRestoreTest, AnExistingFileIsReplacedOnlyByACompleteCopy) {
    TTempTree tree;
    const std::string target = tree.Write("keep/photo.jpg", "ARCHIVED-CONTENT");
    const std::string archive = Backup(tree, {target});
    tree.Write("keep/photo.jpg", "current content");
    // Damage the stored entry's data: its checksum no longer matches.
    std::string bytes = ReadFile(archive);
    const std::size_t at = bytes.find("ARCHIVED-CONTENT");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;

    TRestoreThread restore({archive});
    restore.Execute();
    ASSERT_NE(restore.Failure(), nullptr);
    EXPECT_TRUE(restore.RestoredArchives().empty());
    EXPECT_EQ(ReadFile(target), "current content");
    EXPECT_EQ(FilesIn(tree / "keep"), std::vector<std::string>{"photo.jpg"});
}

// A file now sits where the restore needs a folder; the error text has to name that path.
TEST(BackupRestoreTest, ATargetThatCannotBeCreatedFailsTheRestore) {
    TTempTree tree;
    const std::string file = tree.Write("blocker/file.txt", "x");
    const std::string archive = Backup(tree, {file});
    std::filesystem::remove_all(tree / "blocker");
    tree.Write("blocker", "a file where the folder was");
    TRestoreThread restore({archive});
    restore.Execute();
    ASSERT_NE(restore.Failure(), nullptr);
    EXPECT_NE(restore.Failure()->Error.find("blocker"), std::string::npos)
        << restore.Failure()->Error;
    EXPECT_TRUE(restore.RestoredArchives().empty());
}

// Only "TRK", a number with the given separator and a lowercase ".bak" count; a folder with an
// archive name is left out as well. The ten-byte "no archive" files list with Entries -1 and Size
// 10.
TEST(BackupRestoreTest, ListingRecognisesArchiveNamesOnly) {
    TTempTree tree;
    const std::string file = tree.Write("f.txt", "x");
    Backup(tree, {file}, kNoon); // TRK44986.50000000.bak
    for (const char* name : {"TRK44986.5.bak", "TRK44990.25.bak", "TRK44986.50000000.BAK",
                             "trk44986.5.bak", ".TRK1.bak", "TRKabc.bak", "TRK.bak",
                             "TRK44986,5.bak", "TRK44986.5.bak.part", "TRK1.bak.bak"})
        tree.Write(std::string("backup/") + name, "no archive");
    std::filesystem::create_directories(tree / "backup/TRK2.bak");

    const std::vector<TBackupInfo> list = ListBackups(tree / "backup", ".");
    std::vector<std::string> names;
    for (const TBackupInfo& info : list)
        names.push_back(info.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"TRK44986.5.bak", "TRK44986.50000000.bak",
                                               "TRK44990.25.bak"}));
    EXPECT_DOUBLE_EQ(list[1].DateTime, kNoon);
    EXPECT_EQ(list[1].Entries, 1);
    EXPECT_EQ(list[1].Path, tree / "backup/TRK44986.50000000.bak");
    EXPECT_EQ(list[0].Entries, -1);
    EXPECT_EQ(list[0].Size, 10);

    // With "," only the comma name matches; a trailing slash on the folder is accepted, and a
    // missing folder yields an empty list.
    const std::vector<TBackupInfo> comma = ListBackups(tree / "backup/", ",");
    ASSERT_EQ(comma.size(), 1u);
    EXPECT_EQ(comma[0].Name, "TRK44986,5.bak");
    EXPECT_TRUE(ListBackups(tree / "missing", ".").empty());
}

// 45000.123456789 rounds to the eight decimals 12345679; a trailing slash on the folder is not
// doubled. Only the file name's extension counts, case-insensitively, never a folder's.
TEST(BackupRestoreTest, ArchiveNamesCarryTheDateWithEightDecimals) {
    EXPECT_EQ(TBackupArchive::BackupFileName("/b", kNoon, "."), "/b/TRK44986.50000000.bak");
    EXPECT_EQ(TBackupArchive::BackupFileName("/b/", kNoon, "."), "/b/TRK44986.50000000.bak");
    EXPECT_EQ(TBackupArchive::BackupFileName("/b", 45000.123456789, ","),
              "/b/TRK45000,12345679.bak");
    double value = 0;
    EXPECT_TRUE(ParseBackupName("TRK45000,12345679.bak", ",", value));
    EXPECT_DOUBLE_EQ(value, 45000.12345679);
    EXPECT_TRUE(TBackupArchive::IsCompressedType("/a/B.JPG"));
    EXPECT_TRUE(TBackupArchive::IsCompressedType("/a/movie.mkv"));
    EXPECT_FALSE(TBackupArchive::IsCompressedType("/a/notes.txt"));
    EXPECT_FALSE(TBackupArchive::IsCompressedType("/a.jpg/noext"));
}

// A missing file counts as deleted; a folder is refused.
TEST(BackupRestoreTest, DeleteFileNativeRemovesArchivesOnly) {
    TTempTree tree;
    const std::string file = tree.Write("backup/TRK1.bak", "x");
    EXPECT_TRUE(DeleteFileNative(file));
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(DeleteFileNative(file)); // nothing there: done
    std::filesystem::create_directories(tree / "backup/TRK2.bak");
    EXPECT_FALSE(DeleteFileNative(tree / "backup/TRK2.bak"));
}

} // namespace
