// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mainwindow/SearchRequest.h"

#include "engine/HashCache.h"

// Maps the mode box's index onto the engine's mode, since the two numberings differ: index 2 gives
// dtMd5, while 5 or -1 gives nothing, which BuildSearchRequest turns into no request at all.
std::optional<TDuplicateType> ModeOfBoxIndex(int CompareMode) {
    switch (CompareMode) {
    case 0:
        return dtFileName;
    case 1:
        return dtMd5Part;
    case 2:
        return dtMd5;
    case 3:
        return dtDataSize;
    case 4:
        return dtMissing;
    default:
        return std::nullopt;
    }
}

std::optional<TSearchRequest> BuildSearchRequest(const TAppConfig& Config) {
    const std::optional<TDuplicateType> mode = ModeOfBoxIndex(Config.CompareMode);
    if (!mode)
        return std::nullopt;
    TSearchRequest request;
    request.Mode = *mode;
    request.Locations = Config.includePath;
    request.IncludeMasks = Config.includeKeywords;
    request.ExcludeFolders = Config.excludePath;
    request.ExcludeMasks = Config.excludeKeywords;
    // The limits go through SizeRangeForMode rather than straight into the request, so the chosen
    // mode decides which range is searched.
    const TSizeRange range = SizeRangeForMode(*mode, Config.MinSize, Config.MaxSize);
    request.BeginSize = range.Begin;
    request.EndSize = range.End;
    // Without the hash-cache setting, HashCacheFile keeps the request's default.
    if (Config.HashCache)
        request.HashCacheFile = THashCache::DefaultFile();
    return request;
}
