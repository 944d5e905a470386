// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

TSearchRequest TCliOptions::Request() const {
    // The modes are listed in the mode list's order, so every one is found there; the backup
    // check is no --mode, and takes the list's place of its engine mode.
    const int index = Mode == cmMissing ? ModeListIndexOf(dtMissing) : int{Mode};
    TSearchRequest request =
        SearchRequestFor({index, MinSize, MaxSize, Locations, IncludeMasks, ExcludeFolders,
                          ExcludeMasks, HashCache, MissingFrom})
            .value_or(TSearchRequest{});
    request.OtherNames = OtherNames;
    request.PictureDecoder = PictureDecoder;
    request.PictureSimilarity = Similarity;
    request.EmptyFolders = EmptyFolders;
    if (Unique)
        request.List = rlUnique;
    else if (!CatalogueFile.empty())
        request.List = rlEveryFile;
    return request;
}

const char* CliModeName(TCliMode mode) {
    static constexpr const char* names[] = {"name",    "partial", "hash",    "empty",
                                            "folders", "missing", "pictures"};
    return mode >= cmName && mode <= cmPictures ? names[mode] : "hash";
}
