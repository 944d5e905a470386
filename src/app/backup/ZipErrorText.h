// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

/// libzip's own words for one of its error codes (ZIP_ER_...), as the backup and the restore
/// report them.
std::string ZipErrorText(int code);
