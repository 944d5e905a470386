// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace platform {

/// The Linux folder that stands for a Windows special folder (CSIDL number), or empty text
/// for slots without a file-system path here. Uses the XDG base and user directories.
std::string SpecialFolderPath(int csidl);

/// $HOME, or the password database's home folder when HOME is unset.
std::string HomeFolder();
/// $XDG_CONFIG_HOME or ~/.config, and so on; never empty when a home folder exists.
std::string ConfigHome();
std::string DataHome();
std::string CacheHome();
/// An XDG user directory ("DESKTOP", "DOCUMENTS", "MUSIC", ...) from user-dirs.dirs, with
/// the usual fallback of ~/Desktop, ~/Documents, ... when it names none.
std::string UserDir(const std::string& kind);

} // namespace platform
