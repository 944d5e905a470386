#pragma once

#include <string>

/// The outcome of removing one file; Error is the errno of a failure.
struct TRemoveResult {
    bool Ok = false;
    int Error = 0;
};

/// Deletes the file for good. A path where nothing exists any more counts as deleted.
/// Write permission on the file itself is not needed on Linux, so a read-only file goes
/// like any other.
TRemoveResult DeleteFileDirect(const std::string& Path);

/// Moves the file to the trash of its file system (see platform::MoveToTrash); a path where
/// nothing exists fails.
TRemoveResult DeleteToRecycleBin(const std::string& Path);
