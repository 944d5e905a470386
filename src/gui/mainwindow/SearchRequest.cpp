#include "gui/mainwindow/SearchRequest.h"

namespace {

std::int64_t AtLeastOneByte(std::int64_t MinSize) {
    return MinSize <= 0 ? 1 : MinSize;
}

} // namespace

std::optional<TSearchRequest> BuildSearchRequest(const TAppConfig& Config) {
    switch (Config.CompareMode) {
    case 0:
        return TSearchRequest{dtFileName, Config.MinSize, Config.MaxSize};
    case 1:
        return TSearchRequest{dtMd5Part, AtLeastOneByte(Config.MinSize), Config.MaxSize};
    case 2:
        return TSearchRequest{dtMd5, AtLeastOneByte(Config.MinSize), Config.MaxSize};
    case 3:
        return TSearchRequest{dtDataSize, 0, 0};
    default:
        return std::nullopt;
    }
}
