// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/RegionalEdition.h"

#include "platform/OrliRegistry.h"

namespace {

// The flag stays false until ReadRegionalEdition runs.
bool GRegionalEdition = false;

} // namespace

bool RegionalEdition() {
    return GRegionalEdition;
}

void ReadRegionalEdition() {
    // Only a value of exactly 1 sets the flag; every other result of the read clears it.
    GRegionalEdition =
        RegReadInt(HKEY_CURRENT_USER, "SOFTWARE\\Orlimen\\Tarnwick", "IsJP", true, -1) == 1;
}
