// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Md5Digest.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct stat;

/// What identifies one state of a file: any difference means its content may differ.
struct THashKey {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t MTimeNs = 0;
    std::int64_t CTimeNs = 0;

    static THashKey Of(const struct stat& st);
    friend bool operator==(const THashKey&, const THashKey&) = default;
};

/// Digests known for one state of a file; an empty digest is one not known.
struct THashEntry {
    TMd5Digest Sample; ///< of the first and last KiB, or of the whole content below 8 KiB
    TMd5Digest Whole;  ///< of the whole content
    /// The similar-pictures mode's TPictureInfo, packed
    TMd5Digest Picture{};
};

/// Digests of files read by earlier searches, kept in an SQLite database so that a file
/// whose device, inode, size, modification and change times are all unchanged is not read
/// again. It only ever saves reading: an entry is found by the full key or not at all, and
/// nothing that acts on a file takes its digest from here.
///
/// The database is trusted only when it is ours and whole: the application id, the schema
/// version and the table's layout must match and a quick check must pass, and each row
/// carries a check value over its key and digests. A file that fails any of this is moved
/// aside (one ".bad" copy is kept) and a new one started. WAL and a busy timeout let two
/// programs share the file; a write that still finds it locked is dropped, as nothing
/// depends on the cache holding an entry.
///
/// New entries are queued by the hashing threads and written in batches by a writer
/// thread of the cache's own. Entries not seen for kKeepDays are pruned when the cache
/// closes, as are the oldest ones beyond kMaxEntries.
class THashCache final {
public:
    static constexpr std::int64_t kKeepDays = 60;
    static constexpr std::int64_t kMaxEntries = 4'000'000;

    /// $XDG_CACHE_HOME/tarnwick/hashes.sqlite; empty without a home folder.
    static std::string DefaultFile();
    /// Opens (creating the file and its folder when missing) or gives null when the cache
    /// cannot be used, e.g. an unwritable folder; a search then simply reads every file.
    static std::unique_ptr<THashCache> Open(const std::string& file);
    /// Removes the database and its side files. False when one exists and cannot go.
    static bool Clear(const std::string& file);

    ~THashCache();
    THashCache(const THashCache&) = delete;
    THashCache& operator=(const THashCache&) = delete;

    /// The digests stored for key; false on any difference in the key or a bad row.
    /// Thread-safe; a found entry is marked as seen by this search.
    bool Find(const THashKey& key, THashEntry& entry);
    /// Find for many keys at once: in the database's order, stepping through ranges of rows
    /// rather than looking each key up, and for a large batch on two connections at once.
    /// found[i] tells whether entries[i] holds keys[i]'s digests.
    void FindAll(const std::vector<THashKey>& keys, std::vector<THashEntry>& entries,
                 std::vector<bool>& found);
    /// The same for count keys made on demand by keyOf, which must give them in the order
    /// InDatabaseOrder sorts them; found is called for each key found, with its index. Both
    /// are called from two threads, for disjoint indexes. A large batch so needs no list of
    /// keys or answers of its own.
    void FindAll(std::size_t count, const std::function<THashKey(std::size_t)>& keyOf,
                 const std::function<void(std::size_t, const THashEntry&)>& found);
    static bool InDatabaseOrder(const THashKey& a, const THashKey& b);
    /// Queues the digests for writing; an empty digest keeps what is stored for the same
    /// key. Thread-safe and cheap: the writing happens on the cache's own thread.
    void Store(const THashKey& key, const THashEntry& entry);
    /// Blocks until every queued entry is written (or dropped).
    void Flush();

    /// Whether digests read at nowNs (CLOCK_REALTIME) from a file with this key may be
    /// stored. A file changed within the same tick of the file system's clock as the read
    /// would keep its times while its content differs, so only files whose change time lies
    /// safely before the read are kept. The margin is a process-wide setting for tests,
    /// which write their files just before they scan them.
    static bool Settled(const THashKey& key, std::int64_t nowNs);
    static void SetSettleMargin(std::int64_t ns);
    static std::int64_t NowNs();

    /// Entries in the database (written ones), for tests and the bench.
    std::int64_t CountEntries();

private:
    // The prepared lookups of one connection.
    struct TLookup {
        explicit TLookup(sqlite3* db);
        ~TLookup() { Close(); }
        TLookup(const TLookup&) = delete;
        TLookup& operator=(const TLookup&) = delete;
        void Close();
        sqlite3_stmt* Find = nullptr;  // one key
        sqlite3_stmt* Range = nullptr; // the rows of one device between two inodes
    };
    // A second, read-only connection for lookups on another thread.
    struct TReader {
        static std::unique_ptr<TReader> Open(const std::string& file);
        ~TReader();
        sqlite3* Db;
        TLookup Lookup;

    private:
        explicit TReader(sqlite3* db) : Db(db), Lookup(db) {}
    };

    THashCache(sqlite3* db, std::string file);
    static sqlite3* OpenTrusted(const std::string& file);
    void WriterLoop();
    void WriteBatch(std::vector<std::pair<THashKey, THashEntry>>& batch,
                    std::vector<THashKey>& seen);
    void Prune();
    bool FindOne(const TLookup& lookup, const THashKey& key, THashEntry& entry);
    void FindRange(const TLookup& lookup, const std::function<THashKey(std::size_t)>& keyOf,
                   std::size_t first, std::size_t last,
                   const std::function<void(std::size_t, const THashEntry&)>& found);
    bool TakeRow(sqlite3_stmt* st, const THashKey& key, THashEntry& entry);

    static constexpr std::size_t kRangeKeys = 512;  // keys asked for in one range of rows
    static constexpr std::size_t kSplitKeys = 8192; // from here FindAll reads on two threads

    sqlite3* FDb;
    std::string FFile;
    TLookup FLookup;
    std::mutex FDbLock; // one connection, used by Find and the writer in turn
    std::int64_t FToday;

    std::mutex FQueueLock;
    std::condition_variable FQueueChanged;
    std::vector<std::pair<THashKey, THashEntry>> FPending;
    std::vector<THashKey> FSeen;
    bool FWriting = false;
    bool FClosing = false;
    std::thread FWriter;
};
