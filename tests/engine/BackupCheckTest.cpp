// SPDX-License-Identifier: GPL-3.0-or-later
// The backup check over real temporary trees, against backup folders and against a catalogue
// written and read back; the list of unique files; catalogues that must be refused.
#include "SearchTree.h"
#include "engine/Catalogue.h"
#include "engine/CatalogueWriter.h"
#include "engine/HashCache.h"
#include "engine/ResultJson.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

namespace {

// Not valid UTF-8: the catalogue must keep these bytes exactly.
const std::string kLatin1Name = "caf\xE9.txt";

// RunSearch returns groups, and a list of missing or unique files must be at most one group. Its
// paths are sorted so the result does not depend on walk order.
Paths Sorted(std::vector<std::vector<std::string>> groups) {
    EXPECT_LE(groups.size(), 1u) << "a list is one group";
    Paths paths = groups.empty() ? Paths() : groups.front();
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

class BackupCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settle margin is lowered for these tests and set back in TearDown; the warm-cache
        // tests expect hits on files written moments before.
        THashCache::SetSettleMargin(-1'000'000'000);
        const std::string photo = TSearchTree::Bytes(20000, 1);
        std::string touched = TSearchTree::Bytes(20000, 2);
        // a.jpg has a copy under another name, while b.jpg's backup has the same size and differs
        // only at offset 10000, so only the content tells them apart.
        tree.Write("src/photos/a.jpg", photo);
        tree.Write("backup/old/renamed.jpg", photo); // a copy under another name
        tree.Write("src/photos/b.jpg", touched);
        touched[10000] ^= 1;
        tree.Write("backup/old/b.jpg", touched); // one changed byte in the middle
        tree.Write("src/small.txt", "hello");
        tree.Write("backup/small.txt", "hello");
        tree.Write("src/odd-size.bin", TSearchTree::Bytes(777, 3)); // no backup file is 777 B
        tree.Write("src/" + kLatin1Name, "pas de copie");
        tree.Write("backup/" + kLatin1Name + ".bak", "pas de copie"); // a copy, odd name too
        // The twins are copies of each other only. other.dat has the same 12-byte size but other
        // content, so size alone cannot decide.
        tree.Write("src/twin1.dat", "same twelve.");
        tree.Write("src/twin2.dat", "same twelve."); // two sources, no backup copy
        tree.Write("backup/other.dat", "other twelve");
        // a.jpg, small.txt and the Latin-1 file have copies, so the four without one remain,
        // listed in sorted order to compare with Sorted().
        expected = {P("src/odd-size.bin"), P("src/photos/b.jpg"), P("src/twin1.dat"),
                    P("src/twin2.dat")};
    }
    void TearDown() override { THashCache::SetSettleMargin(2'000'000'000); }

    // P turns a path relative to the tree into the tree's full path.
    std::string P(const std::string& relative) const { return tree.Path(relative); }

    // A missing-files request lists each source file that has no same-content file under backup.
    TSearchRequest MissingRequest(const Paths& sources) const {
        TSearchRequest request;
        request.Mode = dtMissing;
        request.Locations = sources;
        request.BackupLocations = {P("backup")};
        return request;
    }

    // A catalogue of the backup as the command line writes it, read back.
    TCatalogue CatalogueOfBackup(const std::string& cacheFile = {}) {
        // MD5 mode with every file listed hands the writer all five backup files: renamed.jpg,
        // b.jpg, small.txt, the .bak file and other.dat.
        TSearchRequest request;
        request.Mode = dtMd5;
        request.List = rlEveryFile;
        request.Locations = {P("backup")};
        request.HashCacheFile = cacheFile;
        RunSearch(holder, request);
        std::stringstream text;
        TCatalogueWriter writer(text, request.Locations);
        for (const auto& group : *holder.DuplicateResult())
            for (const TDuplicateFile* file : group)
                writer.Add(*file);
        // Finish is called before the text is taken, and Written() then counts the five files
        // added.
        writer.Finish();
        EXPECT_EQ(writer.Written(), 5u);
        // The text is kept so tests can look inside it or save it as a catalogue file.
        catalogueText = text.str();
        TCatalogue catalogue;
        std::string error;
        // A stringstream keeps separate read and write positions, so Read starts at the beginning
        // of what the writer put in.
        EXPECT_TRUE(TCatalogue::Read(text, catalogue, error)) << error;
        return catalogue;
    }

    TSearchTree tree;
    TSearchHolper holder;
    Paths expected;
    std::string catalogueText;
};

TEST_F(BackupCheckTest, ListsExactlyTheFilesWithoutACopyInTheBackupFolder) {
    EXPECT_EQ(Sorted(RunSearch(holder, MissingRequest({P("src")}))), expected);
    // The file of a size no backup file has is known missing unread.
    EXPECT_EQ(holder.LastStats().UnreadMissing, 1u);
}

// The result is the same as with the backup beside src, so files under src/backup are kept out of
// the sources.
TEST_F(BackupCheckTest, ABackupInsideTheSourceIsNotPartOfTheSource) {
    fs::rename(P("backup"), P("src/backup"));
    TSearchRequest request = MissingRequest({P("src")});
    request.BackupLocations = {P("src/backup")};
    EXPECT_EQ(Sorted(RunSearch(holder, request)), expected);
}

// The mask narrows the sources to the two photos, and of these only b.jpg lacks a copy.
TEST_F(BackupCheckTest, NameMasksChooseSourcesButAnyNameInTheBackupIsACopy) {
    TSearchRequest request = MissingRequest({P("src")});
    request.IncludeMasks = {"*.jpg"};
    EXPECT_EQ(Sorted(RunSearch(holder, request)), Paths{P("src/photos/b.jpg")});
}

TEST_F(BackupCheckTest, ACatalogueOfTheBackupGivesTheSameAnswerAsTheFolder) {
    const TCatalogue catalogue = CatalogueOfBackup();
    EXPECT_EQ(catalogue.Files(), 5u);
    EXPECT_EQ(catalogue.Folders(), Paths{P("backup")});
    // The name that is not UTF-8 is kept exactly, beside its readable form.
    EXPECT_NE(catalogueText.find("\"path_base64\""), std::string::npos);
    TSearchRequest request = MissingRequest({P("src")});
    // With the folders cleared the catalogue is the only backup, and removing the folder shows it
    // is never walked.
    request.BackupLocations.clear();
    request.BackupCatalogue = catalogue.Content();
    // The backup may be gone: only the catalogue is asked.
    fs::remove_all(P("backup"));
    EXPECT_EQ(Sorted(RunSearch(holder, request)), expected);
}

// A catalogue can be read by the search itself; one that cannot be used ends the search
// before anything is walked, with the reason.
TEST_F(BackupCheckTest, ACatalogueFileIsReadByTheSearchAndABrokenOneEndsItWithTheReason) {
    CatalogueOfBackup();
    tree.Write("nas.catalogue", catalogueText);
    // The first half of the text cannot be a complete document, so it must be refused.
    tree.Write("broken.catalogue", catalogueText.substr(0, catalogueText.size() / 2));
    TSearchRequest request = MissingRequest({P("src")});
    request.BackupLocations.clear();
    // readerOf builds one reader per file; it returns the content, or nullptr with the reason in
    // error. The search calls it itself.
    const auto readerOf = [](const std::string& file) {
        return [file](std::string& error) {
            TCatalogue catalogue;
            return TCatalogue::ReadFile(file, catalogue, error) ? catalogue.Content() : nullptr;
        };
    };
    request.BackupCatalogueReader = readerOf(P("nas.catalogue"));
    EXPECT_EQ(Sorted(RunSearch(holder, request)), expected);
    EXPECT_TRUE(holder.LastStats().Error.empty());

    // A cut file and a file that does not exist both give an empty result and a non-empty error.
    for (const std::string& file : {P("broken.catalogue"), P("no-such.catalogue")}) {
        SCOPED_TRACE(file);
        request.BackupCatalogueReader = readerOf(file);
        EXPECT_TRUE(RunSearch(holder, request).empty());
        EXPECT_FALSE(holder.LastStats().Error.empty());
    }
}

TEST_F(BackupCheckTest, AWarmHashCacheGivesTheSameAnswerWithoutReadingAgain) {
    TTempFolder cacheFolder;
    const std::string cacheFile = cacheFolder / "hashes.sqlite";
    TSearchRequest request = MissingRequest({P("src")});
    request.HashCacheFile = cacheFile;
    EXPECT_EQ(Sorted(RunSearch(holder, request)), expected);
    // The second run with the same cache file must give the same list, and at least part of it
    // must come from the cache.
    EXPECT_EQ(Sorted(RunSearch(holder, request)), expected);
    EXPECT_GT(holder.LastStats().CacheHits, 0u);

    // Against a catalogue every candidate needs its whole digest: once read, never again.
    const TCatalogue catalogue = CatalogueOfBackup(cacheFile);
    request.BackupLocations.clear();
    request.BackupCatalogue = catalogue.Content();
    EXPECT_EQ(Sorted(RunSearch(holder, request)), expected);
    EXPECT_EQ(Sorted(RunSearch(holder, request)), expected);
    // Only the last run is counted: after the first catalogue run, every source digest is found in
    // the cache.
    EXPECT_EQ(holder.LastStats().BytesRead, 0u);
}

TEST_F(BackupCheckTest, AChangedSourceFileAfterTheCacheWasWarmIsCheckedAgain) {
    TTempFolder cacheFolder;
    TSearchRequest request = MissingRequest({P("src")});
    request.HashCacheFile = cacheFolder / "hashes.sqlite";
    RunSearch(holder, request);
    // a.jpg keeps its size but no longer matches its copy.
    std::string changed = TSearchTree::Bytes(20000, 1);
    // Flipping one bit keeps the size but breaks the match with renamed.jpg, so the stale cached
    // digest must not be used.
    changed[0] ^= 1;
    tree.Write("src/photos/a.jpg", changed);
    Paths now = expected;
    // Inserting at index 1 keeps the list sorted: odd-size.bin comes before photos/a.jpg, which
    // comes before photos/b.jpg.
    now.insert(now.begin() + 1, P("src/photos/a.jpg"));
    EXPECT_EQ(Sorted(RunSearch(holder, request)), now);
}

TEST_F(BackupCheckTest, UniqueListsTheFilesNoOtherFileDuplicates) {
    // Every name of one file counts as that file: a hard link is no copy.
    ASSERT_EQ(link(P("src/odd-size.bin").c_str(), P("src/odd-link.bin").c_str()), 0);
    TSearchRequest request;
    request.Mode = dtMd5;
    // The twins duplicate each other and are left out. odd-size.bin and its hard link are one
    // file, so both names are listed.
    request.List = rlUnique;
    request.Locations = {P("src")};
    EXPECT_EQ(Sorted(RunSearch(holder, request)),
              (Paths{P("src/" + kLatin1Name), P("src/odd-link.bin"), P("src/odd-size.bin"),
                     P("src/photos/a.jpg"), P("src/photos/b.jpg"), P("src/small.txt")}));
}

TEST(CatalogueReadTest, RefusesWhatIsNotASoundCatalogue) {
    const std::string md5 = "\"md5\":\"0123456789ABCDEF0123456789abcdef\"";
    const std::string head = "{\"catalogue\":1,\"files\":[";
    // Each text must be refused with "not a catalogue" in the error. The cases cover the JSON
    // shape, the version, digest length and hex, and sizes of 2^64 - 1, negative and fractional.
    // They also cover relative paths, "..", a NUL in the text or in the exact path, bad Base64, a
    // raw NUL after the document, and deep nesting.
    const struct {
        const char* What;
        std::string Text;
    } cases[] = {
        {"not JSON", "{\"catalogue\":1,"},
        {"not an object", "[1,2]"},
        {"no version", "{\"files\":[]}"},
        {"another version", "{\"catalogue\":2,\"files\":[]}"},
        {"no files", "{\"catalogue\":1}"},
        {"a file that is no object", head + "1]}"},
        {"no digest", head + "{\"path\":\"/a\",\"size\":1}]}"},
        {"a short digest", head + "{\"path\":\"/a\",\"size\":1,\"md5\":\"0123\"}]}"},
        {"a digest not hex",
         head + "{\"path\":\"/a\",\"size\":1,\"md5\":\"0123456789ABCDEF0123456789abcdeZ\"}]}"},
        {"a size too large",
         head + "{\"path\":\"/a\",\"size\":18446744073709551615," + md5 + "}]}"},
        {"a negative size", head + "{\"path\":\"/a\",\"size\":-1," + md5 + "}]}"},
        {"a fractional size", head + "{\"path\":\"/a\",\"size\":1.5," + md5 + "}]}"},
        {"a relative path", head + "{\"path\":\"a\",\"size\":1," + md5 + "}]}"},
        {"a path with ..", head + "{\"path\":\"/a/../b\",\"size\":1," + md5 + "}]}"},
        {"a NUL in a path", head + "{\"path\":\"/a\\u0000b\",\"size\":1," + md5 + "}]}"},
        {"a NUL in the exact path",
         head + "{\"path\":\"/a\",\"path_base64\":\"L2EAYg==\",\"size\":1," + md5 + "}]}"},
        {"bad Base64", head + "{\"path\":\"/a\",\"path_base64\":\"L2E\",\"size\":1," + md5 + "}]}"},
        {"a raw NUL byte", std::string("{\"catalogue\":1,\"files\":[]}\0", 27)},
        {"deep nesting", head + "{\"path\":\"/a\",\"size\":1," + md5 + ",\"x\":[[[[1]]]]}]}"},
        {"folders not a list", "{\"catalogue\":1,\"folders\":\"/a\",\"files\":[]}"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.Text);
        TCatalogue catalogue;
        std::string error;
        EXPECT_FALSE(TCatalogue::Read(in, catalogue, error)) << c.What;
        EXPECT_NE(error.find("not a catalogue"), std::string::npos) << c.What << ": " << error;
    }
    // A sound entry is accepted, and its digest is found whatever the case of the hex; HasSize(2)
    // is false since only size 1 is listed.
    std::istringstream sound(head + "{\"path\":\"/a\",\"size\":1," + md5 + "}]}");
    TCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(TCatalogue::Read(sound, catalogue, error)) << error;
    EXPECT_TRUE(catalogue.Content()->Holds(
        1, resultjson::DigestOfText("0123456789abcdef0123456789ABCDEF")));
    EXPECT_FALSE(catalogue.Content()->HasSize(2));
}

TEST(CatalogueReadTest, ListsOfMissingOrUniqueFilesAreNeverResultsToActOn) {
    const std::string file = "{\"path\":\"/a/%\",\"size\":1,"
                             "\"md5\":\"0123456789ABCDEF0123456789ABCDEF\"}";
    // twoFiles builds one group of two entries that differ only in the last character of the path.
    auto twoFiles = [&] {
        std::string a = file, b = file;
        a.replace(a.find('%'), 1, "x");
        b.replace(b.find('%'), 1, "y");
        return "[[" + a + "," + b + "]]";
    };
    resultjson::TDocument document;
    std::string error;
    ASSERT_TRUE(resultjson::ParseDocument("{\"mode\":\"missing\",\"groups\":" + twoFiles() + "}",
                                          document, error))
        << error;
    // A missing-files result parses, but it records a fault on its group, so it is not a result to
    // act on.
    EXPECT_FALSE(document.Faults.at(0).empty());
    EXPECT_FALSE(resultjson::ParseDocument(
        "{\"mode\":\"hash\",\"list\":\"unique\",\"groups\":" + twoFiles() + "}", document, error));
}

TEST(CatalogueReadTest, AFileTooLargeToHoldIsRefusedUnread) {
    TTempFolder folder;
    const std::string path = folder / "huge.catalogue";
    std::ofstream(path) << "{\"catalogue\":1,\"files\":[";
    fs::resize_file(path, TCatalogue::kMaxFileBytes + 1); // sparse: nothing is written
    TCatalogue catalogue;
    std::string error;
    // ReadFile refuses the file by its size, with "too large" in the error.
    EXPECT_FALSE(TCatalogue::ReadFile(path, catalogue, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST_F(BackupCheckTest, NoFileIsABackupOfItself) {
    // The sources inside the backup folder, and a hard link in the backup to a source file.
    fs::rename(P("src"), P("backup/src"));
    ASSERT_EQ(link(P("backup/src/odd-size.bin").c_str(), P("backup/odd-link.bin").c_str()), 0);
    TSearchRequest request = MissingRequest({P("backup/src")});
    Paths now;
    for (const std::string& file : expected)
        now.push_back(P("backup/" + file.substr(P("").size())));
    // odd-size.bin is still listed even though backup/odd-link.bin is a hard link to it, and the
    // sources under backup/src do not count as copies of themselves.
    EXPECT_EQ(Sorted(RunSearch(holder, request)), now);
}
