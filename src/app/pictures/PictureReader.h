// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/PictureDecoder.h"

#include <QImage>
#include <QSize>
#include <chrono>
#include <memory>

class QIODevice;

/// Reads pictures for the similar-pictures mode: the formats of Qt's image readers (JPEG is
/// decoded at a fraction of its size directly), HEIC/HEIF and AVIF through libheif, and
/// camera RAW files through the preview libraw finds in them. The picture's orientation
/// (EXIF, or the container's own) is applied before anything else.
///
/// A picture is only decoded when its declared dimensions stay within kMaxSide on each
/// side and kMaxPixels in all, so a file that claims a huge size costs nothing. One that
/// keeps Qt's readers or libraw busy beyond the time limit is given up as psTimedOut.
/// libheif cannot be stopped before its version 1.19; there the limits alone bound the work.
class TPictureReader final : public TPictureDecoder {
public:
    static constexpr std::uint32_t kMaxSide = 65'000;
    static constexpr std::uint64_t kMaxPixels = 400'000'000;
    static constexpr std::chrono::milliseconds kTimeLimit{10'000};

    explicit TPictureReader(std::chrono::milliseconds timeLimit = kTimeLimit)
        : FTimeLimit(timeLimit) {}

    bool Sniff(const std::uint8_t* head, std::size_t size) const override;
    TPictureSkip Decode(const std::uint8_t* data, std::size_t size, int maxSide,
                        TGreyPicture& out) const override;

    /// The program's reader, made on first use.
    static std::shared_ptr<const TPictureDecoder> Shared();

private:
    std::chrono::milliseconds FTimeLimit;
};

/// The results' preview of a HEIC/HEIF or AVIF picture, which Qt's own readers do not read:
/// in colour, turned as its container says, fitted into Bound. Null when File holds no such
/// picture or one beyond the limits above; reads File whole, so call it off the GUI thread.
QImage HeifPreviewImage(QIODevice& File, QSize Bound);

/// The results' preview of a camera RAW file: the preview the camera stored in it, in colour,
/// turned as the RAW says, fitted into Bound. Null when File is no RAW libraw knows (a plain
/// TIFF included) or carries no preview; reads File whole, so call it off the GUI thread.
QImage RawPreviewImage(QIODevice& File, QSize Bound);
