// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ExtentSharing.h"

#include <gtest/gtest.h>

namespace {

using platform::TExtent;

TExtent At(std::uint64_t Physical, std::uint64_t Length, bool Inline = false) {
    TExtent extent;
    extent.Physical = Physical;
    extent.Length = Length;
    extent.Inline = Inline;
    return extent;
}

struct TOutsideCase {
    const char* Name;
    std::vector<TExtent> Pieces;
    std::vector<TExtent> Kept;
    std::uint64_t Outside;
};

// What a share would free is the disk the ticked files use and the kept copy does not, each
// place once: a second run, a partly shared file and two copies already sharing each other
// must not be counted as whole copies.
TEST(ExtentSharing, BytesOutsideTheKeptCopy) {
    const std::vector<TOutsideCase> cases = {
        {"nothing shared", {At(100, 50)}, {At(0, 50)}, 50},
        {"already the kept copy's", {At(0, 50)}, {At(0, 50)}, 0},
        {"inside a larger kept extent", {At(10, 20)}, {At(0, 100)}, 0},
        {"overlapping both ends", {At(0, 100)}, {At(20, 10), At(50, 10)}, 80},
        {"two copies on one place count once", {At(200, 40), At(200, 40)}, {At(0, 40)}, 40},
        {"overlapping pieces merged", {At(200, 40), At(220, 40)}, {At(0, 40)}, 60},
        {"inline data frees nothing", {At(0, 1000, true)}, {At(5000, 1000)}, 0},
        {"no kept extents", {At(7, 3), At(20, 5)}, {}, 8},
        {"nothing ticked", {}, {At(0, 10)}, 0},
    };
    for (const TOutsideCase& test : cases)
        EXPECT_EQ(platform::BytesOutside(test.Pieces, test.Kept), test.Outside) << test.Name;
}

} // namespace
