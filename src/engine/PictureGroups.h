// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PictureHash.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

/// One hashed picture as the grouping sees it.
struct TPictureItem {
    TPictureHash Hash = 0;
    std::uint64_t Pixels = 0; ///< width x height
    std::int64_t Size = 0;    ///< file size
    double Time = 0;          ///< modification time; the later wins a tie
    std::uint32_t Order = 0;  ///< the last tie-break
};

/// Groups of similar pictures without chains: the pictures are taken largest first (pixels,
/// then file size, then the later time, then order); each one not yet in a group becomes the
/// reference of a new group, which takes every picture not yet in a group within maxDistance
/// of the reference (under any turn or mirror). So every member is close to its group's
/// reference, never only to another member.
///
/// The search for close pictures goes through an index of the hashes cut into four 16-bit
/// parts: two hashes within maxDistance agree within maxDistance / 4 bits on at least one
/// part, so only the buckets that near each part of the query are looked at.
///
/// Each group lists indices into items, the reference first, then by distance to it and by
/// order. Groups come in the order of their references. A stop (stop > 0) ends the grouping
/// early with the groups made so far.
std::vector<std::vector<std::size_t>>
GroupPictures(const std::vector<TPictureItem>& items, int maxDistance,
              const std::atomic<std::int32_t>* stop = nullptr);
