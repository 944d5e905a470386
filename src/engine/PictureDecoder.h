// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Why a file was not taken as a picture. The values are stored in the hash cache: keep them.
enum TPictureSkip : std::uint8_t {
    psNone = 0,
    psNotPicture = 1, ///< its content is no picture format read here
    psDamaged = 2,    ///< a picture format, but it does not decode
    psTooLarge = 3,   ///< declared dimensions or file size beyond the limits
    psUnreadable = 4, ///< could not be opened or read, or changed since the walk
    psEmpty = 5,      ///< no bytes at all
    psTimedOut = 6,   ///< decoding took longer than the reader allows; never cached
};

/// A file the similar-pictures mode left out, and why.
struct TSkippedPicture {
    std::string Path;
    TPictureSkip Reason = psNone;
};

/// A decoded picture, small and grey, upright as it is meant to be shown.
struct TGreyPicture {
    int Width = 0; ///< of Pixels
    int Height = 0;
    std::vector<std::uint8_t> Pixels; ///< Width x Height, rows one after the other
    std::uint32_t FullWidth = 0;      ///< the picture's own size, upright
    std::uint32_t FullHeight = 0;
};

/// Reads pictures for the similar-pictures mode. The engine links no image library: the
/// program hands one in with the search request. Calls come from several threads at once.
class TPictureDecoder {
public:
    virtual ~TPictureDecoder() = default;
    /// How many first bytes of a file Sniff wants.
    static constexpr std::size_t kHeadBytes = 64;
    /// Whether a file starting with head (up to kHeadBytes) may be a picture this decoder
    /// reads; a false answer saves reading the rest.
    virtual bool Sniff(const std::uint8_t* head, std::size_t size) const = 0;
    /// Decodes a whole file's bytes into out, scaled down to about maxSide pixels on the
    /// longer side and with the picture's own orientation applied; psNone on success.
    virtual TPictureSkip Decode(const std::uint8_t* data, std::size_t size, int maxSide,
                                TGreyPicture& out) const = 0;
};
