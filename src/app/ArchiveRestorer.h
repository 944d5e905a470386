#pragma once

#include "app/RestoreReport.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

struct zip;

/// Puts the files of one backup archive back at the absolute paths their entries are named
/// by, and nowhere else. An entry whose name is not absolute, holds a ".." folder or that is
/// a link is skipped and reported. Missing folders are created. Each file is written beside
/// its target under a temporary name, flushed to disk and then renamed over the target, so
/// an existing file is replaced only by a complete copy and a failure leaves it as it was.
/// Runs of zero bytes are left as holes, so a sparse file comes back sparse.
class TArchiveRestorer final {
public:
    explicit TArchiveRestorer(std::string Archive, const std::atomic<bool>* Stop = nullptr);

    /// Restores every entry; stops at the first failure.
    TRestoreReport Run();

    /// The reason to skip an entry of that name, or none. IsLink: the entry says it is one.
    static std::optional<TSkipReason> CheckEntryName(const std::string& Name, bool IsLink);

private:
    bool RestoreEntries(zip* Archive, TRestoreReport& Report);
    bool RestoreEntry(zip* Archive, std::uint64_t Index, const std::string& Target,
                      std::string& Error);
    bool CopyContent(zip* Archive, std::uint64_t Index, int Fd, std::string& Error);
    bool SyncFolders(std::string& Error) const;
    bool Stopped() const { return FStop && FStop->load(); }

    std::string FArchive;
    const std::atomic<bool>* FStop;
    std::set<std::string> FFolders; ///< folders that received a file, synced at the end
};
