#include "cli/CliOptions.h"

TDuplicateType TCliOptions::DuplicateType() const {
    switch (Mode) {
    case cmName:
        return dtFileName;
    case cmPartial:
        return dtMd5Part;
    case cmEmpty:
        return dtDataSize;
    case cmHash:
        break;
    }
    return dtMd5;
}

std::int64_t TCliOptions::BeginSize() const {
    switch (Mode) {
    case cmName:
        return MinSize;
    case cmEmpty:
        return 0;
    case cmPartial:
    case cmHash:
        break;
    }
    // Empty files never take part in a digest comparison.
    return MinSize <= 0 ? 1 : MinSize;
}

std::int64_t TCliOptions::EndSize() const {
    return Mode == cmEmpty ? 0 : MaxSize;
}

const char* CliModeName(TCliMode mode) {
    static constexpr const char* names[] = {"name", "partial", "hash", "empty"};
    return names[mode];
}
