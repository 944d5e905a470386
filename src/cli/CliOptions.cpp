// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include "engine/HashCache.h"

namespace {

TDuplicateType DuplicateTypeOf(TCliMode mode) {
    switch (mode) {
    case cmName:
        return dtFileName;
    case cmPartial:
        return dtMd5Part;
    case cmEmpty:
        return dtDataSize;
    case cmPictures:
        return dtPictures;
    case cmHash:
        break;
    }
    return dtMd5;
}

} // namespace

TSearchRequest TCliOptions::Request() const {
    TSearchRequest request;
    request.Mode = DuplicateTypeOf(Mode);
    request.Locations = Locations;
    request.IncludeMasks = IncludeMasks;
    request.ExcludeFolders = ExcludeFolders;
    request.ExcludeMasks = ExcludeMasks;
    const TSizeRange range = SizeRangeForMode(request.Mode, MinSize, MaxSize);
    request.BeginSize = range.Begin;
    request.EndSize = range.End;
    if (HashCache)
        request.HashCacheFile = THashCache::DefaultFile();
    request.PictureDecoder = PictureDecoder;
    request.PictureSimilarity = Similarity;
    return request;
}

const char* CliModeName(TCliMode mode) {
    static constexpr const char* names[] = {"name", "partial", "hash", "empty", "pictures"};
    return names[mode];
}
