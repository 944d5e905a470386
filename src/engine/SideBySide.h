// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/CandidateFile.h"
#include "engine/DuplicateFile.h"
#include "engine/Md5Lanes.h"
#include "engine/Md5State.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class THashCache;

/// Hashes files of equal size and sample side by side. Files are read chunk by chunk;
/// after each chunk the files of a class are split by content, each distinct content is
/// hashed once, and (when dropLoners) a file whose content no other file shares so far is
/// dropped, since it can form no group. A step reads and splits; the chunk's digest work is
/// handed out (Pending), so that one thread can hash the contents of many sets at once.
class TSideBySide final {
public:
    // Nothing is opened before Begin: a thread holds many sets, and a size shared by
    // thousands of files makes many sets at once, which must not take as many descriptors.
    TSideBySide(const std::vector<TDuplicateFile*>& files, bool dropLoners, THashCache* cache,
                bool completeLoners, std::size_t budget);

    /// The most room the buffers take from Begin until the set is dropped.
    std::size_t BufferBytes() const { return FPlanned; }

    /// The bytes of the set's files passed since the last call: as far as the reading has
    /// got in each, or, Done, all of them (files dropped or failed count as passed).
    std::int64_t TakeRead(bool Done);

    /// Opens the files; false when there is nothing to read.
    bool Begin();

    /// Reads the next chunk and splits the classes by it; false when the files are done.
    /// Every class must have taken in its pending chunk (Pending) before the next step.
    bool Step();

    /// Hands out the digest work of the chunk each class has just read.
    void Pending(std::vector<TMd5Lanes::TUpdate>& updates);

    /// Gives each file left its digest, once the last step's chunk was taken in.
    void End();

private:
    // One distinct content among the set's files so far, and the files that hold it.
    struct TContentClass {
        std::vector<std::size_t> Members;
        TMd5State Md5;
        // The chunk just read, which Md5 has yet to take in.
        const char* Data = nullptr;
        std::size_t Length = 0;
        // The content's first and last KiB so far: its sample digest, for the cache.
        std::array<char, kSampleEnd> Head{};
        std::array<char, kSampleEnd> Tail{};
    };

    void SplitClass(TContentClass& source, std::int64_t offset, std::size_t length,
                    std::vector<TContentClass>& next);
    void StoreLonerSample(std::size_t i, const char* head);
    void StoreLonerWhole(std::size_t i, const TContentClass& source, std::int64_t offset,
                         std::size_t length);
    static void KeepEnds(const TContentClass& source, TContentClass& split, const char* data,
                         std::int64_t offset, std::size_t length);

    bool FDropLoners;
    std::int64_t FSize;
    THashCache* FCache;
    bool FCompleteLoners;
    std::vector<TDuplicateFile*> FFiles;
    std::size_t FChunkCapacity;
    std::size_t FPlanned;
    std::size_t FFileCount;
    std::int64_t FCredited = 0;
    std::size_t FChunk = 0;
    std::int64_t FOffset = 0;
    std::int64_t FStarted = 0;
    std::vector<TCandidateFile> FHandles;
    std::unique_ptr<char[]> FStorage;
    std::vector<char*> FBuffers;
    std::vector<TContentClass> FClasses;
};
