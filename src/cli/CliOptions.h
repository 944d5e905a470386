// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/SearchRequest.h"

#include <cstdint>
#include <string>
#include <vector>

/// The comparison modes in the order of the main window's mode box; that order, not
/// TDuplicateType's, is what the user picks from.
enum TCliMode : int {
    cmName = 0,
    cmPartial = 1,
    cmHash = 2,
    cmEmpty = 3,
};

enum TOutputFormat : int {
    ofText,
    ofCsv,
    ofJson,
};

/// What one run of the command-line front end is asked to do, already checked.
struct TCliOptions {
    TCliMode Mode = cmHash;
    std::int64_t MinSize = -1;          ///< -1: not set
    std::int64_t MaxSize = -1;          ///< -1: not set
    std::vector<std::string> Locations; ///< absolute, normalised, existing folders
    std::vector<std::string> IncludeMasks;
    std::vector<std::string> ExcludeMasks;
    std::vector<std::string> ExcludeFolders; ///< absolute, normalised
    TOutputFormat Format = ofText;
    bool Summary = false;
    std::string OutputFile; ///< empty: standard output

    /// The request as the main window builds it from its mode box and size limits.
    TSearchRequest Request() const;
};

/// The command-line name of a mode: "name", "partial", "hash" or "empty".
const char* CliModeName(TCliMode mode);
