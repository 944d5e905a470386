// SPDX-License-Identifier: GPL-3.0-or-later
// Grouping time of similar pictures once hashed: 100,000 pictures (random hashes, a third of
// them with a few near copies, some turned) grouped at the default similarity.
// Usage: picture_groups_bench [PICTURES]
#include "engine/PictureGroups.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    std::mt19937_64 random(7);
    std::vector<TPictureItem> items;
    items.reserve(count);
    while (items.size() < count) {
        // The lowest bit of each original hash is cleared. The flips below pick only among bits 1
        // to 63, so they never set it again.
        const TPictureHash h = random() & ~TPictureHash{1};
        items.push_back(
            {h, random() % 12'000'000, 1000, 0, static_cast<std::uint32_t>(items.size())});
        // About one original in three gets 1 to 4 near copies. The count check stops the copies
        // early when items reaches count, so items never holds more than count entries.
        for (int copies = random() % 3 == 0 ? 1 + static_cast<int>(random() % 4) : 0;
             copies > 0 && items.size() < count; --copies) {
            // Each copy starts from one of the eight values PictureOrientations gives for h,
            // picked at random.
            TPictureHash near = PictureOrientations(h)[random() % 8];
            // Zero to five bit flips are made, and one bit may be flipped twice, which undoes it.
            // A copy therefore lies at most five bits from the value it started from.
            for (int flips = static_cast<int>(random() % 6); flips > 0; --flips)
                near ^= TPictureHash{1} << (1 + random() % 63);
            items.push_back(
                {near, random() % 12'000'000, 1000, 0, static_cast<std::uint32_t>(items.size())});
        }
    }
    // Only GroupPictures is timed. Making the items is left out of the figure.
    const auto start = std::chrono::steady_clock::now();
    const auto groups = GroupPictures(items, PictureMaxDistance(kDefaultPictureSimilarity));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Pictures that end up in no group are not counted here.
    std::size_t grouped = 0;
    for (const auto& g : groups)
        grouped += g.size();
    std::printf("%zu pictures: %zu groups, %zu pictures in them, grouped in %.3f s\n", count,
                groups.size(), grouped, seconds);
    return 0;
}
