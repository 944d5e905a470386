// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"
#include "engine/HashCache.h"
#include "platform/PinnedFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TMd5Context;

/// Size from which the sample mode reads only the first and last KiB of a file.
inline constexpr std::int64_t kSampleThreshold = 8192;
/// The length of each end of a file that its sample digest covers.
inline constexpr std::size_t kSampleEnd = 1024;

/// The largest chunk read from a file at once.
inline constexpr std::size_t kReadChunk = 512 << 10;

/// Whether a file of size needs more than its sample for its digest: in the whole-content
/// mode, from kSampleThreshold bytes on. Every other file's first read gives its digest.
inline bool NeedsWholeRead(bool wholeMode, std::int64_t size) {
    return wholeMode && size >= kSampleThreshold;
}

/// MD5 of a file: of its whole content, or, when whole is false and the file has 8192 bytes
/// or more, of its first 1024 bytes followed by its last 1024 bytes. No digest when the file
/// cannot be opened or read, or is not a regular file. path is absolute; no link is
/// followed on the way to the file, nor the file's own name if it is one.
TMd5Digest GetFileMd5(const std::string& path, bool whole);

/// The same digest of the file open for reading at fd, which stays open, its offset
/// unmoved. For callers that have pinned the file and checked which one it is.
TMd5Digest GetFileMd5(int fd, bool whole);

/// A regular file open for reading, with its size and cache key when opened.
///
/// A candidate is opened through this thread's folder cache without following a link, and
/// only when its name still holds the file that the walk saw (device and inode): a name that
/// now holds another file counts as one that could not be opened. The bytes read are counted
/// per thread until ThreadDone.
class TCandidateFile final {
public:
    explicit TCandidateFile(const TDuplicateFile& file);
    /// name in the folder open at folderFd; with expected known, checked to be that file.
    TCandidateFile(int folderFd, const char* name, const platform::TFileIdentity& expected = {});
    /// A descriptor the caller keeps: never closed here, its offset never moved.
    static TCandidateFile Borrowed(int fd);
    ~TCandidateFile() { Close(); }
    TCandidateFile(TCandidateFile&& other) noexcept
        : FFd(other.FFd), FSize(other.FSize), FKey(other.FKey), FOwned(other.FOwned) {
        other.FFd = -1;
    }
    TCandidateFile(const TCandidateFile&) = delete;
    TCandidateFile& operator=(const TCandidateFile&) = delete;

    bool IsOpen() const { return FFd >= 0; }
    int Fd() const { return FFd; }
    std::int64_t Size() const { return FSize; }
    /// The cache key of the file as opened; Size -1 when it is not open.
    const THashKey& Key() const { return FKey; }
    void Close();

    void AdviseSequential() const;
    /// Reads exactly length bytes at offset; false on an error or an early end.
    bool ReadAt(void* buffer, std::size_t length, std::int64_t offset) const;
    bool CurrentSizeIs(std::int64_t size) const;
    /// The whole digest, or the sample digest (whole false, 8 KiB or more); none on failure.
    TMd5Digest Hash(bool whole, TMd5Context& md5) const;

    /// The folder of file, opened without following a link through this thread's cache of
    /// the last folder used; -1 on failure.
    static int FolderOf(const TDuplicateFile& file);
    /// Ends this thread's reading: closes its cached folder and returns the content bytes it
    /// read since the last call.
    static std::uint64_t ThreadDone();

private:
    TCandidateFile(int fd, bool owned) : FFd(fd), FOwned(owned) {}
    bool Check(const platform::TFileIdentity& expected);
    TMd5Digest HashToEnd(TMd5Context& md5) const;
    TMd5Digest HashSample(TMd5Context& md5) const;

    int FFd;
    std::int64_t FSize = -1;
    THashKey FKey{0, 0, -1, 0, 0};
    bool FOwned = true;
};

/// What a candidate's digest covers as GetFileMd5 takes it, read into buffer (room for
/// kSampleThreshold bytes), trusting the size that the walk saw for the reads: the length to
/// hash. Whenever what is read does not fit that size, the file changed since the walk, and
/// the careful path that goes by the size it has now gives digest at once instead. key is
/// the file's cache key as opened.
std::optional<std::size_t> CandidateContent(const TDuplicateFile& file, bool whole, THashKey& key,
                                            char* buffer, TMd5Digest& digest);

/// Whether the content of these files seems to be in the page cache: a read that may not
/// wait for the disk is tried on a few of them, spread over the list. Unknown (a file system
/// that cannot tell) counts as not cached.
bool SeemsCached(const std::vector<TDuplicateFile*>& files);
