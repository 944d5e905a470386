// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "PrivateMount.h"
#include "app/backup/ArchiveRestorer.h"
#include "app/backup/BackupArchive.h"
#include "app/backup/BackupList.h"
#include "app/backup/RestoreThread.h"
#include "app/deletion/DeletedList.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <zip.h>

namespace {

// The fraction .5 shows up in the archive name with eight decimals, as TRK44986.50000000.bak,
// which the tests below assert.
constexpr double kNoon = 44986.5; // 2023-03-01 12:00

// A fixed seed makes the bytes the same on every run. Random bytes barely compress, which suits
// the files stored as media.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// The line is repeated with its running offset until the text is long enough, then trimmed to
// exactly size bytes. The repetition makes it highly compressible, which the round-trip test
// checks against a quarter of the size.
std::string TextBytes(std::size_t size) {
    std::string text;
    while (text.size() < size)
        text += "line " + std::to_string(text.size()) + " of a compressible text\n";
    return text.substr(0, size);
}

// Returns bare file names, not paths, from the whole tree below folder, and leaves out
// directories. The order is the iterator's own, so callers compare only single names or counts.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            names.push_back(entry.path().filename());
    return names;
}

/// Writes an archive of the given files with the program's writer; its path.
std::string Backup(const TPrivateDataTree& tree, const std::vector<std::string>& files,
                   double now = kNoon) {
    // Any existing backup folder is reused. Two calls with the same now give the same file name,
    // so tests that need a second archive pass a different now.
    std::filesystem::create_directories(tree / "backup");
    TBackupArchive archive(TBackupArchive::BackupFileName(tree / "backup", now, "."));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void. A failure is recorded, and the name is still returned.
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
        // The open error code is not checked. If zip_open fails, FZip is null and every later call
        // works on that null handle.
        FZip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    }
    zip_int64_t Add(const std::string& name, const std::string& content) {
        // libzip reads the buffer only when the archive is closed, and zip_source_buffer with
        // freep 0 takes no ownership. The content is therefore kept in a deque, whose push_back
        // leaves references to earlier elements valid.
        FContents.push_back(content);
        zip_source_t* source =
            zip_source_buffer(FZip, FContents.back().data(), FContents.back().size(), 0);
        // Returns the new entry's index, or -1 if libzip refused the entry.
        return zip_file_add(FZip, name.c_str(), source, ZIP_FL_ENC_GUESS);
    }
    void AddLink(const std::string& name, const std::string& target) {
        const auto index = static_cast<zip_uint64_t>(Add(name, target));
        // The Unix mode goes into the upper 16 bits of the external attributes. S_IFLNK marks the
        // entry as a symbolic link whose data, the target, was stored by Add.
        zip_file_set_external_attributes(FZip, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    // zip_dir_add makes a directory entry, which holds no data.
    void AddFolder(const std::string& name) { zip_dir_add(FZip, name.c_str(), 0); }
    /// A file entry with only a DOS time, as archives had before they kept exact times.
    zip_uint64_t AddDosTimed(const std::string& name, const std::string& content, time_t dosTime) {
        const auto index = static_cast<zip_uint64_t>(Add(name, content));
        // Only the DOS time is set here: this helper adds no extended timestamp field.
        zip_file_set_mtime(FZip, index, dosTime, 0);
        return index;
    }
    /// A file entry with a DOS time and an extended timestamp that disagree.
    void AddTimed(const std::string& name, const std::string& content, time_t dosTime,
                  std::uint32_t exactTime) {
        const zip_uint64_t index = AddDosTimed(name, content, dosTime);
        // The first byte is the flag that says only a modification time follows. The four bytes
        // after it hold exactTime, least significant byte first.
        const zip_uint8_t field[5] = {
            1, static_cast<zip_uint8_t>(exactTime), static_cast<zip_uint8_t>(exactTime >> 8),
            static_cast<zip_uint8_t>(exactTime >> 16), static_cast<zip_uint8_t>(exactTime >> 24)};
        // The field is written to both the local and the central header, like the program's own
        // writer does, as the ExtendedTimestamp checks below assert.
        zip_file_extra_field_set(FZip, index, 0x5455, ZIP_EXTRA_FIELD_NEW, field, sizeof field,
                                 ZIP_FL_CENTRAL | ZIP_FL_LOCAL);
    }
    // The buffered contents are compressed and written only now, so FContents must still hold them
    // at this point.
    bool Close() { return zip_close(FZip) == 0; }

private:
    zip_t* FZip = nullptr;
    std::deque<std::string> FContents;
};

TEST(BackupRestoreTest, RoundTripBringsBackEveryFileAfterItsFoldersWereRemoved) {
    TPrivateDataTree tree;
    // Covers a name with a space, nested folders, an empty file, two files sharing the name x.txt
    // in different folders, and a name with a byte that cannot occur in UTF-8 plus a comma and
    // quotes.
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
        // The callback counts the files that were written.
        ASSERT_EQ(archive.AddFile(path, [&] { ++written; }), TBackupArchive::arAdded);
    }
    // A path that does not exist is left out, not treated as an error.
    EXPECT_EQ(archive.AddFile(tree / "gone.txt"), TBackupArchive::arLeftOut);
    ASSERT_TRUE(archive.Save()) << archive.ErrorText();
    // Six callbacks for the six added files; gone.txt adds none.
    EXPECT_EQ(written, 6);
    EXPECT_EQ(archive.FileName(), tree / "backup/TRK44986.50000000.bak");
    // Save leaves exactly one file in the backup folder, the archive itself.
    EXPECT_EQ(FilesIn(tree / "backup"), std::vector<std::string>{"TRK44986.50000000.bak"});

    // Entries by full path; media stored, text deflated.
    int error = 0;
    // Entry names are the full absolute paths of the files. ZIP_FL_ENC_RAW matches them byte for
    // byte, including the non-UTF-8 name.
    zip_t* zip = zip_open(archive.FileName().c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(zip_get_num_entries(zip, 0), 6);
    zip_stat_t jpg, text;
    ASSERT_EQ(zip_stat(zip, files[0].first.c_str(), ZIP_FL_ENC_RAW, &jpg), 0);
    ASSERT_EQ(zip_stat(zip, files[1].first.c_str(), ZIP_FL_ENC_RAW, &text), 0);
    // The .jpg is stored because its extension counts as an already compressed type, while the
    // text is deflated to less than a quarter of its 200000 bytes.
    EXPECT_EQ(jpg.comp_method, ZIP_CM_STORE);
    EXPECT_EQ(text.comp_method, ZIP_CM_DEFLATE);
    EXPECT_LT(text.comp_size, text.size / 4);
    zip_discard(zip);

    // One file changed since, the nested folders removed.
    std::ofstream(tree / "same/x.txt") << "changed meanwhile";
    std::filesystem::remove_all(tree / "photos");
    std::filesystem::remove_all(tree / "docs");

    // Execute runs the whole restore on the calling thread, so the reports can be read right after
    // it returns.
    TRestoreThread restore({archive.FileName()});
    restore.Execute();
    // There is one report per archive that was tried.
    ASSERT_EQ(restore.Reports().size(), 1u);
    EXPECT_TRUE(restore.Reports()[0].Error.empty()) << restore.Reports()[0].Error;
    EXPECT_EQ(restore.Reports()[0].Restored, 6u);
    // Exactly one file, the changed same/x.txt, came back beside the existing file instead of over
    // it.
    EXPECT_EQ(restore.Reports()[0].RestoredBeside, 1u);
    EXPECT_EQ(restore.RestoredFiles(), 6u);
    // The archive is listed as restored because its report ends completed.
    EXPECT_EQ(restore.RestoredArchives(), std::vector<std::string>{archive.FileName()});
    // Without a question answered, the changed file stays and the copy comes back beside it.
    EXPECT_EQ(ReadFile(tree / "same/x.txt"), "changed meanwhile");
    // The archived copy lands beside the original, with " (restored)" inserted before the
    // extension.
    EXPECT_EQ(ReadFile(tree / "same/x (restored).txt"), "first x");
    for (const auto& [path, content] : files) {
        if (path != tree / "same/x.txt") {
            EXPECT_EQ(ReadFile(path), content) << path;
        }
    }
    // No temporary named .trk-restore… may be left in any folder that received a file.
    for (const char* folder : {"same", "docs/deep", "photos/2023"})
        for (const std::string& name : FilesIn(tree / folder))
            EXPECT_FALSE(name.starts_with(".trk-restore")) << name;
}

// Five raw entries: a relative name, a name with a .. component, a symlink, a directory entry, and
// a regular file whose name holds ".." inside one component.
TEST(BackupRestoreTest, UnsafeEntriesAreSkippedReportedAndKeepTheArchive) {
    TPrivateDataTree tree;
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
    // Only three entries are reported as skipped. The directory entry counts neither as skipped
    // nor as restored, and creates no folder.
    ASSERT_EQ(report.Skipped.size(), 3u);
    EXPECT_EQ(report.Skipped[0].Reason, skNotAbsolute);
    EXPECT_EQ(report.Skipped[1].Reason, skParentRef);
    EXPECT_EQ(report.Skipped[2].Reason, skLink);
    EXPECT_EQ(SkipReasonText(skLink), "a link");
    // Any skipped entry keeps the report from completing. So the archive is not counted as
    // restored, even though Error is empty.
    EXPECT_FALSE(report.Completed);
    EXPECT_TRUE(restore.RestoredArchives().empty());
    EXPECT_EQ(ReadFile(tree / "good/photo..jpg"), "good");
    // Nothing was written outside its checked path: no escaped file, no link and no folder.
    EXPECT_FALSE(Exists(tree / "escaped.txt") || Exists(tree / "link") || Exists(tree / "folder"));
}

TEST(BackupRestoreTest, EntryNamesAreCheckedByPathComponents) {
    using R = std::optional<TSkipReason>;
    // ".." counts only as a whole path component, so "photo..jpg" and "..b" pass. The second
    // argument says whether the entry is a link, and a link is refused whatever its name.
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("/a/photo..jpg", false), R());
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("/a/..b/c", false), R());
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("/a/../b", false), R(skParentRef));
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("/..", false), R(skParentRef));
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("a/b", false), R(skNotAbsolute));
    // An empty name is not absolute.
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("", false), R(skNotAbsolute));
    EXPECT_EQ(TArchiveRestorer::CheckEntryName("/a/b", true), R(skLink));
}

TEST(BackupRestoreTest, AFailedRestoreNamesTheArchiveKeepsItAndStops) {
    TPrivateDataTree tree;
    const std::string good = tree.Write("r/good.txt", "good");
    // Two valid archives of the same file, one day apart, so their names differ.
    const std::string first = Backup(tree, {good}, kNoon);
    const std::string later = Backup(tree, {good}, kNoon + 1);
    // A file with an archive-style name whose content is not a zip.
    const std::string damaged = tree.Write("backup/TRK44986.75.bak", "this is no zip file");
    // The deleted file is what the first archive brings back before the damaged one fails.
    std::filesystem::remove(good);

    TRestoreThread restore({first, damaged, later});
    restore.Execute();
    // The reports are first's and damaged's; later is never opened.
    EXPECT_EQ(restore.Reports().size(), 2u); // the archive after the failure is not tried
    EXPECT_EQ(restore.RestoredArchives(), std::vector<std::string>{first});
    ASSERT_NE(restore.Failure(), nullptr);
    EXPECT_EQ(restore.Failure()->Archive, damaged);
    // The error text starts with the failing archive's path and ": ".
    EXPECT_TRUE(restore.Failure()->Error.starts_with(damaged + ": ")) << restore.Failure()->Error;
    EXPECT_EQ(ReadFile(good), "good");
}

// A .jpg is stored uncompressed, so its content appears literally in the archive bytes. Changing
// one byte breaks the entry's checksum without touching the zip structure.
TEST(BackupRestoreTest, AnExistingFileIsReplacedOnlyByACompleteCopy) {
    TPrivateDataTree tree;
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
    restore.SetConflictQuestion([](const std::string&) { return caReplace; });
    restore.Execute();
    ASSERT_NE(restore.Failure(), nullptr);
    EXPECT_TRUE(restore.RestoredArchives().empty());
    // Even though the answer is replace, the bad data never reaches the target. The current file
    // stays and no partial copy is left beside it, as the next line checks.
    EXPECT_EQ(ReadFile(target), "current content");
    EXPECT_EQ(FilesIn(tree / "keep"), std::vector<std::string>{"photo.jpg"});
}

TEST(BackupRestoreTest, ATargetThatCannotBeCreatedFailsTheRestore) {
    TPrivateDataTree tree;
    const std::string file = tree.Write("blocker/file.txt", "x");
    const std::string archive = Backup(tree, {file});
    std::filesystem::remove_all(tree / "blocker");
    // A regular file now stands where the archived path needs the folder blocker.
    tree.Write("blocker", "a file where the folder was");
    TRestoreThread restore({archive});
    restore.Execute();
    ASSERT_NE(restore.Failure(), nullptr);
    // The error names the path component that could not be created.
    EXPECT_NE(restore.Failure()->Error.find("blocker"), std::string::npos)
        << restore.Failure()->Error;
    EXPECT_TRUE(restore.RestoredArchives().empty());
}

TEST(BackupRestoreTest, ListingRecognisesArchiveNamesOnly) {
    TPrivateDataTree tree;
    const std::string file = tree.Write("f.txt", "x");
    // The helper writes TRK44986.50000000.bak, a real archive with one entry.
    Backup(tree, {file}, kNoon); // TRK44986.50000000.bak
    // Each of these gets a ten-byte non-zip body. Only the first two match the pattern, and the
    // others are rejected for their case, a leading dot, a non-numeric or empty number, the wrong
    // decimal separator, or an extra suffix.
    for (const char* name : {"TRK44986.5.bak", "TRK44990.25.bak", "TRK44986.50000000.BAK",
                             "trk44986.5.bak", ".TRK1.bak", "TRKabc.bak", "TRK.bak",
                             "TRK44986,5.bak", "TRK44986.5.bak.part", "TRK1.bak.bak"})
        tree.Write(std::string("backup/") + name, "no archive");
    // A directory with a matching name is not listed.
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
    // A matching name whose content is not a zip is still listed, with -1 entries. Its Size of 10
    // is the length of "no archive".
    EXPECT_EQ(list[0].Entries, -1);
    EXPECT_EQ(list[0].Size, 10);

    // With "," as the separator, only the comma name matches, and a trailing slash on the folder
    // is accepted.
    const std::vector<TBackupInfo> comma = ListBackups(tree / "backup/", ",");
    ASSERT_EQ(comma.size(), 1u);
    EXPECT_EQ(comma[0].Name, "TRK44986,5.bak");
    // A missing folder yields an empty list, not an error.
    EXPECT_TRUE(ListBackups(tree / "missing", ".").empty());
}

TEST(BackupRestoreTest, ListingOfSeveralFoldersReadsEachFolderOnce) {
    TPrivateDataTree tree;
    tree.Write("data/Backups/TRK45000.5.bak", "new place");
    tree.Write("config/TRK44000.5.bak", "old place");
    tree.Write("config/Config.ini", "[General]\n");
    std::filesystem::create_symlink(tree / "data/Backups", tree / "link");
    // The same backup folder is given three ways (with a trailing slash, through a symlink, and
    // plainly), along with a missing folder and an empty string. Only the two distinct real
    // folders contribute archives, and Config.ini is ignored.
    const std::vector<TBackupInfo> list =
        ListBackups(std::vector<std::string>{tree / "data/Backups/", tree / "config", tree / "link",
                                             tree / "data/Backups", tree / "missing", ""},
                    ".");
    std::vector<std::string> paths;
    for (const TBackupInfo& info : list)
        paths.push_back(info.Path);
    // Each archive appears once, under the path of its real folder rather than the link.
    EXPECT_EQ(paths, (std::vector<std::string>{tree / "config/TRK44000.5.bak",
                                               tree / "data/Backups/TRK45000.5.bak"}));
}

TEST(BackupRestoreTest, ArchiveNamesCarryTheDateWithEightDecimals) {
    EXPECT_EQ(TBackupArchive::BackupFileName("/b", kNoon, "."), "/b/TRK44986.50000000.bak");
    // A trailing slash on the folder is not doubled.
    EXPECT_EQ(TBackupArchive::BackupFileName("/b/", kNoon, "."), "/b/TRK44986.50000000.bak");
    // The fraction is rounded to eight decimals: .123456789 becomes 12345679, written with the
    // given separator.
    EXPECT_EQ(TBackupArchive::BackupFileName("/b", 45000.123456789, ","),
              "/b/TRK45000,12345679.bak");
    double value = 0;
    EXPECT_TRUE(ParseBackupName("TRK45000,12345679.bak", ",", value));
    EXPECT_DOUBLE_EQ(value, 45000.12345679);
    // The extension is matched without regard to case.
    EXPECT_TRUE(TBackupArchive::IsCompressedType("/a/B.JPG"));
    EXPECT_TRUE(TBackupArchive::IsCompressedType("/a/movie.mkv"));
    EXPECT_FALSE(TBackupArchive::IsCompressedType("/a/notes.txt"));
    // Only the last path component's extension counts: the folder a.jpg does not make noext a
    // compressed type.
    EXPECT_FALSE(TBackupArchive::IsCompressedType("/a.jpg/noext"));
}

TEST(BackupRestoreTest, DeleteFileNativeRemovesArchivesOnly) {
    TPrivateDataTree tree;
    const std::string file = tree.Write("backup/TRK1.bak", "x");
    // A file that no longer exists counts as deleted, while a directory is refused.
    EXPECT_TRUE(DeleteFileNative(file));
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(DeleteFileNative(file)); // nothing there: done
    std::filesystem::create_directories(tree / "backup/TRK2.bak");
    EXPECT_FALSE(DeleteFileNative(tree / "backup/TRK2.bak"));
}

/// Restores the archives in one run; the conflict question, when given, answers Answer and
/// counts how often it was asked.
struct TRun {
    // The restore runs entirely inside the constructor. Without an answer, no conflict question is
    // set at all. With one, every question's path is recorded in Asked and answered with that
    // answer.
    explicit TRun(std::vector<std::string> archives, std::optional<TConflictAnswer> answer = {})
        : Restore(std::move(archives)) {
        if (answer)
            Restore.SetConflictQuestion([this, answer](const std::string& path) {
                Asked.push_back(path);
                return *answer;
            });
        Restore.Execute();
    }
    // at() throws if archive i produced no report, instead of reading past the list.
    const TRestoreReport& Report(std::size_t i = 0) const { return Restore.Reports().at(i); }

    TRestoreThread Restore;
    std::vector<std::string> Asked;
};

void WriteRecord(const std::string& archive, const std::vector<std::string>& deleted) {
    TDeletedList record;
    // ASSERT inside a void helper returns only from the helper. The calling test goes on with
    // whatever part of the record was written.
    ASSERT_TRUE(record.Create(archive));
    for (const std::string& path : deleted)
        ASSERT_TRUE(record.Append(path));
    ASSERT_TRUE(record.Close());
}

TEST(BackupRestoreTest, WithARecordOnlyTheFilesTheDeletionRemovedComeBack) {
    TPrivateDataTree tree;
    const std::string a = tree.Write("r/a.txt", "a archived");
    const std::string b = tree.Write("r/b.txt", "b archived");
    const std::string c = tree.Write("r/c.txt", "c archived");
    const std::string archive = Backup(tree, {a, b, c});
    // The deletion removed a and c; b was refused, and changed since.
    WriteRecord(archive, {a, c});
    std::filesystem::remove(a);
    std::filesystem::remove(c);
    tree.Write("r/b.txt", "b edited after the backup");

    TRun run({archive}, caReplace);
    EXPECT_TRUE(run.Report().Error.empty()) << run.Report().Error;
    EXPECT_EQ(ReadFile(a), "a archived");
    EXPECT_EQ(ReadFile(c), "c archived");
    EXPECT_EQ(ReadFile(b), "b edited after the backup");
    // Although the answer would be replace, b is never asked about: with a record, only recorded
    // paths are restored.
    EXPECT_TRUE(run.Asked.empty());
    EXPECT_EQ(FilesIn(tree / "r").size(), 3u);
    EXPECT_EQ(run.Report().Entries, 3u);
    EXPECT_EQ(run.Report().Restored, 2u);
    // Three entries: two restored and one, b, counted as not deleted.
    EXPECT_EQ(run.Report().NotDeleted, 1u);
    // b's old content lives only in the archive: it stays.
    EXPECT_FALSE(run.Report().Completed);
    EXPECT_TRUE(run.Restore.RestoredArchives().empty());

    // A record without entries: the deletion removed nothing, so nothing comes back.
    const std::string d = tree.Write("s/d.txt", "d archived");
    const std::string second = Backup(tree, {d}, kNoon + 1);
    // An empty record means that no file is restored, and d counts as not deleted.
    WriteRecord(second, {});
    tree.Write("s/d.txt", "d edited");
    TRun none({second}, caReplace);
    EXPECT_EQ(ReadFile(d), "d edited");
    EXPECT_EQ(none.Report().Restored, 0u);
    EXPECT_EQ(none.Report().NotDeleted, 1u);
    EXPECT_FALSE(none.Report().Completed);
}

TEST(BackupRestoreTest, ADifferentFileAtThePathIsHandledAsAnsweredOnceForTheRun) {
    struct TCase {
        const char* Name;
        std::optional<TConflictAnswer> Answer; ///< none: no question is set
        bool TakenBeside;                      ///< "x (restored).txt" exists already
        const char* Current;                   ///< what stands at x before the restore
        const char* ExpectedAtX;
        const char* BesideName; ///< where x's archived copy lands beside it, or null
        bool Completed;
    };
    // TakenBeside pre-creates "x (restored).txt" to force the numbered name. Completed is expected
    // to be the same for both archives' reports.
    const TCase cases[] = {
        {"no question: keep both", std::nullopt, false, "current", "current", "x (restored).txt",
         true},
        {"keep both", caKeepBoth, false, "current", "current", "x (restored).txt", true},
        {"keep both, name taken", caKeepBoth, true, "current", "current", "x (restored 2).txt",
         true},
        {"replace", caReplace, false, "current", "archived", nullptr, true},
        {"skip", caSkip, false, "current", "current", nullptr, false},
        {"same content at x", caReplace, false, "archived", "archived", nullptr, true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TPrivateDataTree tree;
        const std::string x = tree.Write("r/x.txt", "archived");
        const std::string y = tree.Write("q/y.txt", "archived y");
        // The first archive holds x and y, the second only y, so y can conflict in both archives.
        const std::string first = Backup(tree, {x, y});
        const std::string second = Backup(tree, {y}, kNoon + 1);
        tree.Write("r/x.txt", test.Current);
        tree.Write("q/y.txt", "current y");
        if (test.TakenBeside)
            tree.Write("r/x (restored).txt", "an earlier restore");

        // The run restores the first archive and then the second.
        TRun run({first, second}, test.Answer);
        EXPECT_EQ(run.Restore.Failure(), nullptr);
        // y differs in both archives, x perhaps too: one question for the whole run, about
        // the first path that holds a different file.
        ASSERT_EQ(run.Asked.size(), test.Answer ? 1u : 0u);
        if (test.Answer) {
            // When x's current content equals its archived content there is no conflict at x, so
            // the single question is about y.
            EXPECT_EQ(run.Asked[0], std::string(test.Current) == "archived" ? y : x);
        }
        EXPECT_EQ(ReadFile(x), test.ExpectedAtX);
        if (test.BesideName) {
            EXPECT_EQ(ReadFile(tree / (std::string("r/") + test.BesideName)), "archived");
        }
        // Example for "keep both, name taken": the original, the earlier "(restored)" file and the
        // new "(restored 2)" copy give 3 files.
        EXPECT_EQ(FilesIn(tree / "r").size(),
                  1u + (test.BesideName ? 1 : 0) + (test.TakenBeside ? 1 : 0));
        if (test.TakenBeside) {
            EXPECT_EQ(ReadFile(tree / "r/x (restored).txt"), "an earlier restore");
        }
        // Only replace overwrites y. Every other answer, or no question, leaves the current y.
        EXPECT_EQ(ReadFile(y), test.Answer == caReplace ? "archived y" : "current y");
        EXPECT_EQ(run.Report(0).Completed, test.Completed);
        EXPECT_EQ(run.Report(1).Completed, test.Completed);
        if (test.Answer == caSkip) {
            ASSERT_EQ(run.Report(0).Skipped.size(), 2u);
            // Skipping both x and y in the first archive gives two skipped entries, and the first
            // is x, kept as it was. That is why the reports are not completed.
            EXPECT_EQ(run.Report(0).Skipped[0].Reason, skKeptExisting);
            EXPECT_EQ(FilesIn(tree / "q").size(), 1u);
        }
    }
}

TEST(BackupRestoreTest, RestoredNamesKeepTheExtension) {
    // Examples of where the marker goes: it is inserted before the last extension, and the number
    // is left out when it is 1. A name starting with a dot treats that dot as part of the stem.
    const std::pair<std::pair<const char*, int>, const char*> cases[] = {
        {{"photo.jpg", 1}, "photo (restored).jpg"},
        {{"photo.jpg", 2}, "photo (restored 2).jpg"},
        {{"backup.tar.gz", 1}, "backup.tar (restored).gz"},
        {{"README", 1}, "README (restored)"},
        {{".bashrc", 1}, ".bashrc (restored)"},
        {{".config.old", 3}, ".config (restored 3).old"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(TArchiveRestorer::RestoredName(input.first, input.second), expected)
            << input.first << " " << input.second;
}

TEST(BackupRestoreTest, NothingIsWrittenThroughAFolderThatBecameALink) {
    // Which folder of the target path was swapped for a link to "outside" after the backup.
    for (const char* swapped : {"top/sub", "top"}) {
        SCOPED_TRACE(swapped);
        TPrivateDataTree tree;
        const std::string file = tree.Write("top/sub/f.txt", "archived");
        const std::string archive = Backup(tree, {file});
        std::filesystem::remove_all(tree / "top");
        std::filesystem::create_directories(tree / "outside/sub");
        std::filesystem::create_directories(tree / "top");
        std::filesystem::remove_all(tree / swapped);
        // After the backup, the chosen folder of the target path is replaced by a directory
        // symlink into outside.
        std::filesystem::create_directory_symlink(
            std::string(swapped) == "top" ? tree / "outside" : tree / "outside/sub",
            tree / swapped);

        TRun run({archive}, caReplace);
        ASSERT_NE(run.Restore.Failure(), nullptr);
        // The failure names the linked folder, nothing lands in outside, the link itself is left
        // in place, and the archive is not listed as restored.
        EXPECT_NE(run.Report().Error.find(tree / swapped), std::string::npos) << run.Report().Error;
        EXPECT_TRUE(FilesIn(tree / "outside").empty());
        EXPECT_TRUE(std::filesystem::is_symlink(tree / swapped));
        EXPECT_TRUE(run.Restore.RestoredArchives().empty());
    }
}

TEST(BackupRestoreTest, ALinkAtTheTargetNameIsReplacedOrKeptButNeverWrittenThrough) {
    for (TConflictAnswer answer : {caReplace, caKeepBoth}) {
        SCOPED_TRACE(answer);
        TPrivateDataTree tree;
        const std::string file = tree.Write("r/f.txt", "archived");
        const std::string archive = Backup(tree, {file});
        const std::string secret = tree.Write("outside/secret.txt", "not to be touched");
        std::filesystem::remove(file);
        // The target path now holds a symlink to a file outside the tree.
        std::filesystem::create_symlink(secret, file);

        TRun run({archive}, answer);
        // A link at the target name is a conflict that can be resolved: the report completes under
        // either answer.
        EXPECT_TRUE(run.Report().Completed) << run.Report().Error;
        EXPECT_EQ(ReadFile(secret), "not to be touched");
        // With replace, the link itself is swapped for a regular file. With keep both, the link
        // stays and the copy goes beside it. In neither case is secret written through.
        EXPECT_EQ(std::filesystem::is_symlink(file), answer == caKeepBoth);
        EXPECT_EQ(ReadFile(answer == caReplace ? file : tree / "r/f (restored).txt"), "archived");
    }
}

TEST(BackupRestoreTest, AFolderSwappedForALinkDuringTheRestoreIsNotFollowed) {
    TPrivateDataTree tree;
    const std::string x = tree.Write("a/x.txt", "archived x");
    const std::string y = tree.Write("b/y.txt", "archived y");
    const std::string archive = Backup(tree, {x, y});
    tree.Write("a/x.txt", "current x");
    std::filesystem::remove_all(tree / "b");
    std::filesystem::create_directories(tree / "outside");
    TRestoreThread restore({archive});
    // While the user ponders the question about x, b becomes a link to another folder.
    restore.SetConflictQuestion([&](const std::string&) {
        std::filesystem::create_directory_symlink(tree / "outside", tree / "b");
        return caReplace;
    });
    restore.Execute();
    // x is restored before the link matters, but y's folder is now a link. The run fails without
    // writing into outside.
    EXPECT_EQ(ReadFile(x), "archived x");
    ASSERT_NE(restore.Failure(), nullptr);
    EXPECT_TRUE(FilesIn(tree / "outside").empty());
    EXPECT_TRUE(restore.RestoredArchives().empty());
}

TEST(BackupRestoreTest, PermissionBitsWithoutSetIdAndTheModificationTimeComeBack) {
    TPrivateDataTree tree;
    const std::string tool = tree.Write("r/tool", "#!/bin/sh\n");
    const std::string notes = tree.Write("r/notes.txt", "notes");
    // 06751 includes setuid and setgid. After the restore, 0751 is expected: the permission bits
    // come back, the two set-id bits do not.
    ASSERT_EQ(::chmod(tool.c_str(), 06751), 0);
    ASSERT_EQ(::chmod(notes.c_str(), 0604), 0);
    // UTIME_OMIT leaves the access time as it is. The odd second cannot be held by a DOS time,
    // which counts in two-second steps, so an exact match shows a finer timestamp was used.
    const timespec past[2] = {{0, UTIME_OMIT}, {1577880001, 0}}; // 2020-01-01, odd second
    ASSERT_EQ(::utimensat(AT_FDCWD, notes.c_str(), past, 0), 0);
    const std::string archive = Backup(tree, {tool, notes});
    std::filesystem::remove_all(tree / "r");

    // An archive from elsewhere with an extended timestamp: exact to the second.
    const std::string raw = tree / "raw.bak";
    TRawArchive zip(raw);
    // The DOS time and the extended timestamp disagree, and the restore is expected to apply the
    // extended one.
    zip.AddTimed(tree / "s/exact.txt", "exact", 1500000000, 1234567891);
    ASSERT_TRUE(zip.Close());

    TRun run({archive, raw});
    EXPECT_TRUE(run.Report(0).Completed && run.Report(1).Completed) << run.Report(0).Error;
    // Empty braces zero-initialise the stat buffer before it is filled.
    struct stat st {};
    ASSERT_EQ(::stat(tool.c_str(), &st), 0);
    // 06751 is restored as 0751, with the set-id bits dropped.
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    ASSERT_EQ(::stat(notes.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1577880001);
    ASSERT_EQ(::stat((tree / "s/exact.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567891);
}

/// The 4-byte extended timestamp of an entry in the local or central header, if it has one.
std::optional<std::int64_t> ExtendedTimestamp(zip_t* zip, zip_uint64_t index, zip_flags_t where) {
    // Receives the length of the field's data; 0x5455 is the extended timestamp id also written by
    // AddTimed.
    zip_uint16_t length = 0;
    const zip_uint8_t* field =
        zip_file_extra_field_get_by_id(zip, index, 0x5455, 0, &length, where);
    if (!field)
        return std::nullopt;
    // Five bytes: the flag byte and one 4-byte time.
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(field[0], 1u); // the modification time only
    // The bytes are assembled least significant first. field[4] is widened to unsigned before
    // shifting by 24, which keeps the shift out of int's sign bit. The final cast to a signed
    // 32-bit value lets times before 1970 read back as negative.
    return static_cast<std::int32_t>(field[1] | field[2] << 8 | field[3] << 16 |
                                     static_cast<std::uint32_t>(field[4]) << 24);
}

TEST(BackupRestoreTest, ModificationTimesComeBackToTheSecond) {
    struct TCase {
        const char* Name;
        timespec Time;
        bool Exact; ///< else only the DOS time, to two seconds
    };
    // The fraction case expects the whole second unchanged, so nanoseconds are dropped, not
    // rounded up. The last time is above 2147483647, the signed 32-bit maximum, so no extended
    // field is expected and only the DOS time is kept.
    const TCase cases[] = {
        {"odd second", {1577880001, 0}, true},
        {"a fraction just below the next second", {1577880001, 999999999}, true},
        {"before 1970", {-86401, 0}, true},
        {"after 2038: no 32-bit count holds it", {4102444801, 0}, false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        TPrivateDataTree tree;
        const std::string file = tree.Write("r/file.txt", test.Name);
        const timespec times[2] = {{0, UTIME_OMIT}, test.Time};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        const std::string archive = Backup(tree, {file});

        int error = 0;
        zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
        ASSERT_NE(zip, nullptr);
        const auto expected =
            test.Exact ? std::optional<std::int64_t>(test.Time.tv_sec) : std::nullopt;
        // The same time, or its absence, must appear in both the local and the central header.
        EXPECT_EQ(ExtendedTimestamp(zip, 0, ZIP_FL_LOCAL), expected);
        EXPECT_EQ(ExtendedTimestamp(zip, 0, ZIP_FL_CENTRAL), expected);
        zip_discard(zip);

        // The file is removed, so the restore writes it fresh and meets no conflict.
        std::filesystem::remove(file);
        TRun run({archive});
        EXPECT_TRUE(run.Report().Completed) << run.Report().Error;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        if (test.Exact) {
            EXPECT_EQ(st.st_mtim.tv_sec, test.Time.tv_sec);
        } else {
            // Without the extended field only the DOS time remains, which is precise to two
            // seconds.
            EXPECT_LE(std::llabs(st.st_mtim.tv_sec - test.Time.tv_sec), 2);
        }
    }
}

TEST(BackupRestoreTest, AnArchiveWithDosTimesOnlyStillRestoresItsTimes) {
    TPrivateDataTree tree;
    const std::string raw = tree / "old.bak";
    TRawArchive zip(raw);
    // Only a DOS time is stored, and it is an odd second.
    zip.AddDosTimed(tree / "s/old.txt", "old", 1500000001);
    ASSERT_TRUE(zip.Close());
    TRun run({raw});
    EXPECT_TRUE(run.Report().Completed) << run.Report().Error;
    EXPECT_EQ(ReadFile(tree / "s/old.txt"), "old");
    struct stat st {};
    ASSERT_EQ(::stat((tree / "s/old.txt").c_str(), &st), 0);
    // Two seconds of tolerance cover the DOS time's step.
    EXPECT_LE(std::llabs(st.st_mtim.tv_sec - 1500000001LL), 2);
}

// An archive holding only a folder entry restores no file: Entries is 0. Even without an error it
// is never completed, so it is not listed as restored.
TEST(BackupRestoreTest, AnArchiveWithoutFilesIsNeverCompleted) {
    TPrivateDataTree tree;
    const std::string path = tree / "folders-only.bak";
    TRawArchive raw(path);
    raw.AddFolder(tree / "folder/");
    ASSERT_TRUE(raw.Close());
    TRun run({path});
    EXPECT_TRUE(run.Report().Error.empty()) << run.Report().Error;
    EXPECT_EQ(run.Report().Entries, 0u);
    EXPECT_FALSE(run.Report().Completed);
    EXPECT_TRUE(run.Restore.RestoredArchives().empty());
}

TEST(BackupRestoreTest, AnEntryLargerThanTheFreeSpaceIsRefusedBeforeWriting) {
    TPrivateDataTree tree;
    // 1 << 20 random bytes, which cannot compress, placed where the small filesystem will be
    // mounted.
    const std::string big = tree.Write("small/big.bin", RandomBytes(1 << 20, 3));
    const std::string tiny = tree.Write("small/tiny.txt", "tiny");
    const std::string archive = Backup(tree, {big, tiny});
    std::filesystem::remove(big);
    std::filesystem::remove(tiny);

    // RunOnSmallDisk runs the lambda in a child with a small filesystem of the given size mounted
    // at small. CHILD_CHECK results and the returned value reach the parent as result.
    const int result = RunOnSmallDisk(tree / "small", 256, [&] {
        TRun run({archive});
        const TRestoreReport& report = run.Report();
        CHILD_CHECK(report.Error.empty());
        CHILD_CHECK(report.Restored == 1 && ReadFile(tiny) == "tiny");
        // The large entry is refused as too big for the free space before any byte is written. The
        // tiny file is still restored.
        CHILD_CHECK(report.Skipped.size() == 1 && report.Skipped[0].Name == big);
        CHILD_CHECK(report.Skipped[0].Reason == skNoSpace);
        CHILD_CHECK(!report.Completed);
        // No partial file or temporary of big.bin remains, only tiny.txt.
        CHILD_CHECK(FilesIn(tree / "small") == std::vector<std::string>{"tiny.txt"});
        return 0;
    });
    // Where no private mount namespace can be made, the test is skipped instead of failing.
    if (result == kNoPrivateMount)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result, 0);
}

TEST(BackupRestoreTest, ADiskFullDuringTheBackupLeavesNoArchiveAndNoTemporary) {
    TPrivateDataTree tree;
    const std::string file = tree.Write("r/big.bin", RandomBytes(1 << 20, 4));
    std::filesystem::create_directories(tree / "backup");
    const int result = RunOnSmallDisk(tree / "backup", 256, [&] {
        TBackupArchive archive(TBackupArchive::BackupFileName(tree / "backup", kNoon, "."));
        CHILD_CHECK(archive.Open());
        CHILD_CHECK(archive.AddFile(file) == TBackupArchive::arAdded);
        // The backup folder is too small for a megabyte of random data, so Save fails.
        CHILD_CHECK(!archive.Save());
        CHILD_CHECK(!archive.Written() && !archive.ErrorText().empty());
        // A failed Save leaves neither the archive nor any temporary in the folder.
        CHILD_CHECK(FilesIn(tree / "backup").empty());
        return 0;
    });
    if (result == kNoPrivateMount)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(result, 0);
    // The source file is untouched by the failed backup: all 1 << 20 bytes remain.
    EXPECT_EQ(ReadFile(file).size(), 1u << 20);
}

} // namespace
