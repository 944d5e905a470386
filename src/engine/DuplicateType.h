// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

/// The comparison modes. The ordinals are stored and exchanged: keep the order.
enum TDuplicateType : std::uint8_t {
    dtFileName = 0, ///< same name (ASCII case folded) and same size
    dtDataSize = 1, ///< same size; the program uses it for empty files
    dtMd5 = 2,      ///< same MD5 of the whole content
    dtMd5Part = 3,  ///< same size and same MD5 of the content sample
    dtFolders = 4,  ///< folders whose whole content is the same, file for file
    /// files of the locations whose content no file of the backup has (the backup check)
    dtMissing = 5,
    dtPictures = 6, ///< pictures that look alike (perceptual hash), resized or converted
};

inline bool IsDigestMode(TDuplicateType dt) {
    return dt == dtMd5 || dt == dtMd5Part;
}
