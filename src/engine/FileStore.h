// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

/// Bump allocator that holds a search's records, names and folder texts. Nothing in it is
/// freed one by one: the whole store goes at once when the next search starts, which keeps
/// a collected file at a few dozen bytes and avoids a million small heap blocks.
/// Not thread-safe: each walking thread fills its own store, which the search then adopts.
class TFileStore final {
public:
    TFileStore() = default;
    TFileStore(const TFileStore&) = delete;
    TFileStore& operator=(const TFileStore&) = delete;

    void* Allocate(std::size_t size, std::size_t align);
    template <typename T> T* NewArray(std::size_t count) {
        return static_cast<T*>(Allocate(sizeof(T) * count, alignof(T)));
    }
    /// A NUL-terminated copy of text.
    const char* CopyText(std::string_view text);
    TDuplicateFile* NewRecord() {
        return new (Allocate(sizeof(TDuplicateFile), alignof(TDuplicateFile))) TDuplicateFile{};
    }

    /// Takes over every block of other, which is left empty.
    void Adopt(TFileStore& other);
    void Swap(TFileStore& other) noexcept;
    std::size_t BytesReserved() const { return FReserved; }

private:
    static constexpr std::size_t kBlockSize = 1 << 20;

    std::vector<std::unique_ptr<char[]>> FBlocks;
    char* FNext = nullptr;
    std::size_t FLeft = 0;
    std::size_t FReserved = 0;
};
