// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

TSearchRequest TCliOptions::Request() const {
    // The modes are listed in the mode list's order, so every one is found there.
    return SearchRequestFor({Mode, MinSize, MaxSize, Locations, IncludeMasks, ExcludeFolders,
                             ExcludeMasks, HashCache})
        .value_or(TSearchRequest{});
}

const char* CliModeName(TCliMode mode) {
    static constexpr const char* names[] = {"name", "partial", "hash", "empty"};
    return names[mode];
}
