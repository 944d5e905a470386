// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateType.h"
#include "engine/FolderGroups.h"

#include <functional>
#include <string>
#include <vector>

/// What a deletion run takes from the configuration and the scan, copied when it starts: the
/// configuration belongs to the window thread, and a run keeps one mode from start to end.
struct TDeleteOptions {
    bool RecycleDelete = true; ///< to the trash; else for good
    bool AutoBackup = true;    ///< an archive before deleting for good
    /// The content checks before each deletion in the digest modes (Config.ini [General]
    /// "VerifyBeforeDelete").
    bool VerifyBeforeDelete = true;
    TDuplicateType Mode = dtFileName; ///< the mode of the scan that found the files
    /// The folder mode: what each folder row holds, as scanned (the search's, which must
    /// outlive the run). A folder row without an entry is refused.
    const TFolderContents* Folders = nullptr;
    std::string BackupFolder; ///< backPath
    /// The configuration folder, where the run notes the folders in which it moves files
    /// aside, so that a start after a crash can give them their names back; empty: no note.
    std::string JournalFolder;
    std::string DecimalSeparator = "."; ///< the user's, for the archive's name
    std::function<double()> Now;        ///< the local date-time; the system clock when empty
    /// Each ticked copy becomes a hard link to its group's kept copy instead of going away;
    /// takes the place of RecycleDelete, and no archive is needed since no content is lost.
    bool HardLink = false;
    /// Each ticked copy keeps its name and shares the storage of its group's kept copy
    /// (copy-on-write, where the file system can): nothing is deleted and no archive is
    /// needed; takes the place of RecycleDelete and HardLink.
    bool ShareStorage = false;
    /// Anything under these folders is refused by the run, whatever the rows say.
    std::vector<std::string> ProtectedFolders;
    /// Every check is made and reported as in a real run, but nothing is archived, deleted,
    /// linked or logged.
    bool DryRun = false;
    /// With HardLink: replace a file by a link to a kept copy also when the two differ in
    /// owner, group, permissions, ACLs or extended attributes (the name then gets the kept
    /// copy's). Otherwise the run asks (dsLinkAttributesDiffer) and refuses at the default
    /// answer.
    bool LinkAnyOwner = false;
    /// Called with the row after its checks passed and right before it is moved aside,
    /// trashed or replaced: lets a test change the file at that moment.
    std::function<void(std::size_t Row)> AfterChecks;
};
