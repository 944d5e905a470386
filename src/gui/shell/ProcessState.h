// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

/// Values computed once at start-up, before the first window, and read-only afterwards.
/// Folder paths end with exactly one '/'; a folder that cannot be found is empty.
struct TProcessState {
    bool Wow64 = false;               ///< never a 32-bit process on a 64-bit Windows here
    std::string ProgramFilesFolder;   ///< /opt/
    std::string ProgramFiles64Folder; ///< empty: only set under WOW64
    std::string AppDataFolder;        ///< $XDG_CONFIG_HOME/
    std::string WindowsFolder;        ///< /usr/
};

/// Computes the start-up state (the WOW64 flag first, the folders need it) and creates the
/// shared environment path table. Call once, first thing in main.
void InitProcessState();
const TProcessState& ProcessState();

/// Path with one trailing '/' appended when it has none; empty stays empty.
std::string WithTrailingDelimiter(std::string Path);
