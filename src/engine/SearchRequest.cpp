// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SearchRequest.h"

#include "engine/HashCache.h"

// Only dtFileName keeps both limits as given. The digest modes and dtMissing fall through to the
// last return, which lifts a minimum of -1 or 0 to 1: minSize -1 and maxSize 500 give {1, 500}.
TSizeRange SizeRangeForMode(TDuplicateType mode, std::int64_t minSize, std::int64_t maxSize) {
    switch (mode) {
    case dtFileName:
        return {minSize, maxSize};
    case dtDataSize:
        // Both ends are inclusive, so {0, 0} admits only files of size 0.
        return {0, 0};
    case dtFolders:
        // A negative End means no upper limit, so the user's limits are ignored here.
        return {0, -1};
    case dtMd5:
    case dtMd5Part:
    case dtMissing:
        break;
    case dtPictures:
        // Empty files are taken so that an empty picture is reported, not silently missing.
        return {minSize < 0 ? 0 : minSize, maxSize};
    }
    return {minSize <= 0 ? 1 : minSize, maxSize};
}

std::optional<TDuplicateType> ModeOfListIndex(int Index) {
    switch (Index) {
    case 0:
        return dtFileName;
    case 1:
        return dtMd5Part;
    case 2:
        return dtMd5;
    case 3:
        return dtDataSize;
    case 4:
        return dtFolders;
    case 5:
        return dtMissing;
    case 6:
        return dtPictures;
    default:
        return std::nullopt;
    }
}

int ModeListIndexOf(TDuplicateType Mode) {
    // ModeOfListIndex gives nothing from index 7 on, so the loop always ends; an unlisted mode
    // yields -1 after seven probes.
    for (int index = 0;; ++index) {
        const std::optional<TDuplicateType> mode = ModeOfListIndex(index);
        if (!mode)
            return -1;
        if (*mode == Mode)
            return index;
    }
}

// Settings is taken by value so that its lists can be moved into the request instead of copied.
std::optional<TSearchRequest> SearchRequestFor(TSearchSettings Settings) {
    const std::optional<TDuplicateType> mode = ModeOfListIndex(Settings.ModeIndex);
    if (!mode)
        return std::nullopt;
    TSearchRequest request;
    request.Mode = *mode;
    request.Locations = std::move(Settings.Locations);
    request.IncludeMasks = std::move(Settings.IncludeMasks);
    request.ExcludeFolders = std::move(Settings.ExcludeFolders);
    request.ExcludeMasks = std::move(Settings.ExcludeMasks);
    const TSizeRange range = SizeRangeForMode(*mode, Settings.MinSize, Settings.MaxSize);
    request.BeginSize = range.Begin;
    request.EndSize = range.End;
    if (Settings.HashCache)
        request.HashCacheFile = THashCache::DefaultFile();
    // Only a dtMissing request gets the backup folders; in every other mode BackupLocations stays
    // empty.
    if (*mode == dtMissing)
        request.BackupLocations = std::move(Settings.BackupLocations);
    request.OtherNames = Settings.OtherNames;
    request.EmptyFolders = Settings.EmptyFolders;
    return request;
}
