// SPDX-License-Identifier: GPL-3.0-or-later
// The similar-pictures search with a decoder of a tiny made-up format: which files are
// taken, which are left out and why, and that the hash cache spares every decoding.
#include "SearchTree.h"
#include "engine/HashCache.h"
#include "engine/PictureHash.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Groups = std::vector<std::vector<std::string>>;

namespace {

// "TPIC", width and height as one byte each, then the grey pixels.
class TTinyDecoder final : public TPictureDecoder {
public:
    // At least four bytes must be there and begin with "TPIC"; the text named "fake.jpg" fails
    // here.
    bool Sniff(const std::uint8_t* head, std::size_t size) const override {
        return size >= 4 && std::memcmp(head, "TPIC", 4) == 0;
    }
    // Layout: "TPIC", byte 4 width, byte 5 height, then width × height grey bytes. The int
    // argument is ignored.
    TPictureSkip Decode(const std::uint8_t* data, std::size_t size, int,
                        TGreyPicture& out) const override {
        // Fewer than six bytes cannot hold even the header.
        if (size < 6)
            return psDamaged;
        out.Width = data[4];
        out.Height = data[5];
        // A 128-side picture needs 6 + 16384 = 16390 bytes. "cut.jpg" keeps 200 of them, so it
        // fails below and is reported as damaged.
        const std::size_t pixels = std::size_t{data[4]} * data[5];
        // A zero side and any length other than the exact one, shorter or longer, both count as
        // damage.
        if (pixels == 0 || size != 6 + pixels)
            return psDamaged;
        out.Pixels.assign(data + 6, data + size);
        // This format is never scaled while decoding, so the full size is the decoded size.
        out.FullWidth = static_cast<std::uint32_t>(out.Width);
        out.FullHeight = static_cast<std::uint32_t>(out.Height);
        return psNone;
    }
};

// A smooth scene of side x side pixels; turned a quarter when asked.
std::string Picture(int scene, int side, bool turned = false, double brighter = 1.0) {
    std::string out = "TPIC";
    // Each side is stored in one byte, so sides must stay below 256; the fixture uses at most 128.
    out += static_cast<char>(side);
    out += static_cast<char>(side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // When turned, pixel (x, y) shows the unturned pixel (side−1−y, x), a quarter turn of
            // the same scene.
            const double u = (turned ? y : side - 1 - x) + 0.5, v = (turned ? x : y) + 0.5;
            // The scene number shifts frequency and phase, so scenes 1, 2 and 3 differ. Values
            // stay near 128 ± 60, and even at 1.1 times brighter they remain inside a byte before
            // the clamp.
            const double value = 128 + 60 * std::sin(scene * 1.7 + u * (scene + 1.3) / side * 3) *
                                           std::cos(v * (4.1 - scene * 0.6) / side * 3 + scene);
            out += static_cast<char>(
                static_cast<unsigned char>(std::clamp(value * brighter, 0.0, 255.0)));
        }
    return out;
}

} // namespace

// Scene 1 appears at sides 128, 64 and 96 turned; scene 2 at 128 and 100 brightened; scene 3 once.
// Beside them are non-pictures, a cut picture, an empty file and a hard link to "a/big".
class PictureSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The margin is static, so TearDown must put a value back for later tests.
        THashCache::SetSettleMargin(-1'000'000'000);
        tree.Write("a/big", Picture(1, 128));
        tree.Write("a/small", Picture(1, 64));
        tree.Write("b/turned", Picture(1, 96, true));
        tree.Write("b/other", Picture(2, 128));
        tree.Write("b/other-bright", Picture(2, 100, false, 1.1));
        tree.Write("c/alone", Picture(3, 128));
        tree.Write("c/fake.jpg", "this is text, named like a photo");
        tree.Write("c/notes.txt", "plain notes");
        // An empty file is expected as psEmpty, a reason that neither Sniff nor Decode gives.
        tree.Write("c/empty.png", "");
        tree.Write("c/cut.jpg", Picture(1, 128).substr(0, 200));
        // A second name of a picture is that picture, not a copy of it.
        fs::create_hard_link(tree.Path("a/big"), tree.Path("c/link"));
    }
    void TearDown() override { THashCache::SetSettleMargin(2'000'000'000); }

    TSearchRequest Request() const {
        TSearchRequest request;
        request.Mode = dtPictures;
        request.Locations = {tree.Root().string()};
        const TSizeRange range = SizeRangeForMode(dtPictures, -1, -1);
        request.BeginSize = range.Begin;
        request.EndSize = range.End;
        // Without a decoder nothing counts as a picture, as the end of the first test checks.
        request.PictureDecoder = std::make_shared<TTinyDecoder>();
        return request;
    }

    // The largest picture leads each group: "a/big" for scene 1 and "b/other" for scene 2.
    // "c/alone" has no partner and forms no group.
    Groups Expected() const {
        return {{tree.Path("a/big"), tree.Path("a/small"), tree.Path("b/turned")},
                {tree.Path("b/other"), tree.Path("b/other-bright")}};
    }

    TSearchTree tree;
    TSearchHolper holder;
};

TEST_F(PictureSearchTest, CopiesGroupAroundTheLargestAndTheRestIsReported) {
    Groups groups = RunSearch(holder, Request());
    // A hard link's two names are one picture: whichever name came first stands for it.
    for (auto& group : groups)
        for (auto& name : group)
            if (name == tree.Path("c/link"))
                name = tree.Path("a/big");
    // Only the members after the reference are sorted; the reference stays first because its place
    // follows its size.
    for (auto& group : groups)
        std::sort(group.begin() + 1, group.end());
    // Sorting the groups themselves makes the check independent of the order the search reports
    // them in.
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, Expected());

    std::vector<std::pair<std::string, TPictureSkip>> skipped;
    for (const TSkippedPicture& s : holder.LastStats().SkippedPictures)
        skipped.emplace_back(fs::path(s.Path).filename(), s.Reason);
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped,
              (std::vector<std::pair<std::string, TPictureSkip>>{
                  {"cut.jpg", psDamaged}, {"empty.png", psEmpty}, {"fake.jpg", psNotPicture}}));

    // No decoder: nothing is a picture, and nothing is grouped.
    TSearchRequest none = Request();
    none.PictureDecoder = nullptr;
    EXPECT_TRUE(RunSearch(holder, none).empty());
}

// Similarity 100 takes only pictures whose hashes are equal, under any turn.
TEST_F(PictureSearchTest, FullSimilarityTakesOnlyEqualHashes) {
    // This is an exact copy of scene 2 at the same size, so at least one group survives at
    // similarity 100.
    tree.Write("d/copy", Picture(2, 128));
    TSearchRequest request = Request();
    request.PictureSimilarity = 100;
    const Groups groups = RunSearch(holder, request);
    ASSERT_FALSE(groups.empty());
    for (const auto& group : groups) {
        // The search result holds the packed picture info in each file's Md5, so the group is
        // found by its reference's name.
        const TDuplicateGroup* found = nullptr;
        for (const auto& g : *holder.DuplicateResult())
            if (g.front()->FileName() == group.front())
                found = &g;
        ASSERT_NE(found, nullptr);
        TPictureInfo ref, member;
        TPictureInfo::Unpack(found->front()->Md5, ref);
        // The reference is in this loop too, so its Unpack is checked here even though the call
        // above is not.
        for (const TDuplicateFile* file : *found) {
            ASSERT_TRUE(TPictureInfo::Unpack(file->Md5, member));
            EXPECT_EQ(PictureDistance(ref.Hash, member.Hash), 0) << file->FileName();
        }
    }
}

TEST_F(PictureSearchTest, TheCacheSparesEveryDecodingAndKeepsTheReasons) {
    TSearchRequest request = Request();
    const TTempFolder cacheFolder;
    request.HashCacheFile = cacheFolder.Path() + "/cache.sqlite";
    const Groups first = RunSearch(holder, request);
    const TSearchStats firstStats = holder.LastStats();
    // On the first run, with an empty cache, every picture is decoded and nothing is a hit.
    EXPECT_EQ(firstStats.PicturesDecoded, 6u);
    EXPECT_EQ(firstStats.CacheHits, 0u);

    const Groups second = RunSearch(holder, request);
    const TSearchStats secondStats = holder.LastStats();
    EXPECT_EQ(second, first);
    // On the second run the cache answers everything: nothing is decoded, no byte is read, and the
    // skip reasons come back unchanged.
    EXPECT_EQ(secondStats.PicturesDecoded, 0u);
    EXPECT_EQ(secondStats.BytesRead, 0u);
    ASSERT_EQ(secondStats.SkippedPictures.size(), firstStats.SkippedPictures.size());
    for (std::size_t i = 0; i < firstStats.SkippedPictures.size(); ++i)
        EXPECT_EQ(secondStats.SkippedPictures[i].Reason, firstStats.SkippedPictures[i].Reason);

    // A changed file is decoded again, and only that one.
    tree.Write("b/other-bright", Picture(3, 100));
    const Groups third = RunSearch(holder, request);
    EXPECT_EQ(holder.LastStats().PicturesDecoded, 1u);
    EXPECT_EQ(third.size(), 2u); // now the third scene's pair
}
