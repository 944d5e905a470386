// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UniqueFd.h"

#include <string_view>

/// Opens the folder at relative below the folder open at root (any descriptor, O_PATH
/// included) for listing, following no symbolic link on the way nor at its end; mount
/// points on the way are crossed. relative names folders only ("a/b", no "." or "..", no
/// leading '/'); empty means root itself. A folder on the way that is now a link fails with
/// ELOOP or ENOTDIR. Invalid descriptor and errno on failure.
///
/// Uses openat2 where the kernel has it, else one openat with O_NOFOLLOW per folder;
/// stepwise forces the latter.
TUniqueFd OpenFolderBelow(int root, std::string_view relative, bool stepwise = false);
