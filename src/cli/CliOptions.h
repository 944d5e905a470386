// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SearchRequest.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// The comparison modes in the order of the main window's mode box; that order, not
/// TDuplicateType's, is what the user picks from.
enum TCliMode : int {
    cmName = 0,
    cmPartial = 1,
    cmHash = 2,
    cmEmpty = 3,
    cmFolders = 4,
    cmMissing = 5, ///< the backup check: --missing-from, never chosen with --mode
    cmPictures = 6,
};

enum TOutputFormat : int {
    ofText,
    ofCsv,
    ofJson,
};

/// --select: which file of each group stays unticked.
enum TSelectRule : int {
    slNone,
    slNewest,  ///< the latest modification time, as Keep-one
    slOldest,  ///< the earliest modification time
    slFirst,   ///< the first in the result's order
    slLast,    ///< the last in the result's order
    slLargest, ///< the largest picture: pixels, then file size, then the latest time
};

/// --delete: what happens to the ticked files.
enum TDeleteWay : int {
    dwNone,
    dwTrash,
    dwPermanent,
    dwLink,  ///< each becomes a hard link to a kept copy of its group
    dwShare, ///< each shares the storage of a kept copy of its group (copy-on-write)
};

/// What one run of the command-line front end is asked to do, already checked.
struct TCliOptions {
    TCliMode Mode = cmHash;
    bool OtherNames = false;            ///< --other-names: folders match under other names too
    bool EmptyFolders = false;          ///< --empty-folders: folders without files form groups
    std::int64_t MinSize = -1;          ///< -1: not set
    std::int64_t MaxSize = -1;          ///< -1: not set
    std::vector<std::string> Locations; ///< absolute, normalised, existing folders
    std::vector<std::string> IncludeMasks;
    std::vector<std::string> ExcludeMasks;
    std::vector<std::string> ExcludeFolders; ///< absolute, normalised
    TOutputFormat Format = ofText;
    bool Summary = false;
    bool HashCache = true;  ///< --cache (the default) or --no-cache
    std::string OutputFile; ///< empty: standard output
    TSelectRule Select = slNone;
    std::vector<std::string> Protect; ///< --protect, absolute, normalised
    TDeleteWay Delete = dwNone;
    std::string BackupFolder; ///< --backup, absolute, normalised; empty: no archive
    bool DryRun = false;
    /// --no-wait: end instead of waiting while another deletion run holds the user's lock.
    bool NoWait = false;
    bool LinkAnyOwner = false; ///< --link-any-owner: a link may change owner, mode, xattrs
    std::string FromJson;      ///< --from-json, absolute; the result to act on instead of a search
    /// --missing-from: the backup folders (absolute, normalised) ...
    std::vector<std::string> MissingFrom;
    /// ... or the one catalogue (absolute) the locations are checked against.
    std::string MissingFromCatalogue;
    std::string CatalogueFile; ///< --catalogue: write a catalogue of the locations here
    bool Unique = false;       ///< --unique: list the files no other file duplicates
    bool ModeGiven = false;    ///< --mode was given
    int Similarity = kDefaultPictureSimilarity; ///< --similarity, for --mode pictures
    /// How pictures are read; set by the program where it has a reader.
    std::shared_ptr<const TPictureDecoder> PictureDecoder;

    /// True when anything beyond listing is asked for: selecting, protecting, acting or a
    /// saved result.
    bool Acting() const {
        return Select != slNone || !Protect.empty() || Delete != dwNone || !FromJson.empty();
    }

    /// The request as the main window builds it from the same settings.
    TSearchRequest Request() const;
};

/// The command-line name of a mode: "name", "partial", "hash", "empty", "folders", "missing"
/// or "pictures".
const char* CliModeName(TCliMode mode);
