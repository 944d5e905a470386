// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/// The regional-edition flag: the online services switch to their regional variants and the
/// caption bar drops its message and feedback buttons. Read once, while the main window is
/// created; false until then. GUI thread.
bool RegionalEdition();
/// Reads HKEY_CURRENT_USER "SOFTWARE\Orlimen\Tarnwick" "IsJP" (1: regional edition).
void ReadRegionalEdition();
