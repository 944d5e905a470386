// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SearchRequest.h"

TSizeRange SizeRangeForMode(TDuplicateType mode, std::int64_t minSize, std::int64_t maxSize) {
    switch (mode) {
    case dtFileName:
        return {minSize, maxSize};
    case dtDataSize:
        return {0, 0};
    case dtMd5:
    case dtMd5Part:
        break;
    case dtPictures:
        // Empty files are taken so that an empty picture is reported, not silently missing.
        return {minSize < 0 ? 0 : minSize, maxSize};
    }
    return {minSize <= 0 ? 1 : minSize, maxSize};
}
