// SPDX-License-Identifier: GPL-3.0-or-later
// The perceptual hash: turned and mirrored pictures match through the hash alone, and the
// changes a copy goes through (scaling, brightness) move few bits while another picture
// lies far away.
#include "engine/PictureHash.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

struct TGrey {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;
    std::uint8_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
    TPictureHash Hash() const { return PerceptualHash(Pixels.data(), Width, Height); }
};

// A smooth picture made of a few soft blobs, one per seed, with room for brightening.
TGrey Scene(unsigned seed, int width = 192, int height = 128) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    struct TBlob {
        double X, Y, R, Weight;
    };
    std::vector<TBlob> blobs(6);
    for (TBlob& b : blobs)
        b = {unit(random), unit(random), 0.1 + 0.3 * unit(random), unit(random) * 2 - 1};
    TGrey g{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double v = 0.5;
            for (const TBlob& b : blobs) {
                const double dx = (x + 0.5) / width - b.X, dy = (y + 0.5) / height - b.Y;
                v += 0.4 * b.Weight * std::exp(-(dx * dx + dy * dy) / (b.R * b.R));
            }
            g.Pixels[static_cast<std::size_t>(y * width + x)] =
                static_cast<std::uint8_t>(20 + 200 * std::clamp(v, 0.0, 1.0));
        }
    return g;
}

// The eight turns and mirrors, in the order of PictureOrientations: as is, mirrored across,
// mirrored down, both; then the transposed picture and the same three on it.
TGrey Oriented(const TGrey& g, int k) {
    const bool transpose = k >= 4, across = k % 2 == 1, down = (k / 2) % 2 == 1;
    TGrey out{transpose ? g.Height : g.Width, transpose ? g.Width : g.Height, {}};
    out.Pixels.resize(g.Pixels.size());
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x) {
            int sx = transpose ? y : x, sy = transpose ? x : y;
            // The mirrors act on the transformed coefficients: across the first index.
            if (across)
                transpose ? sy = g.Height - 1 - sy : sx = g.Width - 1 - sx;
            if (down)
                transpose ? sx = g.Width - 1 - sx : sy = g.Height - 1 - sy;
            out.Pixels[static_cast<std::size_t>(y * out.Width + x)] = g.At(sx, sy);
        }
    return out;
}

TGrey HalfSize(const TGrey& g) {
    TGrey out{g.Width / 2, g.Height / 2, {}};
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x)
            out.Pixels.push_back(static_cast<std::uint8_t>(
                (g.At(2 * x, 2 * y) + g.At(2 * x + 1, 2 * y) + g.At(2 * x, 2 * y + 1) +
                 g.At(2 * x + 1, 2 * y + 1) + 2) /
                4));
    return out;
}

TGrey Brighter(const TGrey& g, double factor) {
    TGrey out = g;
    for (auto& p : out.Pixels)
        p = static_cast<std::uint8_t>(std::min(255.0, p * factor));
    return out;
}

} // namespace

// Each turn or mirror of the pixels gives exactly the hash predicted from the original's
// hash, and so distance 0 under PictureDistance.
TEST(PictureHash, TurnsAndMirrorsAreFoundFromTheHashAlone) {
    const TGrey scene = Scene(1);
    const auto predicted = PictureOrientations(scene.Hash());
    for (int k = 0; k < 8; ++k) {
        const TPictureHash turned = Oriented(scene, k).Hash();
        EXPECT_EQ(turned, predicted[static_cast<std::size_t>(k)]) << "orientation " << k;
        EXPECT_EQ(PictureDistance(scene.Hash(), turned), 0) << "orientation " << k;
    }
    EXPECT_EQ(scene.Hash() & 1, 0u); // the mean is no part of the hash
}

// Copies stay close, other scenes stay far beyond the default similarity.
TEST(PictureHash, CopiesStayCloseAndOtherScenesFar) {
    const int limit = PictureMaxDistance(kDefaultPictureSimilarity);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const TGrey scene = Scene(seed);
        const TPictureHash h = scene.Hash();
        EXPECT_LE(PictureDistance(h, HalfSize(scene).Hash()), limit) << seed;
        EXPECT_LE(PictureDistance(h, HalfSize(HalfSize(scene)).Hash()), limit) << seed;
        EXPECT_LE(PictureDistance(h, Brighter(scene, 1.1).Hash()), limit) << seed;
        EXPECT_LE(PictureDistance(h, Oriented(HalfSize(scene), 5).Hash()), limit) << seed;
        for (unsigned other = seed + 1; other <= 20; ++other)
            EXPECT_GT(PictureDistance(h, Scene(other).Hash()), limit) << seed << " " << other;
    }
}

TEST(PictureHash, SimilarityAndDistanceAgree) {
    EXPECT_EQ(PictureSimilarity(0), 100);
    EXPECT_LT(PictureSimilarity(1), 100);
    for (int percent = 50; percent <= 100; ++percent) {
        const int d = PictureMaxDistance(percent);
        EXPECT_GE(PictureSimilarity(d), percent) << percent;
        EXPECT_LT(PictureSimilarity(d + 1), percent) << percent;
    }
    // Degenerate pictures hash without reading out of bounds.
    const std::uint8_t one = 7;
    EXPECT_EQ(PerceptualHash(&one, 1, 1), PerceptualHash(&one, 1, 1));
    EXPECT_EQ(PerceptualHash(nullptr, 0, 0), 0u);
}

TEST(PictureHash, PackedInfoRoundTrips) {
    const TPictureInfo info{0x8123456789abcdeeull, 4032, 3024};
    TPictureInfo back;
    ASSERT_TRUE(TPictureInfo::Unpack(info.Packed(), back));
    EXPECT_EQ(back.Hash, info.Hash);
    EXPECT_EQ(back.Width, 4032u);
    EXPECT_EQ(back.Height, 3024u);
    EXPECT_FALSE(TPictureInfo::Unpack(TMd5Digest(), back));
}
