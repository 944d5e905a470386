// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileStore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

TFileStore::~TFileStore() {
    // Unmaps every block, so every record, name and folder entry made in this store becomes
    // invalid with it.
    Clear();
}

void TFileStore::Clear() {
    // Skips blocks whose Data is null, which are the ones ReleaseBlock already gave back.
    for (const TBlock& block : FBlocks)
        if (block.Data)
            munmap(block.Data, block.Size);
    FBlocks.clear();
    FByAddress.clear();
    FNext = nullptr;
    FLeft = 0;
}

void* TFileStore::Allocate(std::size_t size, std::size_t align) {
    // align must be a power of two for this mask. With FNext ending in 0x13 and align 8, misalign
    // is 3 and pad is 5.
    auto misalign = reinterpret_cast<std::uintptr_t>(FNext) & (align - 1);
    std::size_t pad = misalign ? align - misalign : 0;
    // A new block is taken when there is none yet or the padded request does not fit; whatever is
    // left of the old block is never used again.
    if (!FNext || pad + size > FLeft) {
        // size + align leaves room for any padding, so a request over the 1 MiB default gets a
        // block of its own size, for example 3 MiB plus 8 for align 8.
        const std::size_t blockSize = size + align > kBlockSize ? size + align : kBlockSize;
        void* data =
            mmap(nullptr, blockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            throw std::bad_alloc();
        FBlocks.push_back({static_cast<char*>(data), blockSize});
        // Clears the address index so that BlockOf rebuilds it with the new block included.
        FByAddress.clear();
        FNext = static_cast<char*>(data);
        FLeft = blockSize;
        misalign = reinterpret_cast<std::uintptr_t>(FNext) & (align - 1);
        pad = misalign ? align - misalign : 0;
    }
    char* result = FNext + pad;
    FNext += pad + size;
    FLeft -= pad + size;
    return result;
}

const char* TFileStore::CopyText(std::string_view text) {
    char* copy = static_cast<char*>(Allocate(text.size() + 1, 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

TFolderEntry* TFileStore::NewFolderEntry(std::string_view text, std::uint64_t device,
                                         const TFolderEntry* parent) {
    const std::uint32_t above = parent ? parent->Length : 0;
    return new (Allocate(sizeof(TFolderEntry), alignof(TFolderEntry)))
        TFolderEntry{text.data(), device, above + static_cast<std::uint32_t>(text.size()), parent};
}

TDuplicateFile* TFileStore::RecordAfter(const TDuplicateFile* record) const {
    // Where Allocate put the next record: after the name, aligned, in the name's block when
    // it fits there, else at the start of the block taken after it.
    const char* end = record->Name + std::strlen(record->Name) + 1;
    // Uses the name's block, not the record's: when CopyText needed a new block, the record sits
    // in the previous one and the next record follows the name. FBlocks[index + 1] is the next
    // block taken only while nothing has been adopted.
    const std::size_t index = BlockOf(record->Name);
    const TBlock& block = FBlocks[index];
    auto at = reinterpret_cast<std::uintptr_t>(end);
    at = (at + alignof(TDuplicateFile) - 1) & ~std::uintptr_t{alignof(TDuplicateFile) - 1};
    // The same test as Allocate's pad + size > FLeft, taking the name's block as filled up to this
    // point; a record that does not fit was put at the start of the next block.
    if (at + sizeof(TDuplicateFile) > reinterpret_cast<std::uintptr_t>(block.Data + block.Size))
        return reinterpret_cast<TDuplicateFile*>(FBlocks[index + 1].Data);
    return reinterpret_cast<TDuplicateFile*>(at);
}

void TFileStore::Adopt(TFileStore& other) {
    // Adopted blocks go after this store's own, in their order, and this store keeps allocating in
    // its current block. The other store's cursor is reset because its blocks now belong here.
    FBlocks.insert(FBlocks.end(), other.FBlocks.begin(), other.FBlocks.end());
    FByAddress.clear();
    other.FBlocks.clear();
    other.FByAddress.clear();
    other.FNext = nullptr;
    other.FLeft = 0;
}

void TFileStore::Swap(TFileStore& other) noexcept {
    std::swap(FBlocks, other.FBlocks);
    std::swap(FByAddress, other.FByAddress);
    std::swap(FNext, other.FNext);
    std::swap(FLeft, other.FLeft);
}

std::size_t TFileStore::BlockOf(const void* p) const {
    // The index is rebuilt whenever its size differs from FBlocks. Every change to the blocks
    // clears it, which forces that mismatch.
    if (FByAddress.size() != FBlocks.size()) {
        FByAddress.resize(FBlocks.size());
        for (std::size_t i = 0; i < FBlocks.size(); ++i)
            FByAddress[i] = i;
        std::sort(FByAddress.begin(), FByAddress.end(), [&](std::size_t a, std::size_t b) {
            return std::less<const char*>()(FBlocks[a].Data, FBlocks[b].Data);
        });
    }
    const char* at = static_cast<const char*>(p);
    // upper_bound finds the first block that starts after p; only the block before it can hold p,
    // and only if p lies below its end. A released block has null Data and is rejected by the
    // check below.
    auto after = std::upper_bound(
        FByAddress.begin(), FByAddress.end(), at,
        [&](const char* q, std::size_t i) { return std::less<const char*>()(q, FBlocks[i].Data); });
    if (after == FByAddress.begin())
        return FBlocks.size();
    const TBlock& block = FBlocks[*(after - 1)];
    if (!block.Data || !std::less<const char*>()(at, block.Data + block.Size))
        return FBlocks.size();
    return *(after - 1);
}

void TFileStore::ReleaseBlock(std::size_t index) {
    TBlock& block = FBlocks[index];
    if (!block.Data)
        return;
    // The <= also counts FNext sitting exactly at the end of a filled block as current.
    const bool current = FNext >= block.Data && FNext <= block.Data + block.Size;
    munmap(block.Data, block.Size);
    // Keep its place (and so every index) but never hand out its memory again.
    block.Data = nullptr;
    FByAddress.clear();
    if (current) {
        FNext = nullptr;
        FLeft = 0;
    }
}
