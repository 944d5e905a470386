// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TBackupContent;
class THashCache;
class TProgressPoster;

/// The backup check: which files of the sources have no copy of their content in the backup.
///
/// Sizes first: a source file whose size no backup file has is missing, and is never read.
/// Only the rest are hashed, and in the backup only the files of a size some remaining
/// source file has. Against backup folders both sides go through the search's digest phase
/// (TContentHasher, whole content), which reads side by side and drops a file as soon as no
/// other file shares its content so far: a source file left without a digest has no copy.
/// Against a catalogue every remaining source file needs its own digest (TWholeDigests).
/// The hash cache answers for unchanged files in both.
///
/// A source file that cannot be read, or changed since the walk, is reported missing: no
/// copy of it was proved. So is one whose only match in the backup is the file itself
/// (another name of it, a hard link): one file is no backup of itself.
///
/// Posts spEndCountFiles with the files to be hashed, then the digest phase's messages.
class TMissingFromBackup final {
public:
    TMissingFromBackup(const std::atomic<std::int32_t>& stop, TProgressPoster& poster,
                       unsigned threads, THashCache* cache);

    /// The source files with no copy among the backup's files, in the order of sources.
    std::vector<TDuplicateFile*> AgainstFolders(const std::vector<TDuplicateFile*>& sources,
                                                const std::vector<TDuplicateFile*>& backup);
    /// The same against what a catalogue says the backup holds.
    std::vector<TDuplicateFile*> AgainstCatalogue(const std::vector<TDuplicateFile*>& sources,
                                                  const TBackupContent& backup);

    std::uint64_t BytesRead() const { return FBytesRead; }
    std::uint64_t CacheHits() const { return FCacheHits; }
    /// Source files found missing by their size alone.
    std::uint64_t Unread() const { return FUnread; }

private:
    template <typename HasSize>
    std::vector<TDuplicateFile*> SplitBySize(const std::vector<TDuplicateFile*>& sources,
                                             HasSize hasSize, std::vector<TDuplicateFile*>& rest);
    static std::vector<TDuplicateFile*> InSourceOrder(std::vector<TDuplicateFile*> missing);

    const std::atomic<std::int32_t>& FStop;
    TProgressPoster& FPoster;
    unsigned FThreads;
    THashCache* FCache;
    std::uint64_t FBytesRead = 0;
    std::uint64_t FCacheHits = 0;
    std::uint64_t FUnread = 0;
};
