// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Md5Digest.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/// What a backup holds, known from elsewhere (a catalogue made on another machine): the size
/// and whole-content digest of each of its files, nothing about where they are. The backup
/// check asks it which sizes exist, then which contents.
class TBackupContent final {
public:
    void Add(std::int64_t size, const TMd5Digest& digest);
    /// Sorts what was added; called once before the questions.
    void Seal();

    bool HasSize(std::int64_t size) const;
    bool Holds(std::int64_t size, const TMd5Digest& digest) const;
    /// Distinct contents held.
    std::size_t Count() const { return FContent.size(); }

private:
    std::vector<std::pair<std::int64_t, TMd5Digest>> FContent; // by size, then digest
};
