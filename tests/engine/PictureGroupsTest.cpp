// SPDX-License-Identifier: GPL-3.0-or-later
// Grouping similar pictures: around the largest picture, never by chains, and through the
// index exactly as a comparison of every pair would.
#include "engine/PictureGroups.h"

#include <algorithm>
#include <bit>
#include <gtest/gtest.h>
#include <random>

namespace {

using TGroups = std::vector<std::vector<std::size_t>>;

TPictureItem Item(TPictureHash hash, std::uint64_t pixels, std::uint32_t order,
                  std::int64_t size = 1000) {
    return {hash, pixels, size, 0.0, order};
}

// The bits of the hash that carry information, from the lowest.
TPictureHash Bits(std::initializer_list<int> bits) {
    TPictureHash h = 0;
    for (int b : bits)
        h |= TPictureHash{1} << b;
    return h;
}

// The same greedy grouping by looking at every pair, to check the index against.
TGroups EveryPair(const std::vector<TPictureItem>& items, int maxDistance) {
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto &x = items[a], &y = items[b];
        if (x.Pixels != y.Pixels)
            return x.Pixels > y.Pixels;
        if (x.Size != y.Size)
            return x.Size > y.Size;
        return x.Order < y.Order;
    });
    std::vector<char> taken(items.size(), 0);
    TGroups groups;
    for (const std::size_t ref : order) {
        if (taken[ref])
            continue;
        taken[ref] = 1;
        std::vector<std::pair<int, std::size_t>> close;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!taken[i]) {
                const int d = PictureDistance(items[ref].Hash, items[i].Hash);
                if (d <= maxDistance)
                    close.emplace_back(d, i);
            }
        if (close.empty())
            continue;
        std::sort(close.begin(), close.end(), [&](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first
                                      : items[a.second].Order < items[b.second].Order;
        });
        std::vector<std::size_t> group{ref};
        for (const auto& [d, i] : close) {
            taken[i] = 1;
            group.push_back(i);
        }
        groups.push_back(group);
    }
    return groups;
}

} // namespace

// A ~ B and B ~ C with A and C far apart: A's group takes B, and C stays out of it.
TEST(PictureGroups, NoChains) {
    const TPictureHash a = Bits({1, 9, 17, 25, 33, 41, 49, 57, 3, 11, 19, 27, 35, 43, 51, 59});
    const TPictureHash b = a ^ Bits({2, 4, 6, 8, 10});     // 5 from a
    const TPictureHash c = b ^ Bits({20, 22, 24, 26, 28}); // 10 from a, 5 from b
    ASSERT_EQ(PictureDistance(a, c), 10);
    const std::vector<TPictureItem> items{Item(c, 100, 0), Item(b, 200, 1), Item(a, 300, 2)};
    EXPECT_EQ(GroupPictures(items, 6), (TGroups{{2, 1}}));
    // With b the largest, both a and c are within reach of it and join it, each being
    // within the limit of the reference itself.
    const std::vector<TPictureItem> middle{Item(c, 100, 0), Item(b, 300, 1), Item(a, 200, 2)};
    EXPECT_EQ(GroupPictures(middle, 6), (TGroups{{1, 0, 2}}));
}

// The reference is the largest picture in pixels, then in bytes; exact copies are at
// distance 0, turned copies too; closer members come first.
TEST(PictureGroups, ReferenceIsTheLargestPicture) {
    const TPictureHash h = 0x5a5a'1234'f0f0'8642ull & ~TPictureHash{1};
    const TPictureHash turned = PictureOrientations(h)[6];
    const std::vector<TPictureItem> items{Item(h ^ Bits({5, 7}), 1000, 0), Item(h, 4000, 1, 500),
                                          Item(h, 4000, 2, 900), Item(turned, 250, 3),
                                          Item(~h & ~TPictureHash{1}, 9000, 4)};
    const TGroups groups = GroupPictures(items, 6);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (std::vector<std::size_t>{2, 1, 3, 0}));
    EXPECT_EQ(PictureDistance(items[2].Hash, items[3].Hash), 0);
}

// Random hashes with planted near copies (noise and turns): the index finds what the
// comparison of every pair finds, at every limit up to a loose one.
TEST(PictureGroups, IndexFindsWhatEveryPairFinds) {
    std::mt19937_64 random(42);
    std::vector<TPictureItem> items;
    for (std::uint32_t i = 0; i < 400; ++i) {
        TPictureHash h = random() & ~TPictureHash{1};
        items.push_back(Item(h, random() % 5000, static_cast<std::uint32_t>(items.size())));
        for (int copies = static_cast<int>(random() % 3); copies > 0; --copies) {
            TPictureHash near = PictureOrientations(h)[random() % 8];
            for (int flips = static_cast<int>(random() % 14); flips > 0; --flips)
                near ^= TPictureHash{1} << (1 + random() % 63);
            items.push_back(Item(near, random() % 5000, static_cast<std::uint32_t>(items.size())));
        }
    }
    for (const int limit : {0, 3, 6, 9, 12, 16})
        EXPECT_EQ(GroupPictures(items, limit), EveryPair(items, limit)) << "limit " << limit;
}

TEST(PictureGroups, StopEndsEarly) {
    std::vector<TPictureItem> items;
    for (std::uint32_t i = 0; i < 10; ++i)
        items.push_back(Item(0, 100, i));
    const std::atomic<std::int32_t> stop{1};
    EXPECT_TRUE(GroupPictures(items, 4, &stop).empty());
    EXPECT_EQ(GroupPictures(items, 4).size(), 1u);
}
