// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UniqueFd.h"

#include <set>
#include <string>
#include <vector>

/// The folders in which a running restore makes temporaries, listed in the configuration
/// folder as "restore-<pid>.journal" (each a full path followed by a NUL byte); a deletion run
/// keeps one of the same kind, "delete-<pid>.journal", for the files it moves aside. A folder is
/// added before the first temporary is created in it, and the journal goes when the restore
/// ends; a journal whose writer died tells the next start where leftovers may lie.
class TRestoreJournal final {
public:
    /// The journal of this process in ConfigFolder; nothing is written before the first Add.
    /// An empty ConfigFolder keeps no journal.
    explicit TRestoreJournal(std::string ConfigFolder);
    /// The journal FileName (a name, no folder) in ConfigFolder.
    TRestoreJournal(std::string ConfigFolder, const std::string& FileName);
    /// Removes the journal: every temporary of the restore is gone by then.
    ~TRestoreJournal();
    TRestoreJournal(const TRestoreJournal&) = delete;
    TRestoreJournal& operator=(const TRestoreJournal&) = delete;

    /// Notes Folder (once per folder); false when the journal could not be written.
    bool Add(const std::string& Folder);
    /// The journal's full path; empty without a configuration folder.
    const std::string& FileName() const { return FFileName; }

    /// The folders of the journal Name in the folder open as FolderFd; empty when unreadable.
    static std::vector<std::string> Load(int FolderFd, const std::string& Name);

private:
    std::string FFileName;
    TUniqueFd FFd;
    std::set<std::string> FFolders;
};
