// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PictureGroups.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>

namespace {

constexpr int kParts = 4;
constexpr int kPartBits = 16;
constexpr std::size_t kBuckets = std::size_t{1} << kPartBits;

std::uint32_t PartOf(TPictureHash hash, int part) {
    return static_cast<std::uint32_t>(hash >> (part * kPartBits)) & (kBuckets - 1);
}

// Every 16-bit mask with at most bits set.
std::vector<std::uint32_t> MasksUpTo(int bits) {
    std::vector<std::uint32_t> masks;
    for (std::uint32_t m = 0; m < kBuckets; ++m)
        if (std::popcount(m) <= bits)
            masks.push_back(m);
    std::sort(masks.begin(), masks.end(),
              [](std::uint32_t a, std::uint32_t b) { return std::popcount(a) < std::popcount(b); });
    return masks;
}

// For each part, the items sorted by that part's value, with where each value's run starts.
// Each entry carries its hash, so that a bucket is measured without a look elsewhere in
// memory: only the few close pictures cost a visit to their item.
struct TEntry {
    TPictureHash Hash;
    std::uint32_t Id;
};

class TPartIndex {
public:
    explicit TPartIndex(const std::vector<TPictureItem>& items) {
        for (int p = 0; p < kParts; ++p) {
            auto& starts = FStarts[static_cast<std::size_t>(p)];
            auto& entries = FEntries[static_cast<std::size_t>(p)];
            starts.assign(kBuckets + 1, 0);
            for (const TPictureItem& item : items)
                ++starts[PartOf(item.Hash, p) + 1];
            std::partial_sum(starts.begin(), starts.end(), starts.begin());
            entries.resize(items.size());
            std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
            for (std::size_t i = 0; i < items.size(); ++i)
                entries[fill[PartOf(items[i].Hash, p)]++] = {items[i].Hash,
                                                             static_cast<std::uint32_t>(i)};
        }
    }

    template <typename Visit> void ForBucket(int part, std::uint32_t value, Visit visit) const {
        const auto& starts = FStarts[static_cast<std::size_t>(part)];
        const auto& entries = FEntries[static_cast<std::size_t>(part)];
        for (std::uint32_t k = starts[value]; k < starts[value + 1]; ++k)
            visit(entries[k]);
    }

private:
    std::array<std::vector<std::uint32_t>, kParts> FStarts;
    std::array<std::vector<TEntry>, kParts> FEntries;
};

bool LargerFirst(const TPictureItem& a, const TPictureItem& b) {
    if (a.Pixels != b.Pixels)
        return a.Pixels > b.Pixels;
    if (a.Size != b.Size)
        return a.Size > b.Size;
    if (a.Time != b.Time)
        return a.Time > b.Time;
    return a.Order < b.Order;
}

} // namespace

std::vector<std::vector<std::size_t>> GroupPictures(const std::vector<TPictureItem>& items,
                                                    int maxDistance,
                                                    const std::atomic<std::int32_t>* stop) {
    std::vector<std::vector<std::size_t>> groups;
    if (items.size() < 2)
        return groups;
    maxDistance = std::clamp(maxDistance, 0, kPictureHashBits);
    const TPartIndex index(items);
    const std::vector<std::uint32_t> masks = MasksUpTo(maxDistance / kParts);

    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return LargerFirst(items[a], items[b]); });

    std::vector<char> taken(items.size(), 0);
    // Which query last looked at an item, so that each is measured once per query.
    std::vector<std::uint32_t> seenBy(items.size(), 0);
    std::uint32_t query = 0;
    std::vector<std::pair<int, std::size_t>> close;
    for (const std::size_t ref : order) {
        if (taken[ref])
            continue;
        if (stop && stop->load(std::memory_order_relaxed) > 0)
            break;
        taken[ref] = 1;
        ++query;
        seenBy[ref] = query;
        close.clear();
        // The turns of the reference, made once: measuring a candidate against each of them
        // is the same as measuring the candidate's turns against the reference.
        const auto variants = PictureOrientations(items[ref].Hash);
        const auto distance = [&](TPictureHash other) {
            int best = kPictureHashBits;
            for (const TPictureHash v : variants)
                best = std::min(best, std::popcount(v ^ other));
            return best;
        };
        for (const TPictureHash variant : variants)
            for (int p = 0; p < kParts; ++p) {
                const std::uint32_t part = PartOf(variant, p);
                for (const std::uint32_t mask : masks)
                    index.ForBucket(p, part ^ mask, [&](const TEntry& entry) {
                        // A picture close under some turn is found in that turn's buckets:
                        // here only this turn is measured, the best one once it is close.
                        if (std::popcount(variant ^ entry.Hash) > maxDistance ||
                            seenBy[entry.Id] == query || taken[entry.Id])
                            return;
                        seenBy[entry.Id] = query;
                        close.emplace_back(distance(entry.Hash), entry.Id);
                    });
            }
        if (close.empty())
            continue;
        std::sort(close.begin(), close.end(), [&](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first
                                      : items[a.second].Order < items[b.second].Order;
        });
        std::vector<std::size_t> group{ref};
        for (const auto& [d, id] : close) {
            taken[id] = 1;
            group.push_back(id);
        }
        groups.push_back(std::move(group));
    }
    return groups;
}
