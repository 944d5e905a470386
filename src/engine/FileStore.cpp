// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileStore.h"

#include <cstring>

void* TFileStore::Allocate(std::size_t size, std::size_t align) {
    auto misalign = reinterpret_cast<std::uintptr_t>(FNext) & (align - 1);
    std::size_t pad = misalign ? align - misalign : 0;
    if (!FNext || pad + size > FLeft) {
        const std::size_t blockSize = size + align > kBlockSize ? size + align : kBlockSize;
        FBlocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
        FNext = FBlocks.back().get();
        FLeft = blockSize;
        FReserved += blockSize;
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

void TFileStore::Adopt(TFileStore& other) {
    for (auto& block : other.FBlocks)
        FBlocks.push_back(std::move(block));
    FReserved += other.FReserved;
    other.FBlocks.clear();
    other.FNext = nullptr;
    other.FLeft = 0;
    other.FReserved = 0;
}

void TFileStore::Swap(TFileStore& other) noexcept {
    std::swap(FBlocks, other.FBlocks);
    std::swap(FNext, other.FNext);
    std::swap(FLeft, other.FLeft);
    std::swap(FReserved, other.FReserved);
}
