// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PictureHash.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// The grey grid is kSide by kSide cells, and the hash is read from its lowest kLow by kLow cosine
// frequencies.
constexpr int kSide = 32; // the grey version's size
constexpr int kLow = 8;   // coefficients kept per direction

// Area average of the picture over a kSide x kSide grid: every source pixel counts once,
// so a picture and its scaled copies give nearly the same grid.
std::array<double, kSide * kSide> Shrink(const std::uint8_t* grey, int width, int height) {
    std::array<double, kSide * kSide> out{};
    // First pass: each source row is cut down to kSide column averages. The second pass then
    // averages kSide-wide rows of this buffer, so every pixel is read only once.
    std::vector<double> columns(static_cast<std::size_t>(kSide) * static_cast<std::size_t>(height));
    const auto w = static_cast<std::int64_t>(width), h = static_cast<std::int64_t>(height);
    for (std::int64_t y = 0; y < h; ++y) {
        const std::uint8_t* row = grey + y * w;
        for (std::int64_t i = 0; i < kSide; ++i) {
            // Cell i covers source columns i*w/kSide up to (i+1)*w/kSide. For w = 64, cell 0 is
            // [0, 2). The max keeps at least one column when the picture is narrower than kSide.
            // For w = 10, cells 0 to 3 all take column 0, so nothing is divided by zero.
            const std::int64_t x0 = i * w / kSide;
            const std::int64_t x1 = std::max(x0 + 1, (i + 1) * w / kSide);
            double sum = 0;
            for (std::int64_t x = x0; x < x1; ++x)
                sum += row[x];
            columns[static_cast<std::size_t>(y * kSide + i)] = sum / static_cast<double>(x1 - x0);
        }
    }
    for (std::int64_t j = 0; j < kSide; ++j) {
        // The same cut for rows. A picture 5 rows high repeats each row over several cells instead
        // of leaving cells empty.
        const std::int64_t y0 = j * h / kSide;
        const std::int64_t y1 = std::max(y0 + 1, (j + 1) * h / kSide);
        for (std::int64_t i = 0; i < kSide; ++i) {
            double sum = 0;
            for (std::int64_t y = y0; y < y1; ++y)
                sum += columns[static_cast<std::size_t>(y * kSide + i)];
            out[static_cast<std::size_t>(j * kSide + i)] = sum / static_cast<double>(y1 - y0);
        }
    }
    return out;
}

struct TCosines {
    // Table[u * kSide + x] = cos(pi * (2x + 1) * u / (2 * kSide)) is the DCT-II basis for
    // frequency u at sample x. Only the kLow frequencies that feed the hash are tabled.
    std::array<double, kLow * kSide> Table{};
    TCosines() {
        for (int u = 0; u < kLow; ++u)
            for (int x = 0; x < kSide; ++x)
                Table[static_cast<std::size_t>(u * kSide + x)] =
                    std::cos(std::numbers::pi * (2 * x + 1) * u / (2.0 * kSide));
    }
};

// Bits of the coefficients whose horizontal (or vertical) frequency is odd: their signs
// flip when the picture is mirrored across that direction.
constexpr TPictureHash OddMask(bool across) {
    // Each coefficient whose frequency in the chosen direction is odd gets its bit set. For
    // example, across = true sets bit 1 for (u 1, v 0), but not bit 8 for (u 0, v 1).
    TPictureHash mask = 0;
    for (int v = 0; v < kLow; ++v)
        for (int u = 0; u < kLow; ++u)
            if ((across ? u : v) % 2 == 1)
                mask |= TPictureHash{1} << (v * kLow + u);
    return mask;
}

// Moves the bit of (u, v) to (v, u). Transposing the grey grid transposes its coefficients, so
// this gives the hash of the picture reflected across its diagonal. Bit 0 stays where it is.
TPictureHash Transpose(TPictureHash hash) {
    TPictureHash out = 0;
    for (int v = 0; v < kLow; ++v)
        for (int u = 0; u < kLow; ++u)
            if (hash >> (v * kLow + u) & 1)
                out |= TPictureHash{1} << (u * kLow + v);
    return out;
}

} // namespace

TPictureHash PerceptualHash(const std::uint8_t* grey, int width, int height) {
    if (!grey || width <= 0 || height <= 0)
        return 0;
    // Built once on first use; the language makes that first initialisation happen on one thread
    // only, even when several threads hash at once.
    static const TCosines cosines;
    const auto small = Shrink(grey, width, height);
    // The separable transform, only as far as the kept coefficients.
    std::array<double, kSide * kLow> rows{}; // [y][u]
    // First stage: the horizontal transform of each grid row, keeping only u < kLow. That takes 32
    // x 8 x 32 products instead of a full 32 x 32 transform.
    for (int y = 0; y < kSide; ++y)
        for (int u = 0; u < kLow; ++u) {
            double sum = 0;
            for (int x = 0; x < kSide; ++x)
                sum += small[static_cast<std::size_t>(y * kSide + x)] *
                       cosines.Table[static_cast<std::size_t>(u * kSide + x)];
            rows[static_cast<std::size_t>(y * kLow + u)] = sum;
        }
    TPictureHash hash = 0;
    for (int v = 0; v < kLow; ++v)
        for (int u = 0; u < kLow; ++u) {
            if (u == 0 && v == 0)
                continue; // the mean: brightness only
            double sum = 0;
            for (int y = 0; y < kSide; ++y)
                sum += rows[static_cast<std::size_t>(y * kLow + u)] *
                       cosines.Table[static_cast<std::size_t>(v * kSide + y)];
            // Only a strictly positive coefficient sets its bit; a coefficient of exactly 0 counts
            // as negative.
            if (sum > 0)
                hash |= TPictureHash{1} << (v * kLow + u);
        }
    return hash;
}

std::array<TPictureHash, 8> PictureOrientations(TPictureHash hash) {
    // XOR with across is the mirror image left to right, and XOR with down is the mirror image top
    // to bottom. Both together give the 180-degree turn. The transposed hash with one mirror gives
    // the 90- and 270-degree turns.
    static constexpr TPictureHash across = OddMask(true), down = OddMask(false);
    const TPictureHash turned = Transpose(hash);
    return {hash,   hash ^ across,   hash ^ down,   hash ^ across ^ down,
            turned, turned ^ across, turned ^ down, turned ^ across ^ down};
}

int PictureDistance(TPictureHash a, TPictureHash b) {
    // Starts at the most bits a hash can carry. The loop keeps the least difference over all eight
    // orientations, so a mirrored copy measures 0.
    int best = kPictureHashBits;
    for (const TPictureHash variant : PictureOrientations(b))
        best = std::min(best, std::popcount(a ^ variant));
    return best;
}

int PictureSimilarity(int distance) {
    distance = std::clamp(distance, 0, kPictureHashBits);
    // Rounded down, so that only equal hashes show 100.
    return 100 - (distance * 100 + kPictureHashBits - 1) / kPictureHashBits;
}

int PictureMaxDistance(int percent) {
    percent = std::clamp(percent, 50, 100);
    // For 90 %: 10 * 63 / 100 = 6 bits. For 50 %: 50 * 63 / 100 = 31 bits. Any percent below 50 is
    // clamped to 31 bits.
    return (100 - percent) * kPictureHashBits / 100;
}

TMd5Digest TPictureInfo::Packed() const {
    // 8 bytes of hash, then width and height, each in the machine's byte order. Together they fill
    // the 16 bytes of a digest, and Unpack reads them back at the same offsets.
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), &Hash, 8);
    std::memcpy(bytes.data() + 8, &Width, 4);
    std::memcpy(bytes.data() + 12, &Height, 4);
    return TMd5Digest(bytes);
}

bool TPictureInfo::Unpack(const TMd5Digest& digest, TPictureInfo& info) {
    // A digest reported empty carries no info; info is left as it was.
    if (digest.Empty())
        return false;
    std::memcpy(&info.Hash, digest.Bytes().data(), 8);
    std::memcpy(&info.Width, digest.Bytes().data() + 8, 4);
    std::memcpy(&info.Height, digest.Bytes().data() + 12, 4);
    return true;
}
