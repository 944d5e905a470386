// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/WholeDigests.h"

#include "engine/CandidateFile.h"
#include "engine/HashCache.h"
#include "engine/KnownDigests.h"
#include "engine/Md5Context.h"
#include "engine/ProgressPoster.h"

TWholeDigests::TWholeDigests(const std::atomic<std::int32_t>& stop, TProgressPoster& poster,
                             unsigned threads, THashCache* cache)
    : FPoster(poster), FFanOut(threads, stop), FCache(cache) {}

bool TWholeDigests::Run(const std::vector<TDuplicateFile*>& files) {
    FPoster.Post(spBeginHash, static_cast<std::int64_t>(files.size()));
    const std::vector<TDuplicateFile*> left = AnswerFromCache(files);
    // Small files first come in runs of one folder; each thread takes a few at a time so
    // that its folder cache pays off.
    FFanOut.Run(left.size(), 16, [&](std::size_t i) { Read(*left[i]); });
    if (FFanOut.Stopped())
        return false;
    FPoster.Post(spEndHash);
    return true;
}

std::vector<TDuplicateFile*>
TWholeDigests::AnswerFromCache(const std::vector<TDuplicateFile*>& files) {
    if (!FCache) {
        std::int64_t unused[2];
        for (TDuplicateFile* file : files)
            file->TakeStamp(unused[0], unused[1]);
        return files;
    }
    TKnownDigests known(*FCache, true);
    auto taken = [&](TDuplicateFile& file) {
        FCacheHits.fetch_add(1, std::memory_order_relaxed);
        if (FPoster.Active())
            FPoster.PostText(spHashFile, file.FileName(), file.FileSize);
    };
    std::vector<TDuplicateFile*> rest = known.Answer(files, FFanOut, taken);
    // The cache's answers above are those that would end a search's work on a size; a
    // stored whole digest is all this needs, whatever the other files of its size have.
    std::erase_if(rest, [&](TDuplicateFile* file) {
        const THashEntry* entry = known.Find(*file);
        if (!entry || entry->Whole.Empty())
            return false;
        file->Md5 = entry->Whole;
        taken(*file);
        return true;
    });
    return rest;
}

void TWholeDigests::Read(TDuplicateFile& file) {
    thread_local TMd5Context md5;
    const std::int64_t started = FCache ? THashCache::NowNs() : 0;
    const TCandidateFile handle(file);
    TMd5Digest digest;
    // A size other than the walk's is a file changed since: its digest would belong to no
    // record's state.
    if (handle.IsOpen() && handle.Size() == file.FileSize) {
        digest = handle.Hash(true, md5);
        if (!handle.CurrentSizeIs(file.FileSize))
            digest = {};
    }
    file.Md5 = digest;
    if (FPoster.Active())
        FPoster.PostText(spHashFile, file.FileName(), file.FileSize);
    if (FCache && !digest.Empty() && THashCache::Settled(handle.Key(), started))
        FCache->Store(handle.Key(),
                      {file.FileSize < kSampleThreshold ? digest : TMd5Digest{}, digest});
}
