// SPDX-License-Identifier: GPL-3.0-or-later
// The persistent hash cache: found only by the full key, never trusted when damaged or
// foreign, shared by two programs, and a search gives the same groups with it as without.
#include "engine/HashCache.h"

#include "SearchTree.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Groups = std::vector<std::vector<std::string>>;

namespace {

TMd5Digest Digest(std::uint8_t seed) {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return TMd5Digest(bytes);
}

const THashKey kKey{2049, 123456, 70000, 1'700'000'000'123'456'789, 1'700'000'001'987'654'321};

// Runs sql on the database file directly, as another program (or a damaged disk) would.
void Sql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

} // namespace

class HashCacheTest : public ::testing::Test {
protected:
    // Test files are written just before they are scanned; let the cache keep them.
    void SetUp() override { THashCache::SetSettleMargin(-1'000'000'000); }
    void TearDown() override { THashCache::SetSettleMargin(2'000'000'000); }

    std::string CacheFile() const { return folder / "cache/hashes.sqlite"; }

    TTempFolder folder;
};

// Digests tell which files are equal: the database and its folder are the user's alone,
// whatever the umask, also when the folder was made by someone or something else.
TEST_F(HashCacheTest, TheDatabaseIsPrivateWhateverTheUmaskAndTheFolderIsTightened) {
    for (const bool folderExists : {false, true}) {
        const fs::path dir = folder / (folderExists ? "loose" : "fresh");
        if (folderExists) {
            fs::create_directories(dir);
            ::chmod(dir.c_str(), 0755);
        }
        const std::string file = dir / "hashes.sqlite";
        const mode_t previous = ::umask(0);
        {
            auto cache = THashCache::Open(file);
            ::umask(previous);
            ASSERT_TRUE(cache);
            cache->Store(kKey, THashEntry{});
        }
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << dir;
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    // A database left 0644 by an older version is tightened on the next open.
    const std::string old = folder / "fresh/hashes.sqlite";
    ::chmod(old.c_str(), 0644);
    { auto cache = THashCache::Open(old); }
    struct stat st {};
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HashCacheTest, FoundOnlyByTheWholeKey) {
    {
        auto cache = THashCache::Open(CacheFile());
        ASSERT_TRUE(cache);
        cache->Store(kKey, {Digest(1), Digest(2)});
    }
    struct Change {
        const char* field;
        void (*apply)(THashKey&);
    };
    const Change changes[] = {
        {"device", [](THashKey& k) { ++k.Device; }},
        {"inode", [](THashKey& k) { ++k.Inode; }},
        {"size", [](THashKey& k) { ++k.Size; }},
        {"modification time, 1 ns", [](THashKey& k) { ++k.MTimeNs; }},
        {"change time, 1 ns", [](THashKey& k) { ++k.CTimeNs; }},
    };
    auto cache = THashCache::Open(CacheFile());
    ASSERT_TRUE(cache);
    THashEntry entry;
    ASSERT_TRUE(cache->Find(kKey, entry));
    EXPECT_EQ(entry.Sample, Digest(1));
    EXPECT_EQ(entry.Whole, Digest(2));
    for (const Change& change : changes) {
        THashKey key = kKey;
        change.apply(key);
        EXPECT_FALSE(cache->Find(key, entry)) << change.field;
    }
    // The folder holds which files are equal: the user's alone.
    struct stat st {};
    ASSERT_EQ(stat((folder / "cache").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(HashCacheTest, ADigestStoredAloneKeepsTheOtherOfTheSameKeyOnly) {
    auto cache = THashCache::Open(CacheFile());
    ASSERT_TRUE(cache);
    cache->Store(kKey, {Digest(1), {}});
    cache->Flush();
    cache->Store(kKey, {{}, Digest(2)});
    cache->Flush();
    THashEntry entry;
    ASSERT_TRUE(cache->Find(kKey, entry));
    EXPECT_EQ(entry.Sample, Digest(1));
    EXPECT_EQ(entry.Whole, Digest(2));

    // A new state of the file replaces the old one entirely.
    THashKey changed = kKey;
    ++changed.CTimeNs;
    cache->Store(changed, {{}, Digest(3)});
    cache->Flush();
    ASSERT_TRUE(cache->Find(changed, entry));
    EXPECT_TRUE(entry.Sample.Empty());
    EXPECT_EQ(entry.Whole, Digest(3));
    EXPECT_FALSE(cache->Find(kKey, entry));
}

TEST_F(HashCacheTest, ADamagedOrForeignDatabaseIsSetAsideAndRebuilt) {
    struct Damage {
        const char* what;
        void (*make)(const std::string& file);
    };
    const Damage damages[] = {
        {"not a database",
         [](const std::string& file) { std::ofstream(file) << "just some text\n"; }},
        {"another program's database",
         [](const std::string& file) { Sql(file, "CREATE TABLE notes(body TEXT)"); }},
        {"our database, a newer schema",
         [](const std::string& file) {
             { auto cache = THashCache::Open(file); }
             Sql(file, "PRAGMA user_version=99");
         }},
        {"our database, a row's digest changed",
         [](const std::string& file) {
             {
                 auto cache = THashCache::Open(file);
                 cache->Store(kKey, {Digest(1), Digest(2)});
             }
             Sql(file, "UPDATE hashes SET whole=zeroblob(16)");
         }},
        {"our database, pages overwritten",
         [](const std::string& file) {
             {
                 auto cache = THashCache::Open(file);
                 for (std::uint64_t i = 0; i < 3000; ++i)
                     cache->Store({1, i, 100, 1, 1}, {Digest(1), Digest(2)});
                 cache->Store(kKey, {Digest(1), Digest(2)});
             }
             Sql(file, "PRAGMA wal_checkpoint(TRUNCATE)");
             const int fd = open(file.c_str(), O_WRONLY);
             const std::string junk(3 * 4096, '\x5a');
             ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), 4096), ssize_t(junk.size()));
             close(fd);
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const TTempFolder place;
        const std::string file = place / "hashes.sqlite";
        damage.make(file);
        auto cache = THashCache::Open(file);
        ASSERT_TRUE(cache);
        THashEntry entry;
        EXPECT_FALSE(cache->Find(kKey, entry));
        cache->Store(kKey, {Digest(5), Digest(6)});
        cache->Flush();
        EXPECT_TRUE(cache->Find(kKey, entry));
        EXPECT_EQ(entry.Whole, Digest(6));
    }
    // A database that cannot be told from damage is never read, and one copy is kept.
    const TTempFolder place;
    const std::string file = place / "hashes.sqlite";
    std::ofstream(file) << "first";
    THashCache::Open(file);
    EXPECT_TRUE(fs::exists(file + ".bad"));
}

TEST_F(HashCacheTest, TwoProgramsWriteAtOnce) {
    constexpr std::uint64_t kEach = 3000;
    auto write = [&](std::uint64_t device) {
        auto cache = THashCache::Open(CacheFile());
        if (!cache)
            return false;
        for (std::uint64_t i = 0; i < kEach; ++i) {
            cache->Store({device, i, 4096, 1, 1}, {Digest(1), Digest(2)});
            if (i % 500 == 0)
                cache->Flush();
        }
        return true;
    };
    THashCache::Open(CacheFile()); // both find a database, neither creates it alone
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(write(2) ? 0 : 1);
    EXPECT_TRUE(write(1));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    auto cache = THashCache::Open(CacheFile());
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->CountEntries(), std::int64_t(2 * kEach));
    THashEntry entry;
    EXPECT_TRUE(cache->Find({1, kEach - 1, 4096, 1, 1}, entry));
    EXPECT_TRUE(cache->Find({2, kEach - 1, 4096, 1, 1}, entry));
    EXPECT_FALSE(fs::exists(CacheFile() + ".bad"));
}

TEST_F(HashCacheTest, FindAllAnswersAsFindDoes) {
    // Stored: every third inode of two devices, in a table large enough to be read on two
    // connections at once. Asked: dense runs, sparse keys far apart (few asked between many
    // stored rows), absent inodes, changed times, the largest inode (a negative column) and
    // keys given in no particular order, some of them twice.
    constexpr std::uint64_t kStored = 30000;
    auto keyOf = [](std::uint64_t device, std::uint64_t inode) {
        return THashKey{device, inode, std::int64_t(inode % 97) + 1, std::int64_t(inode) * 3,
                        std::int64_t(inode) * 5};
    };
    {
        auto cache = THashCache::Open(CacheFile());
        ASSERT_TRUE(cache);
        for (std::uint64_t device : {7u, 9u})
            for (std::uint64_t i = 0; i < kStored; ++i)
                cache->Store(keyOf(device, 3 * i + 1), {Digest(std::uint8_t(i)), {}});
        cache->Store(keyOf(9, ~std::uint64_t{0}), {{}, Digest(4)});
    }
    std::vector<THashKey> keys;
    for (std::uint64_t device : {9u, 7u, 8u})
        for (std::uint64_t inode = 1; inode < 3 * kStored; inode += 1 + (inode % 7 == 1 ? 0 : 500))
            keys.push_back(keyOf(device, inode));
    for (std::uint64_t inode = 4; inode < 3 * kStored; inode += 3) // dense, every row asked
        keys.push_back(keyOf(7, inode));
    THashKey changed = keyOf(7, 10);
    ++changed.MTimeNs;
    keys.push_back(changed);
    keys.push_back(keyOf(9, ~std::uint64_t{0}));
    std::reverse(keys.begin(), keys.end());
    ASSERT_GT(keys.size(), 8192u);

    auto cache = THashCache::Open(CacheFile());
    ASSERT_TRUE(cache);
    std::vector<THashEntry> entries;
    std::vector<bool> found;
    cache->FindAll(keys, entries, found);
    ASSERT_EQ(found.size(), keys.size());
    std::size_t hits = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        THashEntry one;
        const bool expected = cache->Find(keys[i], one);
        ASSERT_EQ(found[i], expected) << keys[i].Device << " " << keys[i].Inode;
        if (expected) {
            ++hits;
            EXPECT_EQ(entries[i].Sample, one.Sample);
            EXPECT_EQ(entries[i].Whole, one.Whole);
        }
    }
    EXPECT_GT(hits, kStored);
    EXPECT_LT(hits, keys.size());
}

TEST_F(HashCacheTest, EntriesNotSeenForLongArePruned) {
    {
        auto cache = THashCache::Open(CacheFile());
        cache->Store(kKey, {Digest(1), {}});
        cache->Store({1, 1, 1, 1, 1}, {Digest(1), {}});
    }
    // One entry was last seen long ago, and the cache was last pruned before today.
    Sql(CacheFile(), "UPDATE hashes SET seen=seen-1000 WHERE ino=1; "
                     "UPDATE meta SET v=v-1 WHERE k='pruned'");
    { auto cache = THashCache::Open(CacheFile()); }
    auto cache = THashCache::Open(CacheFile());
    THashEntry entry;
    EXPECT_TRUE(cache->Find(kKey, entry));
    EXPECT_FALSE(cache->Find({1, 1, 1, 1, 1}, entry));
    EXPECT_EQ(cache->CountEntries(), 1);
}

// Searches through the cache on a tree of the kinds that tell the digest paths apart.
class HashCacheSearchTest : public HashCacheTest {
protected:
    HashCacheSearchTest() {
        const std::string big = TSearchTree::Bytes(300000, 1);
        std::string middle = big;
        middle[150000] ^= 0x55; // same first and last KiB: a partial-mode group only
        tree.Write("a/big.bin", big);
        tree.Write("b/big-copy.bin", big);
        tree.Write("c/big-middle.bin", middle);
        // 20000 bytes: the side-by-side chunks end 3616 bytes before the end, then the rest.
        tree.Write("a/odd.bin", TSearchTree::Bytes(20000, 2));
        tree.Write("b/odd.bin", TSearchTree::Bytes(20000, 2));
        tree.Write("c/odd-other.bin", TSearchTree::Bytes(20000, 3));
        for (int i = 0; i < 70; ++i) // more of one size than are compared side by side
            tree.Write("many/" + std::to_string(i), TSearchTree::Bytes(9000, 10 + i % 35));
        tree.Write("a/small.txt", TSearchTree::Bytes(5000, 4));
        tree.Write("b/small.txt", TSearchTree::Bytes(5000, 4));
        tree.Write("c/small.txt", TSearchTree::Bytes(5000, 5));
    }

    Groups Search(TDuplicateType mode, bool cached) {
        TSearchRequest request;
        request.Mode = mode;
        request.Locations = {tree.Root().string()};
        if (cached)
            request.HashCacheFile = CacheFile();
        return RunSearch(holder, request);
    }

    TSearchTree tree;
    TSearchHolper holder;
};

TEST_F(HashCacheSearchTest, AHitIsNotReadAgainAndGivesTheSameGroups) {
    for (TDuplicateType mode : {dtMd5, dtMd5Part}) {
        SCOPED_TRACE(mode);
        THashCache::Clear(CacheFile());
        const Groups plain = Search(mode, false);
        const std::uint64_t readPlain = holder.LastStats().BytesRead;
        ASSERT_GT(readPlain, 0u);

        EXPECT_EQ(Search(mode, true), plain);
        EXPECT_GE(holder.LastStats().BytesRead, readPlain);
        EXPECT_EQ(holder.LastStats().CacheHits, 0u);

        // Only a file that shares its sample with stored copies yet differs from them had
        // no whole digest to store: the whole-content mode reads it once more, whole.
        EXPECT_EQ(Search(mode, true), plain);
        EXPECT_EQ(holder.LastStats().BytesRead, mode == dtMd5 ? 300000u : 0u);
        EXPECT_GT(holder.LastStats().CacheHits, 0u);

        EXPECT_EQ(Search(mode, true), plain);
        EXPECT_EQ(holder.LastStats().BytesRead, 0u);
    }
}

TEST_F(HashCacheSearchTest, DigestsStoredByOneModeServeTheOther) {
    // The whole-content mode stores samples it took from its own chunked reads; the
    // partial mode must group by them exactly as by samples it reads itself.
    for (auto [first, second] : {std::pair{dtMd5, dtMd5Part}, std::pair{dtMd5Part, dtMd5}}) {
        SCOPED_TRACE(first);
        THashCache::Clear(CacheFile());
        const Groups plain = Search(second, false);
        Search(first, true);
        EXPECT_EQ(Search(second, true), plain);
        Search(second, true);
        EXPECT_EQ(Search(second, true), plain);
        EXPECT_EQ(holder.LastStats().BytesRead, 0u);
    }
}

TEST_F(HashCacheSearchTest, ContentChangedWithTheModificationTimePutBackIsReadAgain) {
    for (int i = 0; i < 3; ++i)
        Search(dtMd5, true);
    ASSERT_EQ(holder.LastStats().BytesRead, 0u);
    // Same size, same modification time: only the change time tells.
    struct stat before {};
    ASSERT_EQ(stat(tree.Path("c/odd-other.bin").c_str(), &before), 0);
    tree.Write("c/odd-other.bin", TSearchTree::Bytes(20000, 2));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, tree.Path("c/odd-other.bin").c_str(), times, 0), 0);

    const Groups cached = Search(dtMd5, true);
    EXPECT_GT(holder.LastStats().BytesRead, 0u);
    EXPECT_EQ(cached, Search(dtMd5, false));
    EXPECT_NE(std::find(cached.begin(), cached.end(),
                        std::vector<std::string>{tree.Path("a/odd.bin"), tree.Path("b/odd.bin"),
                                                 tree.Path("c/odd-other.bin")}),
              cached.end());
}

TEST_F(HashCacheSearchTest, AFileChangedJustBeforeItIsReadIsNotStored) {
    THashCache::SetSettleMargin(2'000'000'000);
    Search(dtMd5, true);
    Search(dtMd5, true);
    EXPECT_EQ(holder.LastStats().CacheHits, 0u);
    EXPECT_GT(holder.LastStats().BytesRead, 0u);
}

TEST_F(HashCacheSearchTest, AnUnusableCacheOnlyMeansReading) {
    // A folder where the database should be: the search reads every file.
    fs::create_directories(CacheFile());
    EXPECT_EQ(Search(dtMd5, true), Search(dtMd5, false));
    EXPECT_GT(holder.LastStats().BytesRead, 0u);
    EXPECT_TRUE(fs::is_directory(CacheFile()));
}
