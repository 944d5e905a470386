// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// The program's temporary files carry the process ID of their writer, so that a later start
// can tell the leftover of a killed run from a file that a running one still writes.

/// ".trk-restore-<Owner>-": a restored file's temporary beside its target, followed by six
/// random letters or digits.
std::string RestoreTempPrefix(pid_t Owner);
/// The writer of a restore temporary ".trk-restore-<pid>-XXXXXX"; 0 for any other name.
pid_t RestoreTempOwner(std::string_view Name);

/// ".trk-link-<Owner>-": a hard link's temporary name beside the copy it replaces, followed by
/// six random letters or digits. A leftover is only a second name of a kept copy.
std::string LinkTempPrefix(pid_t Owner);

/// ".trk-del-<Owner>-": the name a file takes in its own folder while its deletion is proved
/// safe, followed by six random letters or digits and "-<its name>" where that fits; it goes,
/// or gets its name back, within the same step, so only a run killed in that moment leaves
/// one behind, its content whole and its old name readable.
std::string DeleteTempPrefix(pid_t Owner);
/// The writer of a deletion's temporary ".trk-del-<pid>-XXXXXX-<name>"; 0 for any other name
/// and for one that does not carry its old name, which Original then receives.
pid_t DeleteTempOwner(std::string_view Name, std::string_view& Original);

/// "<Archive>.part.<Owner>": the backup archive before it is complete. The ZIP library writes
/// it through a temporary of its own, "<Archive>.part.<Owner>.XXXXXX".
std::string BackupTempName(const std::string& Archive, pid_t Owner);
/// The writer of "TRK….bak.part.<pid>" or "TRK….bak.part.<pid>.XXXXXX"; 0 for any other name.
pid_t BackupTempOwner(std::string_view Name);

/// "restore-<Owner>.journal": the list, in the configuration folder, of the folders in which a
/// running restore has made temporaries.
std::string RestoreJournalName(pid_t Owner);
/// The writer of a restore journal; 0 for any other name.
pid_t RestoreJournalOwner(std::string_view Name);
/// "delete-<Owner>.journal": the same list for a running deletion, of the folders in which it
/// moves files aside.
std::string DeleteJournalName(pid_t Owner);
/// The writer of a deletion journal; 0 for any other name.
pid_t DeleteJournalOwner(std::string_view Name);
