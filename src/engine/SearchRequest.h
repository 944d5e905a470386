// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateType.h"
#include "engine/PictureDecoder.h"
#include "engine/PictureHash.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TBackupContent;

/// What a search delivers besides the usual groups of duplicates: one list of files.
enum TResultList : std::uint8_t {
    rlGroups,    ///< groups of duplicates (dtMissing: one list of the missing files)
    rlUnique,    ///< one list: every file no other file duplicates under the mode
    rlEveryFile, ///< one list: every file collected, with its whole digest where it was read
};

/// Everything one search is asked to do. Named fields, so that two lists of the same type
/// cannot change places unnoticed.
struct TSearchRequest {
    TDuplicateType Mode = dtMd5;
    std::vector<std::string> Locations;      ///< folders to search
    std::vector<std::string> IncludeMasks;   ///< wildcard masks; empty: every name
    std::vector<std::string> ExcludeFolders; ///< folders not to enter, with or without '/'
    std::vector<std::string> ExcludeMasks;   ///< wildcard masks of names to leave out
    std::int64_t BeginSize = 1;              ///< smallest size in bytes, inclusive
    std::int64_t EndSize = -1;               ///< largest size, inclusive; negative: no limit
    /// The hash cache's database; empty: every candidate is read.
    std::string HashCacheFile;
    TResultList List = rlGroups;
    /// dtMissing: the folders that hold the backup, walked as the locations are but without
    /// the name masks (a copy may have any name) ...
    std::vector<std::string> BackupLocations;
    /// ... or, instead of them, what a catalogue says the backup holds ...
    std::shared_ptr<const TBackupContent> BackupCatalogue;
    /// ... or what reads a catalogue for it, called before anything is walked, on the search's
    /// thread; null content (with the reason in error) ends the search with the reason.
    std::function<std::shared_ptr<const TBackupContent>(std::string& error)> BackupCatalogueReader;
    /// The folder mode: the same contents under other names count as the same folder.
    bool OtherNames = false;
    /// The folder mode: folders without any file form groups of their own.
    bool EmptyFolders = false;
    /// dtPictures: how pictures are read (none: no file is a picture), and how similar,
    /// 50 to 100 percent, the members of a group must be to its reference.
    std::shared_ptr<const TPictureDecoder> PictureDecoder;
    int PictureSimilarity = kDefaultPictureSimilarity;
};

/// What a search read, for the curious and the bench.
struct TSearchStats {
    std::uint64_t BytesRead = 0;       ///< file content read for digests
    std::uint64_t CacheHits = 0;       ///< candidates whose digest came from the hash cache
    std::uint64_t UnreadMissing = 0;   ///< dtMissing: found missing by their size alone
    std::uint64_t PicturesDecoded = 0; ///< dtPictures: pictures decoded, not cached
    std::vector<TSkippedPicture> SkippedPictures; ///< dtPictures: files left out, and why
    /// Why the search could not run at all (also the text of its spFinish); empty when it ran.
    std::string Error;
};

struct TSizeRange {
    std::int64_t Begin = 0;
    std::int64_t End = -1; ///< negative: no upper limit
};

/// The size range a search in mode takes from the user's limits (-1: not set): the digest
/// modes never take empty files, and dtDataSize, the empty-files mode, takes nothing else;
/// the folder mode takes every file, since a folder is compared with all it holds.
TSizeRange SizeRangeForMode(TDuplicateType mode, std::int64_t minSize, std::int64_t maxSize);

/// A search as the settings and the command line spell it: the mode by its place in the mode
/// list (name, sample, whole content, empty files, backup check; Config.ini's CompareMode and
/// --mode share that order, which is not TDuplicateType's), size limits of -1 when not set, and
/// whether the hash cache is used.
struct TSearchSettings {
    int ModeIndex = 2;
    std::int64_t MinSize = -1;
    std::int64_t MaxSize = -1;
    std::vector<std::string> Locations;
    std::vector<std::string> IncludeMasks;
    std::vector<std::string> ExcludeFolders;
    std::vector<std::string> ExcludeMasks;
    bool HashCache = true;
    /// The backup check's folders (dtMissing only).
    std::vector<std::string> BackupLocations;
    /// The folder mode's choices (dtFolders only).
    bool OtherNames = false;
    bool EmptyFolders = false;
};

/// The mode at Index of the mode list; nothing outside it.
std::optional<TDuplicateType> ModeOfListIndex(int Index);
/// Where Mode stands in the mode list; -1 when it is not listed.
int ModeListIndexOf(TDuplicateType Mode);

/// The request for Settings: its mode, the size range that mode takes from the limits, the
/// four lists and the hash cache's default database. Nothing for a mode outside the list.
std::optional<TSearchRequest> SearchRequestFor(TSearchSettings Settings);
