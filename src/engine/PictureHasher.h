// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"
#include "engine/FanOut.h"
#include "engine/PictureDecoder.h"
#include "engine/PictureHash.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class THashCache;
struct THashKey;
class TProgressPoster;

/// The hashing phase of the similar-pictures mode, spread over all cores. Each candidate is
/// opened as the walk saw it (no link followed, device and inode checked), its first bytes
/// tell whether it can be a picture at all, and only then is it read and decoded. The
/// record's digest place then holds its TPictureInfo; a file that is no usable picture keeps
/// an empty digest and is listed with its reason.
///
/// With a hash cache, a file whose key is found takes the stored hash, or the stored reason
/// it is no picture, without being opened; what was decoded is stored.
class TPictureHasher final {
public:
    /// Largest file read as a picture; camera RAW files stay well below.
    static constexpr std::int64_t kMaxFileBytes = 256 << 20;
    /// The longer side the decoder is asked for: enough for the 32 x 32 grid.
    static constexpr int kDecodeSide = 256;

    TPictureHasher(const TPictureDecoder* decoder, const std::atomic<std::int32_t>& stop,
                   TProgressPoster& poster, unsigned threads, THashCache* cache = nullptr);

    /// False when a stop ended the phase early.
    bool Run(const std::vector<TDuplicateFile*>& files);

    std::uint64_t BytesRead() const { return FFanOut.BytesRead(); }
    std::uint64_t CacheHits() const { return FCacheHits.load(); }
    std::uint64_t Decoded() const { return FDecoded.load(); }
    /// Skipped files, in the order of the list given to Run.
    std::vector<TSkippedPicture> TakeSkipped();

private:
    TPictureInfo Hash(TDuplicateFile& file);
    TPictureSkip Decode(TDuplicateFile& file, TPictureInfo& info, bool& cacheable, THashKey& key);

    const TPictureDecoder* FDecoder;
    TProgressPoster& FPoster;
    TFanOut FFanOut;
    THashCache* FCache;
    std::atomic<std::uint64_t> FCacheHits{0};
    std::atomic<std::uint64_t> FDecoded{0};
    std::mutex FSkippedLock;
    std::vector<std::pair<std::uint32_t, TSkippedPicture>> FSkipped;
};

/// Whether a name ends like a picture file's; a file so named that is no picture is worth
/// reporting, any other file that is none is simply not one.
bool HasPictureName(std::string_view name);
