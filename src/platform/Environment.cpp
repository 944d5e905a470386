// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Environment.h"

#include "platform/KnownFolders.h"

#include <cstdlib>

namespace platform {

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset, so the result is /tmp.
    return tmp && *tmp ? std::string(tmp) : std::string("/tmp");
}

std::string EnvironmentValue(const std::string& name) {
    // A set, non-empty variable beats every mapping below. For example, TEMP=/x gives /x, not
    // TempFolder().
    if (const char* value = std::getenv(name.c_str()); value && *value)
        return value;
    if (name == "SystemRoot" || name == "windir")
        return "/usr";
    if (name == "ProgramFiles")
        return "/opt";
    if (name == "ProgramData" || name == "ALLUSERSPROFILE")
        return "/var/lib";
    if (name == "LOCALAPPDATA")
        return DataHome();
    if (name == "USERPROFILE")
        return HomeFolder();
    if (name == "TEMP" || name == "TMP")
        return TempFolder();
    // Any other name that is unset or empty gives empty text.
    return {};
}

} // namespace platform
