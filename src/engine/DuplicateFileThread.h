// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"
#include "engine/DuplicateType.h"
#include "engine/FolderGroups.h"
#include "engine/FolderWalker.h"
#include "engine/ProgressPoster.h"
#include "engine/SearchProgress.h"
#include "engine/SearchRequest.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class TFileStore;

/// One search, run on its own thread.
///
/// The phases, each a named step of Execute:
///   CollectFiles   walk the locations (TFolderWalker), then drop every file whose size
///                  no other file has, and every further name (same device and inode) of
///                  a file already collected: only the rest are ever opened;
///   ComputeDigests the MD5 digests in the two digest modes (TContentHasher), with the
///                  hash cache of FRequest.HashCacheFile when one is named;
///   GroupFiles     sort under the mode's key, drop records without a partner, and cut the
///                  sorted list into groups of equal neighbours.
/// In the folder mode the whole folders are grouped instead (TFolderGroups) over every
/// collected record. Two other shapes share the walk: the backup check (dtMissing) walks the
/// locations and the backup folders and hands both to TMissingFromBackup; rlEveryFile gives every
/// collected file its whole digest (TWholeDigests), for a catalogue. Both deliver one list as the
/// result's only group, as rlUnique does with the files left out of every group.
/// The similar-pictures mode keeps files of every size, hashes them as pictures
/// (TPictureHasher) and groups them around their largest picture (GroupPictures).
/// A stop request does not end Execute early: each phase looks at FStop only at its own
/// points and the rest runs quickly on what was gathered, so the receiver always gets
/// spFinish (from PostFinish, which the owner calls once it has taken the statistics) and a
/// consistent, possibly partial, result.
class TDuplicateFileThread final {
public:
    TDuplicateFileThread(TSearchProgressReceiver* hMsg, TFileStore& store,
                         TDuplicateResult& result);

    void Execute();
    /// spFinish, with the reason when the search could not run.
    void PostFinish();
    bool IsStopped() const { return FStop.load(std::memory_order_seq_cst) > 0; }
    void RequestStop() { FStop.fetch_add(1, std::memory_order_seq_cst); }

    /// The locations without nesting, the excluded folders with the fixed ones.
    TSearchRequest FRequest;
    unsigned FThreads = 1;
    /// Filled once Execute has returned.
    TSearchStats FStats;
    /// The folder mode's row contents; must be set for that mode.
    TFolderContents* FFolderContents = nullptr;

private:
    std::vector<TDuplicateFile*> Walk(const std::vector<std::string>& locations, bool masks,
                                      const std::vector<std::string>& notInto = {});
    void PostCounted(const std::vector<TDuplicateFile*>& files);
    void CollectFiles();
    void ComputeDigests();
    void FindMissing();
    void ListEveryFile();
    void ListFound(std::vector<TDuplicateFile*> files);
    void KeepUnique();
    void GroupFiles();
    void GroupFolders();
    void ComputePictureHashes();
    void GroupSimilarPictures();
    void DropSecondNames(bool keepAlone);
    void RemoveUnmarked(bool needDigest);
    void CompactResult();

    TProgressPoster FPoster;
    TFileStore& FStore;
    std::vector<TDuplicateFile*> FFileList;
    std::vector<TDuplicateFile*> FCollected; // rlUnique: every file the walk collected
    // The folder mode keeps every record and the walk's folders for its own step.
    std::vector<TDuplicateFile*> FAllFiles;
    TWalkedFolders FWalked;
    TDuplicateResult& FDuplicateResult;
    std::atomic<std::int32_t> FStop{0};
};

/// Orderings of the grouping phase; negative, zero or positive like a comparison.
int CompareBySize(const TDuplicateFile& a, const TDuplicateFile& b);
int CompareBySizeName(const TDuplicateFile& a, const TDuplicateFile& b);
int CompareBySizeMd5(const TDuplicateFile& a, const TDuplicateFile& b);
