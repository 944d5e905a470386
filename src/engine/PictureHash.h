// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Md5Digest.h"

#include <array>
#include <cstdint>

/// A perceptual hash of a picture: the signs of the 63 lowest-frequency cosine coefficients
/// (without the mean) of a 32 x 32 grey version. Resizing, recompression and changes of
/// brightness or contrast leave the signs as they are; a small crop moves few of them.
/// Bit v * 8 + u holds the sign of coefficient (u across, v down); bit 0 is always clear.
///
/// Because turning and mirroring a picture only swap coefficients and flip the signs of the
/// odd ones, the hash of each of the eight turned or mirrored versions is made from the hash
/// alone, so matching under rotation needs no second decoding.
using TPictureHash = std::uint64_t;

/// The number of bits that carry information.
inline constexpr int kPictureHashBits = 63;

/// The hash of a grey picture of width x height bytes, rows one after the other.
/// A picture without pixels hashes to 0.
TPictureHash PerceptualHash(const std::uint8_t* grey, int width, int height);

/// The hashes of the picture turned by 0, 90, 180 and 270 degrees and of its mirror
/// images; [0] is hash itself.
std::array<TPictureHash, 8> PictureOrientations(TPictureHash hash);

/// Bits in which a and b differ, under the orientation of b that matches a best.
int PictureDistance(TPictureHash a, TPictureHash b);

/// The similarity shown for a distance, 0 to 100; 100 only for distance 0.
int PictureSimilarity(int distance);
/// The largest distance that still counts as at least percent similar (50 to 100).
int PictureMaxDistance(int percent);

/// The similarity a search asks for when none is given.
inline constexpr int kDefaultPictureSimilarity = 90;

/// What the similar-pictures mode knows of a picture. A record keeps it in its digest's
/// place, and the hash cache beside the digests; there a size of 0 x 0 marks a file that
/// is no usable picture, with the reason (a TPictureSkip) in Hash.
struct TPictureInfo {
    TPictureHash Hash = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;

    bool IsPicture() const { return Width > 0 && Height > 0; }
    TMd5Digest Packed() const;
    /// The info packed in digest; false when it holds none.
    static bool Unpack(const TMd5Digest& digest, TPictureInfo& info);
};
