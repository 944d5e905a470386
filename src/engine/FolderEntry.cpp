// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderEntry.h"

#include <cstring>

void TFolderEntry::AppendPath(std::string& Out) const {
    const std::size_t start = Out.size();
    Out.resize(start + Length);
    // Filled from the end: the chain is walked once, without a stack.
    char* end = Out.data() + start + Length;
    for (const TFolderEntry* entry = this; entry; entry = entry->Parent) {
        const std::uint32_t own = entry->TextLength();
        end -= own;
        std::memcpy(end, entry->Text, own);
    }
}
