// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/backup/RestoreReport.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <unordered_set>
#include <vector>

struct zip;
class TRestoreJournal;

/// What to do with an entry whose path now holds a different file.
enum TConflictAnswer {
    caKeepBoth, ///< restore it beside, as "name (restored).ext"
    caReplace,  ///< put the archived copy in its place
    caSkip,     ///< leave the entry in the archive
};

/// Asked on the restoring thread with the entry's path; it may block until the user answers.
using TConflictQuestion = std::function<TConflictAnswer(const std::string& Path)>;

/// Puts the files of one backup archive back at the absolute paths their entries are named
/// by, and nowhere else. An entry whose name is not absolute, holds a ".." folder or that is
/// a link is skipped and reported. When the archive has a deleted-files record, only the
/// files it lists come back: the others were never removed by the deletion.
///
/// Every folder of a target path is created and opened without following a link, and the
/// file is written under a temporary name in the folder so opened, flushed to disk and
/// renamed there, so nothing reaches a place that a link swapped in since the backup points
/// at, and a failure leaves what stood at the path as it was. A different file at the path
/// is never replaced without asking; the question is asked once, and its answer holds for
/// the rest of the archive. Permission bits (never set-id or sticky bits) and the
/// modification time come from the archive. Runs of zero bytes are left as holes, so a sparse
/// file comes back sparse.
class TArchiveRestorer final {
public:
    /// Ask: when empty, a different file is kept and the entry restored beside it. Journal:
    /// notes each folder before a temporary is made there; none when null.
    explicit TArchiveRestorer(std::string Archive, const std::atomic<bool>* Stop = nullptr,
                              TConflictQuestion Ask = {}, TRestoreJournal* Journal = nullptr);
    ~TArchiveRestorer();
    TArchiveRestorer(const TArchiveRestorer&) = delete;
    TArchiveRestorer& operator=(const TArchiveRestorer&) = delete;

    /// Restores every entry the archive should give back; stops at the first failure.
    TRestoreReport Run();

    /// The reason to skip an entry of that name, or none. IsLink: the entry says it is one.
    static std::optional<TSkipReason> CheckEntryName(const std::string& Name, bool IsLink);
    /// The name under which a copy is kept beside a different file: "photo (restored).jpg",
    /// from Number 2 on "photo (restored 2).jpg". The extension is what follows the last
    /// '.', unless the name begins with its only '.'.
    static std::string RestoredName(const std::string& Name, int Number);

private:
    struct TEntry;
    enum TPlan { plNew, plSame, plReplace, plBeside, plSkip, plFailed };

    bool RestoreEntries(TRestoreReport& Report);
    /// The folder entries ("/path/") that held no file, made after the files; false with
    /// Report.Error set when one cannot be made.
    bool MakeEmptyFolders(const std::vector<std::string>& Folders, TRestoreReport& Report);
    bool RestoreEntry(const TEntry& Entry, TRestoreReport& Report);
    TPlan PlanFor(int Folder, const TEntry& Entry, struct stat& Found, std::string& Error);
    bool SameContent(int Folder, const TEntry& Entry, const struct stat& Found);
    TPlan Place(int Folder, const std::string& Temp, const TEntry& Entry, TPlan Plan,
                struct stat Found, std::string& Error);
    bool CopyContent(const TEntry& Entry, int Fd, std::string& Error);
    bool SyncFolders(std::string& Error) const;
    TConflictAnswer Answer(const std::string& Path);
    bool Stopped() const { return FStop && FStop->load(); }

    std::string FArchive;
    const std::atomic<bool>* FStop;
    TConflictQuestion FAsk;
    TRestoreJournal* FJournal;
    zip* FZip = nullptr;
    std::optional<std::unordered_set<std::string>> FDeleted;
    std::optional<TConflictAnswer> FAnswer;
    std::set<std::string> FFolders; ///< folders that received a file, synced at the end
};
