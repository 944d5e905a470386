// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/shell/ProcessState.h"

#include "engine/EnvironmentStrings.h"
#include "platform/Environment.h"
#include "platform/KnownFolders.h"
#include "platform/SystemHelpers.h"

namespace {

// The shell folder slots of the table of start-up values.
constexpr int kAppData = 26;
constexpr int kWindows = 36;
constexpr int kProgramFiles = 38;

TProcessState GState;

} // namespace

// Only a missing '/' is added: "/opt" becomes "/opt/", "/opt/" stays as it is, and "" stays empty,
// so a folder that was not found remains empty.
std::string WithTrailingDelimiter(std::string Path) {
    if (!Path.empty() && Path.back() != '/')
        Path += '/';
    return Path;
}

void InitProcessState() {
    // The flag is set first because the 64-bit program folder is read only when it is true;
    // otherwise that path stays empty.
    GState.Wow64 = IsWow64();
    GState.ProgramFilesFolder = WithTrailingDelimiter(platform::SpecialFolderPath(kProgramFiles));
    GState.ProgramFiles64Folder =
        GState.Wow64 ? WithTrailingDelimiter(platform::EnvironmentValue("ProgramW6432"))
                     : std::string();
    GState.AppDataFolder = WithTrailingDelimiter(platform::SpecialFolderPath(kAppData));
    GState.WindowsFolder = WithTrailingDelimiter(platform::SpecialFolderPath(kWindows));
    // The environment path table is created last, after every folder has been filled in.
    InitEnvStrings();
}

const TProcessState& ProcessState() {
    return GState;
}
