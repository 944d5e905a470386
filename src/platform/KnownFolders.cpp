// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/KnownFolders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// A variable that is set but empty counts as unset.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// Parses one line of user-dirs.dirs: XDG_<KIND>_DIR="$HOME/Folder" or an absolute path.
bool ParseUserDirLine(const std::string& line, const std::string& key, std::string& out) {
    // The line must start with the key and leave at least three characters, so an empty "" value
    // is rejected.
    if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() + 2)
        return false;
    std::string value = line.substr(key.size());
    if (value[0] != '"' || value.back() != '"')
        return false;
    value = value.substr(1, value.size() - 2);
    // "$HOME" is replaced by HomeFolder(): "$HOME/Musik" becomes HomeFolder() + "/Musik". Without
    // it, the value must be an absolute path.
    if (value.compare(0, 5, "$HOME") == 0)
        value = HomeFolder() + value.substr(5);
    else if (value.empty() || value[0] != '/')
        return false;
    std::string unescaped;
    // A backslash is dropped and the next character kept as it is: \" gives ". A lone backslash at
    // the end stays.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        unescaped += value[i];
    }
    // Trailing slashes are removed, but "/" itself is kept.
    while (unescaped.size() > 1 && unescaped.back() == '/')
        unescaped.pop_back();
    out = unescaped;
    return true;
}

std::string DefaultUserDir(const std::string& kind) {
    static const struct {
        const char* kind;
        const char* folder;
    } defaults[] = {{"DESKTOP", "Desktop"},     {"DOCUMENTS", "Documents"},
                    {"DOWNLOAD", "Downloads"},  {"MUSIC", "Music"},
                    {"PICTURES", "Pictures"},   {"VIDEOS", "Videos"},
                    {"TEMPLATES", "Templates"}, {"PUBLICSHARE", "Public"}};
    // Unknown kinds fall back to the home folder itself.
    for (const auto& d : defaults)
        if (kind == d.kind)
            return HomeFolder() + "/" + d.folder;
    return HomeFolder();
}

} // namespace

std::string HomeFolder() {
    // HOME comes first. If it is empty, the password database is asked. If neither helps, the
    // result is empty, and the XDG fallbacks then start at the root, such as "/.config".
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

std::string ConfigHome() {
    return EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config");
}
std::string DataHome() {
    return EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share");
}
std::string CacheHome() {
    return EnvOr("XDG_CACHE_HOME", HomeFolder() + "/.cache");
}

// The first matching line wins. A missing or unreadable file yields no lines, so the default is
// used.
std::string UserDir(const std::string& kind) {
    std::ifstream file(ConfigHome() + "/user-dirs.dirs");
    // For example, kind "MUSIC" gives the key XDG_MUSIC_DIR=.
    const std::string key = "XDG_" + kind + "_DIR=";
    std::string line, found;
    while (std::getline(file, line))
        if (ParseUserDirLine(line, key, found))
            return found;
    return DefaultUserDir(kind);
}

std::string SpecialFolderPath(int csidl) {
    switch (csidl) {
    case 0:  // DESKTOP
    case 16: // DESKTOPDIRECTORY
        return UserDir("DESKTOP");
    case 5:  // PERSONAL
    case 12: // MYDOCUMENTS
        return UserDir("DOCUMENTS");
    case 13:
        return UserDir("MUSIC");
    case 14:
        return UserDir("VIDEOS");
    case 39:
        return UserDir("PICTURES");
    case 21:
        return UserDir("TEMPLATES");
    case 40:
        return HomeFolder();
    case 26:
        return ConfigHome();
    case 28:
        return DataHome();
    case 32:
        return CacheHome();
    case 20:
        return DataHome() + "/fonts";
    case 7:
        return ConfigHome() + "/autostart";
    case 35:
        return "/var/lib";
    case 36:
        return "/usr";
    case 37:
        return "/usr/lib";
    case 38:
        return "/opt";
    // A number not listed gives empty text.
    default:
        return {};
    }
}

} // namespace platform
