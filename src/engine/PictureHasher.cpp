// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PictureHasher.h"

#include "engine/CandidateFile.h"
#include "engine/HashCache.h"
#include "engine/ProgressPoster.h"
#include "engine/TextCompare.h"

#include <algorithm>
#include <array>
#include <memory>

bool HasPictureName(std::string_view name) {
    // Compared without regard to case by SameText, so ".JPG" matches ".jpg".
    static constexpr std::array<std::string_view, 24> kEndings = {
        ".jpg",  ".jpeg", ".jpe",  ".png",  ".gif", ".bmp", ".webp", ".tif",
        ".tiff", ".heic", ".heif", ".avif", ".dng", ".cr2", ".cr3",  ".nef",
        ".arw",  ".orf",  ".rw2",  ".raf",  ".pef", ".srw", ".jfif", ".jxl"};
    // The last dot decides, so "a.tar.jpg" gives ".jpg". A name with no dot at all never counts as
    // a picture name.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view ending = name.substr(dot);
    return std::any_of(kEndings.begin(), kEndings.end(),
                       [&](std::string_view known) { return SameText(ending, known); });
}

TPictureHasher::TPictureHasher(const TPictureDecoder* decoder,
                               const std::atomic<std::int32_t>& stop, TProgressPoster& poster,
                               unsigned threads, THashCache* cache)
    : FDecoder(decoder), FPoster(poster), FFanOut(threads, stop), FCache(cache) {}

bool TPictureHasher::Run(const std::vector<TDuplicateFile*>& files) {
    // The body may run on several threads at once. Each call writes only its own record; the
    // skipped list is the one shared state, and it is guarded by FSkippedLock.
    FFanOut.Run(files.size(), 4, [&](std::size_t i) {
        TDuplicateFile& file = *files[i];
        const TPictureInfo info = Hash(file);
        if (info.IsPicture()) {
            file.Md5 = info.Packed();
        } else {
            file.Md5 = {};
            // For a file that is no picture, Hash holds the TPictureSkip reason, as Hash() puts it
            // there. Not-a-picture and empty files are reported only when their name looks like a
            // picture's. Every other reason is always reported.
            const auto reason = static_cast<TPictureSkip>(info.Hash);
            if ((reason != psNotPicture && reason != psEmpty) || HasPictureName(file.Name)) {
                std::lock_guard lock(FSkippedLock);
                // The list index is kept because threads finish in any order; TakeSkipped sorts on
                // it.
                FSkipped.emplace_back(static_cast<std::uint32_t>(i),
                                      TSkippedPicture{file.FileName(), reason});
            }
        }
        // The file name is built only when a receiver listens.
        if (FPoster.Active())
            FPoster.PostText(spHashFile, file.FileName(), file.FileSize);
    });
    return !FFanOut.Stopped();
}

std::vector<TSkippedPicture> TPictureHasher::TakeSkipped() {
    std::lock_guard lock(FSkippedLock);
    // Puts the skips back in the order of the list given to Run.
    std::sort(FSkipped.begin(), FSkipped.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TSkippedPicture> out;
    out.reserve(FSkipped.size());
    for (auto& [index, skipped] : FSkipped)
        out.push_back(std::move(skipped));
    // Emptied, so a second call returns only skips recorded since.
    FSkipped.clear();
    return out;
}

TPictureInfo TPictureHasher::Hash(TDuplicateFile& file) {
    std::int64_t mtime = 0, ctime = 0;
    // Only with the walk's stamps can a cache key be built without opening the file.
    const bool stamped = file.TakeStamp(mtime, ctime);
    THashEntry entry;
    TPictureInfo info;
    if (FCache && stamped) {
        const THashKey walked{file.Device(), file.Inode, file.FileSize, mtime, ctime};
        // A stored entry whose picture field does not unpack falls through to a normal decode.
        if (FCache->Find(walked, entry) && TPictureInfo::Unpack(entry.Picture, info)) {
            FCacheHits.fetch_add(1, std::memory_order_relaxed);
            return info;
        }
    }
    bool cacheable = false;
    THashKey key;
    const TPictureSkip skip = Decode(file, info, cacheable, key);
    // A failed decode is returned as 0 x 0 with the reason in Hash. IsPicture is then false, and
    // Packed still carries the reason into the cache.
    if (skip != psNone)
        info = TPictureInfo{skip, 0, 0};
    // A file changed within the clock's tick of this read could keep its key with other
    // content: such a hash is used but not kept.
    if (FCache && cacheable && THashCache::Settled(key, THashCache::NowNs())) {
        THashEntry fresh;
        fresh.Picture = info.Packed();
        FCache->Store(key, fresh);
    }
    return info;
}

TPictureSkip TPictureHasher::Decode(TDuplicateFile& file, TPictureInfo& info, bool& cacheable,
                                    THashKey& key) {
    const TCandidateFile candidate(file);
    // A file that cannot be opened, or whose size differs from the walk's, has no key here, so
    // nothing is cached for it.
    if (!candidate.IsOpen() || candidate.Size() != file.FileSize)
        return psUnreadable;
    key = candidate.Key();
    // From here the outcome belongs to this key; a failing read below clears the flag again.
    cacheable = true;
    if (candidate.Size() == 0)
        return psEmpty;
    std::array<std::uint8_t, TPictureDecoder::kHeadBytes> head{};
    // At most kHeadBytes are read; a 10-byte file reads all 10.
    const std::size_t headSize =
        static_cast<std::size_t>(std::min<std::int64_t>(candidate.Size(), head.size()));
    if (!candidate.ReadAt(head.data(), headSize, 0)) {
        cacheable = false;
        return psUnreadable;
    }
    // Without a decoder, every file is taken as no picture.
    if (!FDecoder || !FDecoder->Sniff(head.data(), headSize))
        return psNotPicture;
    // Checked after the sniff, so a large file that is no picture counts as not a picture rather
    // than too large.
    if (candidate.Size() > kMaxFileBytes)
        return psTooLarge;
    const auto size = static_cast<std::size_t>(candidate.Size());
    const auto data = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    // The size is checked again after the read: a file that grew or shrank during it gives no hash
    // and no cache entry.
    if (!candidate.ReadAt(data.get(), size, 0) || !candidate.CurrentSizeIs(file.FileSize)) {
        cacheable = false;
        return psUnreadable;
    }
    TGreyPicture grey;
    const TPictureSkip skip = FDecoder->Decode(data.get(), size, kDecodeSide, grey);
    // How long a picture takes depends on the machine's load: a later scan tries again.
    if (skip == psTimedOut)
        cacheable = false;
    if (skip != psNone)
        return skip;
    // Decoder output whose pixel count does not match its size, or that lacks a full size, is
    // taken as damaged rather than hashed.
    if (grey.Width <= 0 || grey.Height <= 0 || grey.FullWidth == 0 || grey.FullHeight == 0 ||
        grey.Pixels.size() !=
            static_cast<std::size_t>(grey.Width) * static_cast<std::size_t>(grey.Height))
        return psDamaged;
    FDecoded.fetch_add(1, std::memory_order_relaxed);
    info.Hash = PerceptualHash(grey.Pixels.data(), grey.Width, grey.Height);
    // The full size is recorded, not the reduced size decoded for kDecodeSide.
    info.Width = grey.FullWidth;
    info.Height = grey.FullHeight;
    return psNone;
}
