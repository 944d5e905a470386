// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One backup archive in the backup folder, as the backup manager lists it.
struct TBackupInfo {
    std::string Path;          ///< full path
    std::string Name;          ///< file name
    double DateTime = 0;       ///< from the name: days since 1899-12-30, local
    std::int64_t Size = 0;     ///< bytes
    std::int64_t Entries = -1; ///< files in it; -1 when it cannot be read as an archive
};

/// The date-time of a backup archive's file name "TRK<number>.bak", the number written with
/// DecimalSeparator (the user's); false for any other name. Case counts, and a name that
/// begins with "." is never an archive.
bool ParseBackupName(const std::string& Name, const std::string& DecimalSeparator,
                     double& DateTime);

/// The archives in Folder (with or without a final '/'), oldest first; an empty list when
/// the folder is missing or empty. Folders and names that are no archive's are left out.
std::vector<TBackupInfo> ListBackups(const std::string& Folder,
                                     const std::string& DecimalSeparator);

/// The archives of several folders in one list, oldest first; a folder named twice (or
/// reached by two names) is read once. The backup manager lists the backup folder and the
/// configuration folder, where earlier versions put their archives.
std::vector<TBackupInfo> ListBackups(const std::vector<std::string>& Folders,
                                     const std::string& DecimalSeparator);

/// Removes an archive for good (never to the trash). True when nothing is left at Path.
bool DeleteFileNative(const std::string& Path);
