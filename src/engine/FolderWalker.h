// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"
#include "engine/WildcardMask.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFileStore;
class TProgressPoster;

/// A folder the walk entered, for comparing whole folders.
struct TWalkedFolder {
    const TFolderEntry* Entry = nullptr; ///< the folder's place; lives in the search's store
    std::string Path() const { return Entry->Path(); } ///< ends with '/'
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int32_t Parent = -1; ///< index in the list; -1 for a location
    /// Every entry became a record or a walked folder on the same device: nothing in it was
    /// left out by a filter, a link, a failure, a mount or a stop.
    bool Complete = false;
};

/// What the walk saw of folders: every folder in the walk's order (a parent before its
/// children), and the folder index of each record by its Order.
struct TWalkedFolders {
    std::vector<TWalkedFolder> Folders;
    std::vector<std::uint32_t> FolderOf;
};

/// What the walk collects and where it never goes.
struct TWalkOptions {
    std::vector<std::string> Locations;      ///< locations; links and nesting resolved here
    std::vector<std::string> ExcludeFolders; ///< with or without one trailing '/'
    std::vector<TWildcardMask> IncludeMasks;
    std::vector<TWildcardMask> ExcludeMasks;
    std::int64_t BeginSize = 0;
    std::int64_t EndSize = -1; ///< negative: no upper limit
    unsigned Threads = 1;
    /// Keep each record's times in nanoseconds (TDuplicateFile::KeepStamp) for the hash cache.
    bool KeepStamps = false;
    /// Called with a folder's path (no trailing '/' except for "/") just before the walk
    /// opens it, on the walking thread: lets tests change the tree at that very moment.
    std::function<void(const std::string&)> BeforeOpen;
    /// Filled with the folders walked, when set.
    TWalkedFolders* Folders = nullptr;
};

/// The collection phase: walks every location depth first and turns every regular file
/// that passes the size range and the name masks into a record.
///
/// Each location is resolved to its real path once, at the start, so a location may be a
/// link to the folder meant; below it no symbolic link is ever followed, not even when a
/// folder is swapped for one during the walk: every folder is opened below its location's
/// descriptor without following links, so records hold link-free paths. Excluded folders
/// given through a location's own spelling still match. Mount points are crossed; a folder
/// reached twice (bind mounts, a location inside another once resolved) is walked once.
/// Every record holds the device and inode it had when collected; names of one file
/// (hard links, bind-mounted files) are all collected.
///
/// Folders are listed by several threads at once, yet the result is the order a single
/// depth-first walk would give: each thread keeps its records in the order it listed them,
/// each folder where its records lie and which folders it found between them, and the
/// records are put in order at the end.
class TFolderWalker final {
public:
    TFolderWalker(const TWalkOptions& options, const std::atomic<std::int32_t>& stop,
                  TProgressPoster& poster);
    ~TFolderWalker();

    /// Appends the collected records to files in the order of collection; their memory
    /// goes to store. Posts spCountFiles once for every folder it enters.
    void Run(std::vector<TDuplicateFile*>& files, TFileStore& store);

    /// True when the walk must not enter path (no trailing '/' except for "/").
    bool IsExcluded(const std::string& path) const;
    /// Passes the size range and the name masks.
    bool IsFiltered(std::string_view name, std::int64_t size) const;

private:
    struct TLocation;
    struct TDirNode;
    struct TRecordList;
    struct TThreadState;
    class TTaskQueue;
    class TClaimSet;

    void WalkThread(TThreadState& state);
    void ScanFolder(TDirNode& node, TThreadState& state);
    void ListFolder(int fd, std::uint64_t dev, TDirNode& node, TThreadState& state);
    void AddFolder(const char* name, std::uint64_t dev, TDirNode& parent, TThreadState& state);
    bool AddFile(int dirFd, const char* name, unsigned char type, std::uint64_t dev, TDirNode& node,
                 TThreadState& state);
    void Stitch(std::vector<TDirNode*>& roots, std::vector<TDuplicateFile*>& files);
    std::vector<std::string> Spellings(const std::string& path) const;

    const TWalkOptions& FOptions;
    std::vector<std::pair<std::string, std::string>> FResolved; // given, real; no trailing '/'
    std::vector<TLocation> FLocations;
    std::vector<std::string> FExcludeFolders;
    const std::atomic<std::int32_t>& FStop;
    TProgressPoster& FPoster;
    std::atomic<std::int64_t> FCollected{0};
    std::unique_ptr<TTaskQueue> FQueue;
    std::unique_ptr<TClaimSet> FClaims;
    std::vector<std::unique_ptr<TThreadState>> FStates;
};
