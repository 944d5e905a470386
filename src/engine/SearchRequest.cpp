// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SearchRequest.h"

TSizeRange SizeRangeForMode(TDuplicateType mode, std::int64_t minSize, std::int64_t maxSize) {
    switch (mode) {
    case dtFileName:
        return {minSize, maxSize};
    case dtDataSize:
        return {0, 0};
    case dtFolders:
        return {0, -1};
    case dtMd5:
    case dtMd5Part:
        break;
    }
    return {minSize <= 0 ? 1 : minSize, maxSize};
}
