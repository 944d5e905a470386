// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

/// Bump allocator that holds a search's records, names and folder entries with their names. Nothing
/// in it is freed one by one: the whole store goes at once when the next search starts, which keeps
/// a collected file at a few dozen bytes and avoids a million small heap blocks. Blocks are mapped
/// from the system directly, so a block let go is memory given back at once. Not thread-safe: each
/// walking thread fills its own store, which the search then adopts.
class TFileStore final {
public:
    TFileStore() = default;
    ~TFileStore();
    TFileStore(const TFileStore&) = delete;
    TFileStore& operator=(const TFileStore&) = delete;

    void* Allocate(std::size_t size, std::size_t align);
    template <typename T> T* NewArray(std::size_t count) {
        return static_cast<T*>(Allocate(sizeof(T) * count, alignof(T)));
    }
    /// A NUL-terminated copy of text.
    const char* CopyText(std::string_view text);
    /// A top folder entry for a copy of text, a whole path ending with '/'.
    const TFolderEntry* NewFolder(std::string_view text, std::uint64_t device) {
        return NewFolderEntry(std::string_view(CopyText(text), text.size()), device);
    }
    /// A folder entry for text itself, not copied: the text (the entry's own part of the path,
    /// ending with '/') and parent must live as long as the entry, in this store or one
    /// adopted along with it.
    TFolderEntry* NewFolderEntry(std::string_view text, std::uint64_t device,
                                 const TFolderEntry* parent = nullptr);
    TDuplicateFile* NewRecord() {
        return new (Allocate(sizeof(TDuplicateFile), alignof(TDuplicateFile))) TDuplicateFile{};
    }

    /// The record made right after record in a store that holds nothing but records, each
    /// followed by its name (NewRecord, then CopyText of the name), before any Adopt: the
    /// records can be stepped through in the order they were made without a list of them.
    TDuplicateFile* RecordAfter(const TDuplicateFile* record) const;

    /// Takes over every block of other, which is left empty.
    void Adopt(TFileStore& other);
    void Swap(TFileStore& other) noexcept;

    /// Blocks in the order they were taken (adopted ones after the store's own, each store's
    /// in its own order), for letting go of a store bit by bit.
    std::size_t BlockCount() const { return FBlocks.size(); }
    /// The index of the block that holds p; BlockCount() when none does.
    std::size_t BlockOf(const void* p) const;
    /// Gives block index back to the system; whatever it held must no longer be used.
    void ReleaseBlock(std::size_t index);

private:
    static constexpr std::size_t kBlockSize = 1 << 20;

    struct TBlock {
        char* Data;
        std::size_t Size;
    };

    void Clear();

    std::vector<TBlock> FBlocks;
    mutable std::vector<std::size_t> FByAddress; // indexes of FBlocks by address, built on use
    char* FNext = nullptr;
    std::size_t FLeft = 0;
};
