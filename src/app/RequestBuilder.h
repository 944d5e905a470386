// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/deletion/DeleteOptions.h"
#include "app/results/ItemRow.h"
#include "config/AppConfig.h"
#include "engine/DuplicateFile.h"
#include "engine/SearchRequest.h"

#include <optional>
#include <string>
#include <vector>

// Where the settings become what a search and a deletion run are asked to do. The window and
// tarnwick-cli both build their requests here, so a setting or a way of acting is added once
// and no front end can forget a part of it.

/// What becomes of the ticked files.
enum TTickedAction : int {
    taDelete,   ///< to the trash or for good, as TDeletionChoice says
    taHardLink, ///< each becomes a hard link to its group's kept copy
    taShare,    ///< each shares its storage with its group's kept copy (copy-on-write)
};

/// A front end's choices for one deletion run, beside the settings every run takes.
struct TDeletionChoice {
    TTickedAction Action = taDelete;
    TDuplicateType Mode = dtMd5; ///< of the scan that found the rows
    bool Trash = true;           ///< else for good
    bool Backup = true;          ///< an archive into BackupFolder before deleting for good
    std::string BackupFolder;
    /// The settings' protected folders and those the front end adds (an opened result's,
    /// --protect).
    std::vector<std::string> ProtectedFolders;
    bool DryRun = false;
    bool LinkAnyOwner = false;
};

/// The search the settings describe; nothing for a mode outside the mode list.
std::optional<TSearchRequest> SearchRequestOf(const TAppConfig& Config);

/// The window's choice: the way of deleting and the archive as the settings hold them.
TDeletionChoice DeletionChoiceOf(const TAppConfig& Config, TTickedAction Action,
                                 TDuplicateType Mode, std::vector<std::string> ProtectedFolders);

/// The run's options: Choice, and from the settings the content checks and the folder of the
/// run's journal, and the user's decimal separator for the archive's name (the backup manager
/// lists only names written with it).
TDeleteOptions DeleteOptionsOf(const TAppConfig& Config, TDeletionChoice Choice);

/// One row per file of Result, in its order, the group numbered by its place; nothing ticked.
std::vector<TItemRow> ItemRowsOf(const TDuplicateResult& Result);
