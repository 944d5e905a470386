// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliOptions.h"
#include "engine/DuplicateFile.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

/// What a writer reports on: the engine's groups and the facts of the run.
struct TResultReport {
    const TDuplicateResult& Groups;
    TCliMode Mode = cmHash;
    std::int64_t FilesCollected = 0;
    double ElapsedSeconds = 0;
    bool Stopped = false; ///< the user stopped the search: the groups may be incomplete
    /// Per file, the groups' files one after another: ticked by a selection. None: no
    /// selection was made.
    const std::vector<bool>* Checked = nullptr;
    std::vector<std::string> Protected{}; ///< the protected folders, when any were given
    /// rlUnique: the one group is the list of files without a duplicate.
    TResultList List = rlGroups;
};

/// One output format. Writers keep the engine's order of groups and of files in a group,
/// and write the paths' bytes as the file system gave them unless the format forbids it.
class TResultWriter {
public:
    virtual ~TResultWriter() = default;
    virtual void Write(std::ostream& out, const TResultReport& report) = 0;

    /// The writer for the options' format, or the summary writer when asked for.
    static std::unique_ptr<TResultWriter> Create(const TCliOptions& options);

protected:
    /// The digest text in the MD5 modes; empty in the others.
    static std::string Md5Text(const TDuplicateFile& file, TCliMode mode);
    /// In the pictures mode: how alike file is to its group's reference, in percent.
    static int Similarity(const TDuplicateFile& reference, const TDuplicateFile& file);
};
