// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/HashCache.h"

#include "platform/KnownFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "TRNW": tells our database from any other SQLite file at the same place.
constexpr int kApplicationId = 0x54524E57;
constexpr int kSchemaVersion = 2;
constexpr const char* kTableSql =
    "CREATE TABLE hashes(dev INTEGER NOT NULL, ino INTEGER NOT NULL, size INTEGER NOT NULL, "
    "mtime INTEGER NOT NULL, ctime INTEGER NOT NULL, sample BLOB, whole BLOB, "
    "seen INTEGER NOT NULL, tag INTEGER NOT NULL, picture BLOB, PRIMARY KEY(dev, ino)) "
    "WITHOUT ROWID";
constexpr const char* kMetaSql = "CREATE TABLE meta(k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID";
constexpr std::size_t kBatch = 2048;
constexpr int kBusyMs = 5000;
constexpr std::int64_t kAlwaysCheckBytes = 8 << 20;

std::atomic<std::int64_t> gSettleMarginNs{2'000'000'000};

// The check value of a row: FNV-1a over its key and digests, so that a row damaged in a
// way the database's own checks do not see is a miss, not a wrong digest.
std::int64_t RowTag(const THashKey& key, const THashEntry& entry) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    mix(&key.Device, sizeof key.Device);
    mix(&key.Inode, sizeof key.Inode);
    mix(&key.Size, sizeof key.Size);
    mix(&key.MTimeNs, sizeof key.MTimeNs);
    mix(&key.CTimeNs, sizeof key.CTimeNs);
    for (const TMd5Digest* d : {&entry.Sample, &entry.Whole, &entry.Picture}) {
        const unsigned char valid = d->Empty() ? 0 : 1;
        mix(&valid, 1);
        if (valid)
            mix(d->Bytes().data(), d->Bytes().size());
    }
    return static_cast<std::int64_t>(h);
}

// sqlite3 keeps integers signed; device and inode numbers keep their bits.
std::int64_t AsColumn(std::uint64_t v) {
    return static_cast<std::int64_t>(v);
}

class TStatement {
public:
    TStatement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr) != SQLITE_OK)
            FStmt = nullptr;
    }
    ~TStatement() { sqlite3_finalize(FStmt); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    sqlite3_stmt* Get() const { return FStmt; }
    explicit operator bool() const { return FStmt != nullptr; }

private:
    sqlite3_stmt* FStmt = nullptr;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The single text or integer answer of a query; nullopt-like false when it fails.
bool QueryText(sqlite3* db, const char* sql, std::string& out) {
    TStatement st(db, sql);
    if (!st || sqlite3_step(st.Get()) != SQLITE_ROW)
        return false;
    const auto* text = sqlite3_column_text(st.Get(), 0);
    out = text ? reinterpret_cast<const char*>(text) : "";
    return true;
}

bool QueryInt(sqlite3* db, const char* sql, std::int64_t& out) {
    TStatement st(db, sql);
    if (!st || sqlite3_step(st.Get()) != SQLITE_ROW)
        return false;
    out = sqlite3_column_int64(st.Get(), 0);
    return true;
}

TMd5Digest DigestColumn(sqlite3_stmt* st, int column, bool& ok) {
    if (sqlite3_column_type(st, column) == SQLITE_NULL)
        return {};
    const void* blob = sqlite3_column_blob(st, column);
    std::array<std::uint8_t, 16> bytes{};
    if (!blob || sqlite3_column_bytes(st, column) != static_cast<int>(bytes.size())) {
        ok = false;
        return {};
    }
    std::memcpy(bytes.data(), blob, bytes.size());
    return TMd5Digest(bytes);
}

void BindDigest(sqlite3_stmt* st, int column, const TMd5Digest& digest) {
    if (digest.Empty())
        sqlite3_bind_null(st, column);
    else
        sqlite3_bind_blob(st, column, digest.Bytes().data(),
                          static_cast<int>(digest.Bytes().size()), SQLITE_TRANSIENT);
}

std::int64_t Today() {
    return static_cast<std::int64_t>(std::time(nullptr) / 86400);
}

enum class TVerdict { Ours, Fresh, Bad };

// What the open database is: ours and whole, new and empty, or anything else.
TVerdict Examine(sqlite3* db) {
    std::int64_t appId = 0, version = 0, tables = 0;
    if (!QueryInt(db, "PRAGMA application_id", appId) ||
        !QueryInt(db, "PRAGMA user_version", version) ||
        !QueryInt(db, "SELECT count(*) FROM sqlite_master", tables))
        return TVerdict::Bad; // not a database at all, or unreadable
    if (appId == 0 && version == 0 && tables == 0)
        return TVerdict::Fresh;
    if (appId != kApplicationId || version != kSchemaVersion)
        return TVerdict::Bad;
    std::string sql, metaSql, check;
    if (!QueryText(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name='hashes'", sql) ||
        sql != kTableSql ||
        !QueryText(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name='meta'",
                   metaSql) ||
        metaSql != kMetaSql)
        return TVerdict::Bad;
    // The structure check reads the whole file: a small one at every start, a large one on
    // the first start of each day. Between checks every row still carries its check value.
    std::int64_t checked = -1, pages = 0, pageSize = 0;
    QueryInt(db, "SELECT v FROM meta WHERE k='checked'", checked);
    const bool small = QueryInt(db, "PRAGMA page_count", pages) &&
                       QueryInt(db, "PRAGMA page_size", pageSize) &&
                       pages * pageSize < kAlwaysCheckBytes;
    if (!small && checked >= Today())
        return TVerdict::Ours;
    if (!QueryText(db, "PRAGMA quick_check", check) || check != "ok")
        return TVerdict::Bad;
    if (!small)
        Exec(db, ("INSERT OR REPLACE INTO meta(k, v) VALUES('checked', " + std::to_string(Today()) +
                  ")")
                     .c_str());
    return TVerdict::Ours;
}

bool Initialise(sqlite3* db) {
    // Another program may be creating the same file: the write lock decides who does.
    if (!Exec(db, "BEGIN IMMEDIATE"))
        return false;
    std::int64_t tables = 0;
    bool ok = QueryInt(db, "SELECT count(*) FROM sqlite_master", tables);
    if (ok && tables == 0) {
        const std::string pragmas = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                    "; PRAGMA user_version=" + std::to_string(kSchemaVersion);
        ok = Exec(db, kTableSql) && Exec(db, kMetaSql) && Exec(db, pragmas.c_str());
    }
    if (!ok) {
        Exec(db, "ROLLBACK");
        return false;
    }
    return Exec(db, "COMMIT");
}

void RemoveSideFiles(const std::string& file) {
    unlink((file + "-wal").c_str());
    unlink((file + "-shm").c_str());
}

} // namespace

THashKey THashKey::Of(const struct stat& st) {
    THashKey key;
    key.Device = st.st_dev;
    key.Inode = st.st_ino;
    key.Size = st.st_size;
    key.MTimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    key.CTimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return key;
}

bool THashCache::Settled(const THashKey& key, std::int64_t nowNs) {
    const std::int64_t limit = nowNs - gSettleMarginNs.load(std::memory_order_relaxed);
    return key.CTimeNs < limit && key.MTimeNs < limit;
}

void THashCache::SetSettleMargin(std::int64_t ns) {
    gSettleMarginNs.store(ns, std::memory_order_relaxed);
}

std::int64_t THashCache::NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Digests tell which files are equal: the database is the user's alone, whatever the umask.
// Made (or tightened) 0600 before SQLite writes a row; its -wal and -shm files take the
// main file's mode.
static bool MakePrivateFile(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    ((st.st_mode & 077) == 0 || ::fchmod(fd, 0600) == 0);
    ::close(fd);
    return ok;
}

sqlite3* THashCache::OpenTrusted(const std::string& file) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!MakePrivateFile(file))
            return nullptr;
        sqlite3* db = nullptr;
        const int flags =
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
        if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return nullptr;
        }
        sqlite3_busy_timeout(db, kBusyMs);
        TVerdict verdict = Examine(db);
        if (verdict == TVerdict::Fresh)
            verdict =
                Initialise(db) && Examine(db) == TVerdict::Ours ? TVerdict::Ours : TVerdict::Bad;
        std::string mode;
        // Not mapped: lookups step through the rows in key order, so each page is read once
        // anyway, and a mapped file would count its pages in the program's memory.
        if (verdict == TVerdict::Ours && QueryText(db, "PRAGMA journal_mode=WAL", mode) &&
            mode == "wal" && Exec(db, "PRAGMA synchronous=NORMAL"))
            return db;
        sqlite3_close(db);
        // Damaged or not ours: keep it for a look, but never read from it again.
        struct stat st {};
        if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return nullptr;
        if (std::rename(file.c_str(), (file + ".bad").c_str()) != 0)
            return nullptr;
        RemoveSideFiles(file);
    }
    return nullptr;
}

std::unique_ptr<THashCache> THashCache::Open(const std::string& file) {
    if (file.empty())
        return nullptr;
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error)
            return nullptr;
    }
    // Digests tell which files are equal: the user's own. A folder made by someone else (or
    // by hand, 0755) is tightened when it is ours.
    struct stat st {};
    if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    sqlite3* db = OpenTrusted(file);
    if (!db)
        return nullptr;
    return std::unique_ptr<THashCache>(new THashCache(db, file));
}

std::string THashCache::DefaultFile() {
    const std::string home = platform::CacheHome();
    return home.empty() ? std::string() : home + "/tarnwick/hashes.sqlite";
}

bool THashCache::Clear(const std::string& file) {
    bool ok = true;
    for (const std::string& name : {file, file + "-wal", file + "-shm"})
        if (unlink(name.c_str()) != 0 && errno != ENOENT)
            ok = false;
    return ok;
}

THashCache::TLookup::TLookup(sqlite3* db) {
    if (sqlite3_prepare_v2(
            db,
            "SELECT size, mtime, ctime, sample, whole, seen, tag, picture FROM hashes "
            "WHERE dev=?1 AND ino=?2",
            -1, &Find, nullptr) != SQLITE_OK)
        Find = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "SELECT size, mtime, ctime, sample, whole, seen, tag, picture, ino FROM hashes "
            "WHERE dev=?1 AND ino>=?2 AND ino<=?3 ORDER BY ino",
            -1, &Range, nullptr) != SQLITE_OK)
        Range = nullptr;
}

void THashCache::TLookup::Close() {
    sqlite3_finalize(Find);
    sqlite3_finalize(Range);
    Find = Range = nullptr;
}

std::unique_ptr<THashCache::TReader> THashCache::TReader::Open(const std::string& file) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyMs);
    return std::unique_ptr<TReader>(new TReader(db));
}

THashCache::TReader::~TReader() {
    Lookup.Close();
    sqlite3_close(Db);
}

THashCache::THashCache(sqlite3* db, std::string file)
    : FDb(db), FFile(std::move(file)), FLookup(db), FToday(Today()) {
    FWriter = std::thread([this] { WriterLoop(); });
}

THashCache::~THashCache() {
    {
        std::lock_guard lock(FQueueLock);
        FClosing = true;
    }
    FQueueChanged.notify_all();
    FWriter.join();
    FLookup.Close();
    Prune();
    sqlite3_close(FDb);
}

bool THashCache::Find(const THashKey& key, THashEntry& entry) {
    std::lock_guard lock(FDbLock);
    return FindOne(FLookup, key, entry);
}

void THashCache::FindAll(const std::vector<THashKey>& keys, std::vector<THashEntry>& entries,
                         std::vector<bool>& found) {
    entries.assign(keys.size(), {});
    std::vector<char> hits(keys.size(), 0);
    // In the database's own order (the columns are signed), so that neighbouring keys are
    // read from one range of rows instead of one lookup each.
    std::vector<std::uint32_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return InDatabaseOrder(keys[a], keys[b]); });
    FindAll(
        order.size(), [&](std::size_t k) { return keys[order[k]]; },
        [&](std::size_t k, const THashEntry& entry) {
            entries[order[k]] = entry;
            hits[order[k]] = 1;
        });
    found.assign(hits.begin(), hits.end());
}

bool THashCache::InDatabaseOrder(const THashKey& a, const THashKey& b) {
    const auto da = AsColumn(a.Device), db = AsColumn(b.Device);
    return da != db ? da < db : AsColumn(a.Inode) < AsColumn(b.Inode);
}

void THashCache::FindAll(std::size_t count, const std::function<THashKey(std::size_t)>& keyOf,
                         const std::function<void(std::size_t, const THashEntry&)>& found) {
    auto findPart = [&](const TLookup& lookup, std::size_t from, std::size_t to) {
        for (std::size_t first = from; first < to;) {
            const std::uint64_t device = keyOf(first).Device;
            std::size_t last = first + 1;
            while (last < to && last - first < kRangeKeys && keyOf(last).Device == device)
                ++last;
            FindRange(lookup, keyOf, first, last, found);
            first = last;
        }
    };

    std::lock_guard lock(FDbLock);
    // A second connection reads half of a large batch on a thread of its own.
    std::unique_ptr<TReader> reader;
    if (count >= kSplitKeys)
        reader = TReader::Open(FFile);
    const std::size_t half = reader ? count / 2 : count;
    std::thread helper;
    if (reader)
        helper = std::thread([&] {
            const bool batch = Exec(reader->Db, "BEGIN");
            findPart(reader->Lookup, half, count);
            if (batch)
                Exec(reader->Db, "COMMIT");
        });
    // One read transaction: a lookup alone would take and drop the database's locks.
    const bool batch = Exec(FDb, "BEGIN");
    findPart(FLookup, 0, half);
    if (batch)
        Exec(FDb, "COMMIT");
    if (helper.joinable())
        helper.join();
}

void THashCache::FindRange(const TLookup& lookup, const std::function<THashKey(std::size_t)>& keyOf,
                           std::size_t first, std::size_t last,
                           const std::function<void(std::size_t, const THashEntry&)>& found) {
    // The rows between the first and the last inode asked for are stepped through in one
    // statement. Rows of files not asked for (other folders of the same disk) cost a step
    // each; past a few per key asked, the remaining keys are looked up one by one.
    std::size_t next = first;
    THashEntry entry;
    if (sqlite3_stmt* st = lookup.Range) {
        sqlite3_reset(st);
        const THashKey low = keyOf(first);
        sqlite3_bind_int64(st, 1, AsColumn(low.Device));
        sqlite3_bind_int64(st, 2, AsColumn(low.Inode));
        sqlite3_bind_int64(st, 3, AsColumn(keyOf(last - 1).Inode));
        std::size_t budget = 8 * (last - first) + 64;
        while (next < last && budget > 0 && sqlite3_step(st) == SQLITE_ROW) {
            --budget;
            const std::int64_t inode = sqlite3_column_int64(st, 8);
            THashKey key;
            while (next < last && AsColumn((key = keyOf(next)).Inode) < inode)
                ++next;
            for (; next < last && AsColumn((key = keyOf(next)).Inode) == inode; ++next)
                if (TakeRow(st, key, entry))
                    found(next, entry);
        }
        const bool exhausted = budget > 0 && next < last;
        sqlite3_reset(st); // ends the read, so that the WAL can be checkpointed
        if (exhausted || next == last)
            return; // every key was passed: those without a row are not stored
    }
    for (; next < last; ++next)
        if (FindOne(lookup, keyOf(next), entry))
            found(next, entry);
}

bool THashCache::FindOne(const TLookup& lookup, const THashKey& key, THashEntry& entry) {
    sqlite3_stmt* st = lookup.Find;
    if (!st)
        return false;
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, AsColumn(key.Device));
    sqlite3_bind_int64(st, 2, AsColumn(key.Inode));
    const bool ok = sqlite3_step(st) == SQLITE_ROW && TakeRow(st, key, entry);
    sqlite3_reset(st); // ends the read, so that the WAL can be checkpointed
    return ok;
}

bool THashCache::TakeRow(sqlite3_stmt* st, const THashKey& key, THashEntry& entry) {
    THashKey stored = key;
    stored.Size = sqlite3_column_int64(st, 0);
    stored.MTimeNs = sqlite3_column_int64(st, 1);
    stored.CTimeNs = sqlite3_column_int64(st, 2);
    bool ok = stored == key;
    THashEntry found;
    found.Sample = DigestColumn(st, 3, ok);
    found.Whole = DigestColumn(st, 4, ok);
    found.Picture = DigestColumn(st, 7, ok);
    const std::int64_t seen = sqlite3_column_int64(st, 5);
    ok = ok && sqlite3_column_int64(st, 6) == RowTag(key, found);
    if (!ok)
        return false;
    entry = found;
    if (seen < FToday) {
        std::lock_guard queue(FQueueLock);
        FSeen.push_back(key);
    }
    return true;
}

void THashCache::Store(const THashKey& key, const THashEntry& entry) {
    if (entry.Sample.Empty() && entry.Whole.Empty() && entry.Picture.Empty())
        return;
    bool wake;
    {
        std::lock_guard lock(FQueueLock);
        FPending.emplace_back(key, entry);
        wake = FPending.size() >= kBatch;
    }
    if (wake)
        FQueueChanged.notify_all();
}

void THashCache::Flush() {
    std::unique_lock lock(FQueueLock);
    FQueueChanged.notify_all();
    FQueueChanged.wait(lock, [&] { return FPending.empty() && FSeen.empty() && !FWriting; });
}

void THashCache::WriterLoop() {
    std::vector<std::pair<THashKey, THashEntry>> batch;
    std::vector<THashKey> seen;
    std::unique_lock lock(FQueueLock);
    for (;;) {
        FQueueChanged.wait(lock, [&] { return FClosing || !FPending.empty() || !FSeen.empty(); });
        if (FPending.empty() && FSeen.empty())
            return; // closing
        batch.swap(FPending);
        seen.swap(FSeen);
        FWriting = true;
        lock.unlock();
        WriteBatch(batch, seen);
        batch.clear();
        seen.clear();
        lock.lock();
        FWriting = false;
        FQueueChanged.notify_all();
    }
}

void THashCache::WriteBatch(std::vector<std::pair<THashKey, THashEntry>>& batch,
                            std::vector<THashKey>& seen) {
    std::lock_guard lock(FDbLock);
    if (!Exec(FDb, "BEGIN IMMEDIATE"))
        return; // still locked by another program after the timeout: a later search
                // reads these files again
    TStatement select(FDb, "SELECT size, mtime, ctime, sample, whole, tag, picture FROM hashes "
                           "WHERE dev=?1 AND ino=?2");
    TStatement insert(FDb,
                      "INSERT OR REPLACE INTO hashes(dev, ino, size, mtime, ctime, sample, "
                      "whole, seen, tag, picture) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    TStatement touch(FDb, "UPDATE hashes SET seen=?3 WHERE dev=?1 AND ino=?2 AND seen<?3");
    bool ok = select && insert && touch;
    for (auto& [key, entry] : batch) {
        if (!ok)
            break;
        // Digests the new entry lacks are kept from a stored entry of the very same key.
        sqlite3_reset(select.Get());
        sqlite3_bind_int64(select.Get(), 1, AsColumn(key.Device));
        sqlite3_bind_int64(select.Get(), 2, AsColumn(key.Inode));
        if (sqlite3_step(select.Get()) == SQLITE_ROW) {
            THashKey stored = key;
            stored.Size = sqlite3_column_int64(select.Get(), 0);
            stored.MTimeNs = sqlite3_column_int64(select.Get(), 1);
            stored.CTimeNs = sqlite3_column_int64(select.Get(), 2);
            bool good = true;
            THashEntry old;
            old.Sample = DigestColumn(select.Get(), 3, good);
            old.Whole = DigestColumn(select.Get(), 4, good);
            old.Picture = DigestColumn(select.Get(), 6, good);
            if (good && stored == key &&
                sqlite3_column_int64(select.Get(), 5) == RowTag(key, old)) {
                if (entry.Sample.Empty())
                    entry.Sample = old.Sample;
                if (entry.Whole.Empty())
                    entry.Whole = old.Whole;
                if (entry.Picture.Empty())
                    entry.Picture = old.Picture;
            }
        }
        sqlite3_reset(select.Get());
        sqlite3_stmt* st = insert.Get();
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, AsColumn(key.Device));
        sqlite3_bind_int64(st, 2, AsColumn(key.Inode));
        sqlite3_bind_int64(st, 3, key.Size);
        sqlite3_bind_int64(st, 4, key.MTimeNs);
        sqlite3_bind_int64(st, 5, key.CTimeNs);
        BindDigest(st, 6, entry.Sample);
        BindDigest(st, 7, entry.Whole);
        sqlite3_bind_int64(st, 8, FToday);
        sqlite3_bind_int64(st, 9, RowTag(key, entry));
        BindDigest(st, 10, entry.Picture);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    for (const THashKey& key : seen) {
        if (!ok)
            break;
        sqlite3_stmt* st = touch.Get();
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, AsColumn(key.Device));
        sqlite3_bind_int64(st, 2, AsColumn(key.Inode));
        sqlite3_bind_int64(st, 3, FToday);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    Exec(FDb, ok ? "COMMIT" : "ROLLBACK");
}

void THashCache::Prune() {
    // Once a day at most: vanished files are never seen again and age out; a cache that
    // grew past its bound loses its least recently seen entries.
    std::lock_guard lock(FDbLock);
    std::int64_t pruned = -1;
    QueryInt(FDb, "SELECT v FROM meta WHERE k='pruned'", pruned);
    if (pruned >= FToday || !Exec(FDb, "BEGIN IMMEDIATE"))
        return;
    const std::string old = "DELETE FROM hashes WHERE seen<" + std::to_string(FToday - kKeepDays);
    bool ok = Exec(FDb, old.c_str());
    std::int64_t count = 0;
    if (ok && QueryInt(FDb, "SELECT count(*) FROM hashes", count) && count > kMaxEntries) {
        const std::string trim = "DELETE FROM hashes WHERE (dev, ino) IN (SELECT dev, ino FROM "
                                 "hashes ORDER BY seen LIMIT " +
                                 std::to_string(count - kMaxEntries) + ")";
        ok = Exec(FDb, trim.c_str());
    }
    const std::string mark =
        "INSERT OR REPLACE INTO meta(k, v) VALUES('pruned', " + std::to_string(FToday) + ")";
    ok = ok && Exec(FDb, mark.c_str());
    Exec(FDb, ok ? "COMMIT" : "ROLLBACK");
}

std::int64_t THashCache::CountEntries() {
    Flush();
    std::lock_guard lock(FDbLock);
    std::int64_t count = -1;
    QueryInt(FDb, "SELECT count(*) FROM hashes", count);
    return count;
}
