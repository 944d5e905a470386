// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <sys/types.h>

/// Removes the temporaries that a backup or a restore killed midway left behind: the backup
/// archives' "TRK….bak.part.<pid>…" in the backup folder, and the restore temporaries
/// ".trk-restore-<pid>-…" in the folders listed by the restore journals of the configuration
/// folder. Only names of those forms whose writer is dead are removed, and only when they are
/// regular files; nothing is followed through a link. A deletion killed midway leaves instead a
/// file moved aside, ".trk-del-<pid>-XXXXXX-<name>", in a folder its journal lists: that one
/// is a user's file, so it gets its name back (never over another file) rather than going.
/// Runs once at start-up, on any thread.
class TStaleTemporaries final {
public:
    TStaleTemporaries(std::string ConfigFolder, std::string BackupFolder);

    /// Cleans both places; the number of files removed or put back.
    std::size_t Run();

    /// The process Pid is gone, or is no longer this program (its ID was given to another).
    /// This process itself always counts as alive.
    static bool OwnerIsDead(pid_t Pid);

private:
    using TOwnerOf = pid_t (*)(std::string_view);
    std::size_t CleanFolder(int FolderFd, TOwnerOf OwnerOf);
    std::size_t CleanJournals();
    std::size_t PutBackMovedAside(int FolderFd);
    bool Dead(pid_t Pid);

    std::string FConfigFolder;
    std::string FBackupFolder;
    std::map<pid_t, bool> FDead;
};
