// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SideBySide.h"

#include "engine/HashCache.h"
#include "engine/Md5Context.h"

#include <algorithm>
#include <cstring>

namespace {

// Least buffer per file: a 1 MiB budget over 64 files gives a 16 KiB share, which is raised to 32
// KiB, so the set plans 2 MiB.
constexpr std::size_t kMinChunk = 32 << 10;
// Step multiplies the chunk by 16 after each read, capped at FChunkCapacity: 4 KiB, then 64 KiB,
// and so on.
constexpr std::size_t kFirstChunk = 4 << 10;

// The thread's context is reused across calls, so Reset clears what the last call left.
TMd5Digest DigestOf(const void* data, std::size_t size) {
    thread_local TMd5Context md5;
    md5.Reset();
    md5.Update(data, size);
    return md5.Final();
}

} // namespace

// files must not be empty: its first element gives the shared size, and budget is divided by its
// count. FFileCount keeps that count, so TakeRead also credits files dropped later.
TSideBySide::TSideBySide(const std::vector<TDuplicateFile*>& files, bool dropLoners,
                         THashCache* cache, bool completeLoners, std::size_t budget)
    : FDropLoners(dropLoners), FSize(files.front()->FileSize), FCache(cache),
      FCompleteLoners(cache && completeLoners), FFiles(files),
      FChunkCapacity(std::clamp(budget / files.size(), kMinChunk, kReadChunk)),
      FPlanned(files.size() * FChunkCapacity), FFileCount(files.size()) {}

std::int64_t TSideBySide::TakeRead(bool Done) {
    const auto count = static_cast<std::int64_t>(FFileCount);
    // Example: 3 files of 10000 bytes after a 4096-byte step credit 12288; a later Done call
    // credits 17712, and any call after that 0.
    const std::int64_t reached = count * (Done ? FSize : std::min(FOffset, FSize));
    const std::int64_t delta = reached - FCredited;
    FCredited = reached;
    return delta;
}

bool TSideBySide::Begin() {
    // Taken before any file is opened; THashCache::Settled checks each key against it before a
    // store.
    FStarted = FCache ? THashCache::NowNs() : 0;
    // Files that fail to open or were resized leave the set. Kept handles are appended in order,
    // so FFiles[i] and FHandles[i] name the same file, as every index below assumes.
    std::erase_if(FFiles, [&](TDuplicateFile* file) {
        TCandidateFile handle(*file);
        if (!handle.IsOpen() || handle.Size() != file->FileSize)
            return true;
        handle.AdviseSequential();
        FHandles.push_back(std::move(handle));
        return false;
    });
    // A lone file can form no group.
    if (FFiles.empty() || (FDropLoners && FFiles.size() < 2))
        return false;
    // Left uninitialised: each buffer is written by a read before it is compared or hashed.
    FStorage = std::make_unique_for_overwrite<char[]>(FFiles.size() * FChunkCapacity);
    for (std::size_t i = 0; i < FFiles.size(); ++i)
        FBuffers.push_back(FStorage.get() + i * FChunkCapacity);
    // Small at first: most files of equal size differ early, and then a few KiB decide.
    FChunk = kFirstChunk;
    FClasses.resize(1);
    for (std::size_t i = 0; i < FFiles.size(); ++i)
        FClasses[0].Members.push_back(i);
    return true;
}

bool TSideBySide::Step() {
    if (FOffset >= FSize || FClasses.empty())
        return false;
    // The last chunk is cut to what is left: with a capacity of at least 64 KiB, a 70000-byte file
    // is read as 4096, 65536 and 368 bytes.
    const std::size_t length =
        static_cast<std::size_t>(std::min(static_cast<std::int64_t>(FChunk), FSize - FOffset));
    std::vector<TContentClass> next;
    for (auto& contentClass : FClasses)
        SplitClass(contentClass, FOffset, length, next);
    FClasses = std::move(next);
    FOffset += static_cast<std::int64_t>(length);
    FChunk = std::min(FChunk * 16, FChunkCapacity);
    return true;
}

// Data points into a buffer that the next Step overwrites; Length is zeroed so that a second call
// adds nothing.
void TSideBySide::Pending(std::vector<TMd5Lanes::TUpdate>& updates) {
    for (auto& contentClass : FClasses)
        if (contentClass.Length) {
            updates.push_back({&contentClass.Md5, contentClass.Data, contentClass.Length});
            contentClass.Length = 0;
        }
}

void TSideBySide::End() {
    // A dropped or failed file is in no class and gets no digest here.
    for (auto& contentClass : FClasses) {
        const TMd5Digest digest = contentClass.Md5.Final();
        TMd5Digest sample;
        if (FCache) {
            char bytes[2 * kSampleEnd];
            std::memcpy(bytes, contentClass.Head.data(), kSampleEnd);
            std::memcpy(bytes + kSampleEnd, contentClass.Tail.data(), kSampleEnd);
            sample = DigestOf(bytes, sizeof bytes);
        }
        for (std::size_t i : contentClass.Members) {
            if (!FHandles[i].CurrentSizeIs(FSize)) // changed while read: no digest
                continue;
            FFiles[i]->Md5 = digest;
            if (FCache && THashCache::Settled(FHandles[i].Key(), FStarted))
                FCache->Store(FHandles[i].Key(), {sample, digest});
        }
    }
}

void TSideBySide::SplitClass(TContentClass& source, std::int64_t offset, std::size_t length,
                             std::vector<TContentClass>& next) {
    // Each member joins the first part whose leading member read equal bytes; a failed read closes
    // the file and leaves it out of every part.
    std::vector<std::vector<std::size_t>> parts;
    for (std::size_t i : source.Members) {
        if (!FHandles[i].ReadAt(FBuffers[i], length, offset)) {
            FHandles[i].Close();
            continue;
        }
        auto same = std::find_if(parts.begin(), parts.end(), [&](const auto& part) {
            return std::memcmp(FBuffers[part.front()], FBuffers[i], length) == 0;
        });
        if (same != parts.end())
            same->push_back(i);
        else
            parts.push_back({i});
    }
    std::erase_if(parts, [&](const auto& part) {
        if (!FDropLoners || part.size() > 1)
            return false;
        if (FCompleteLoners)
            StoreLonerWhole(part.front(), source, offset, length);
        else if (FCache)
            StoreLonerSample(part.front(),
                             offset == 0 ? FBuffers[part.front()] : source.Head.data());
        FHandles[part.front()].Close();
        return true;
    });
    for (std::size_t p = 0; p < parts.size(); ++p) {
        TContentClass split;
        split.Members = std::move(parts[p]);
        // A split goes on from the shared digest state and takes its chunk from its first member's
        // buffer, since all its members hold the same bytes.
        split.Md5 = source.Md5;
        const char* data = FBuffers[split.Members.front()];
        split.Data = data;
        split.Length = length;
        if (FCache)
            KeepEnds(source, split, data, offset, length);
        next.push_back(std::move(split));
    }
}

// A file dropped early still has its sample stored: the next search then sees at once
// that it has no twin, without reading it again.
void TSideBySide::StoreLonerSample(std::size_t i, const char* head) {
    // A failed tail read, a changed size or an unsettled key stores nothing; the whole digest is
    // left empty.
    char bytes[2 * kSampleEnd];
    std::memcpy(bytes, head, kSampleEnd);
    const TCandidateFile& handle = FHandles[i];
    if (!handle.ReadAt(bytes + kSampleEnd, kSampleEnd,
                       FSize - static_cast<std::int64_t>(kSampleEnd)) ||
        !handle.CurrentSizeIs(FSize) || !THashCache::Settled(handle.Key(), FStarted))
        return;
    FCache->Store(handle.Key(), {DigestOf(bytes, sizeof bytes), {}});
}

// A file that shares its sample with others yet differs from them in between would be
// read again by every rescan, as the stored sample cannot tell it from its look-alikes:
// with a cache it is read to its end once, and its whole digest stored.
void TSideBySide::StoreLonerWhole(std::size_t i, const TContentClass& source, std::int64_t offset,
                                  std::size_t length) {
    // Goes on from the class's state plus this chunk, then reads the rest of the file through the
    // same buffer; a failed read stores nothing.
    const TCandidateFile& handle = FHandles[i];
    char ends[2 * kSampleEnd];
    std::memcpy(ends, offset == 0 ? FBuffers[i] : source.Head.data(), kSampleEnd);
    TMd5State md5 = source.Md5;
    md5.Update(FBuffers[i], length);
    for (std::int64_t at = offset + static_cast<std::int64_t>(length); at < FSize;) {
        const std::size_t n = static_cast<std::size_t>(
            std::min(static_cast<std::int64_t>(FChunkCapacity), FSize - at));
        if (!handle.ReadAt(FBuffers[i], n, at))
            return;
        md5.Update(FBuffers[i], n);
        at += static_cast<std::int64_t>(n);
    }
    if (!handle.ReadAt(ends + kSampleEnd, kSampleEnd,
                       FSize - static_cast<std::int64_t>(kSampleEnd)) ||
        !handle.CurrentSizeIs(FSize) || !THashCache::Settled(handle.Key(), FStarted))
        return;
    FCache->Store(handle.Key(), {DigestOf(ends, sizeof ends), md5.Final()});
}

// Files of the sample path are 8 KiB or more, and the first chunk holds a whole KiB.
void TSideBySide::KeepEnds(const TContentClass& source, TContentClass& split, const char* data,
                           std::int64_t offset, std::size_t length) {
    // Head is set once at offset 0 and inherited after that. Tail keeps the last KiB read: a chunk
    // shorter than that, say 300 bytes, moves the old tail's last 724 bytes forward and appends
    // the 300 new ones.
    if (offset == 0)
        std::memcpy(split.Head.data(), data, std::min(length, kSampleEnd));
    else
        split.Head = source.Head;
    if (length >= kSampleEnd) {
        std::memcpy(split.Tail.data(), data + length - kSampleEnd, kSampleEnd);
    } else {
        std::memcpy(split.Tail.data(), source.Tail.data() + length, kSampleEnd - length);
        std::memcpy(split.Tail.data() + kSampleEnd - length, data, length);
    }
}
