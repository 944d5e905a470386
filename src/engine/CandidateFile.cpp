// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/CandidateFile.h"

#include "engine/Md5Context.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kAdviseSequentialFrom = 1 << 20;

// Non-blocking, so that a file replaced by a pipe since the walk cannot hang the search.
constexpr int kReadFlags = O_NONBLOCK | O_NOCTTY | O_NOATIME;

// File content read on this thread since its last ThreadDone.
thread_local std::uint64_t tBytesRead = 0;

int OpenForReading(int folderFd, const char* name) {
    return platform::OpenFileNoFollow(folderFd, name, kReadFlags).Release();
}

// The folder of the last file opened on this thread. Candidates are taken folder by folder,
// so most opens resolve only the name instead of the whole path again. The folder is
// reached without following a link, so a folder swapped for one since the walk is not read.
class TFolderCache {
public:
    int FolderOf(const TDuplicateFile& file) {
        if (file.FolderKey() != FFolder) {
            FFd = platform::OpenFolderNoFollow(file.FolderPath());
            FFolder = file.FolderKey();
        }
        FLastSeen = FFolder;
        return FFd.Get();
    }
    // The file opened for reading. Its folder is kept open once two files of it come in a
    // row; a file that comes alone from its folder (as the files of one size do, from all
    // over the tree) is opened by its whole path in one call instead of three.
    int OpenFile(const TDuplicateFile& file) {
        if (file.FolderKey() != FFolder && file.FolderKey() != FLastSeen &&
            file.FolderLength() + std::strlen(file.Name) < PATH_MAX) {
            FLastSeen = file.FolderKey();
            const int fd = OpenForReading(AT_FDCWD, file.FileName().c_str());
            if (fd >= 0 || errno != ENOSYS)
                return fd;
        }
        const int folder = FolderOf(file);
        return folder < 0 ? -1 : OpenForReading(folder, file.Name);
    }
    void Release() {
        FFd.Reset();
        FFolder = nullptr;
        FLastSeen = nullptr;
    }

private:
    const void* FFolder = nullptr;
    const void* FLastSeen = nullptr;
    TUniqueFd FFd;
};

thread_local TFolderCache tFolders;

TMd5Context& ThreadMd5() {
    thread_local TMd5Context md5;
    return md5;
}

} // namespace

TCandidateFile::TCandidateFile(const TDuplicateFile& file) : FFd(tFolders.OpenFile(file)) {
    if (!Check({file.Device(), file.Inode}))
        Close();
}

TCandidateFile::TCandidateFile(int folderFd, const char* name,
                               const platform::TFileIdentity& expected)
    : FFd(OpenForReading(folderFd, name)) {
    if (!Check(expected))
        Close();
}

TCandidateFile TCandidateFile::Borrowed(int fd) {
    TCandidateFile file(fd, false);
    if (!file.Check({}))
        file.FFd = -1;
    return file;
}

void TCandidateFile::Close() {
    if (FFd >= 0 && FOwned)
        close(FFd);
    FFd = -1;
}

bool TCandidateFile::Check(const platform::TFileIdentity& expected) {
    struct stat st {};
    if (FFd < 0 || fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (expected.Known() && platform::IdentityOf(st) != expected)
        return false;
    FSize = st.st_size;
    FKey = THashKey::Of(st);
    return true;
}

void TCandidateFile::AdviseSequential() const {
    if (FSize >= kAdviseSequentialFrom)
        posix_fadvise(FFd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool TCandidateFile::ReadAt(void* buffer, std::size_t length, std::int64_t offset) const {
    if (!platform::ReadFullyAt(FFd, buffer, length, offset))
        return false;
    tBytesRead += length;
    return true;
}

bool TCandidateFile::CurrentSizeIs(std::int64_t size) const {
    struct stat st {};
    return FFd >= 0 && fstat(FFd, &st) == 0 && st.st_size == size;
}

TMd5Digest TCandidateFile::HashToEnd(TMd5Context& md5) const {
    // Grows to the largest file read whole on this thread, at most one chunk; small
    // files, the usual case, never cost a large buffer.
    thread_local std::unique_ptr<char[]> buffer;
    thread_local std::size_t capacity = 0;
    const std::size_t chunk = static_cast<std::size_t>(
        std::clamp<std::int64_t>(FSize + 1, 16 * 1024, static_cast<std::int64_t>(kReadChunk)));
    if (capacity < chunk) {
        buffer = std::make_unique_for_overwrite<char[]>(chunk);
        capacity = chunk;
    }
    AdviseSequential();
    md5.Reset();
    std::int64_t total = 0;
    for (;;) {
        const ssize_t got = pread(FFd, buffer.get(), chunk, total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        if (got == 0)
            break;
        tBytesRead += static_cast<std::uint64_t>(got);
        md5.Update(buffer.get(), static_cast<std::size_t>(got));
        total += got;
        // A short read of a regular file is its end: spare the read that returns 0.
        if (static_cast<std::size_t>(got) < chunk && total >= FSize)
            break;
    }
    return md5.Final();
}

TMd5Digest TCandidateFile::HashSample(TMd5Context& md5) const {
    char sample[2 * kSampleEnd];
    if (!ReadAt(sample, kSampleEnd, 0) ||
        !ReadAt(sample + kSampleEnd, kSampleEnd, FSize - static_cast<std::int64_t>(kSampleEnd)))
        return {};
    md5.Reset();
    md5.Update(sample, sizeof sample);
    return md5.Final();
}

TMd5Digest TCandidateFile::Hash(bool whole, TMd5Context& md5) const {
    if (!IsOpen())
        return {};
    return whole || FSize < kSampleThreshold ? HashToEnd(md5) : HashSample(md5);
}

int TCandidateFile::FolderOf(const TDuplicateFile& file) {
    return tFolders.FolderOf(file);
}

std::uint64_t TCandidateFile::ThreadDone() {
    tFolders.Release();
    const std::uint64_t read = tBytesRead;
    tBytesRead = 0;
    return read;
}

TMd5Digest GetFileMd5(const std::string& path, bool whole) {
    const auto [folder, name] = platform::SplitFolderName(path);
    const TUniqueFd folderFd = platform::OpenFolderNoFollow(folder);
    if (!folderFd.Valid() || name.empty())
        return {};
    return TCandidateFile(folderFd.Get(), std::string(name).c_str()).Hash(whole, ThreadMd5());
}

TMd5Digest GetFileMd5(int fd, bool whole) {
    return TCandidateFile::Borrowed(fd).Hash(whole, ThreadMd5());
}

std::optional<std::size_t> CandidateContent(const TDuplicateFile& file, bool whole, THashKey& key,
                                            char* buffer, TMd5Digest& digest) {
    const TCandidateFile handle(file);
    key = handle.Key();
    digest = {};
    if (!handle.IsOpen())
        return std::nullopt;
    if (file.FileSize < kSampleThreshold) {
        ssize_t got;
        do
            got = pread(handle.Fd(), buffer, kSampleThreshold, 0);
        while (got < 0 && errno == EINTR);
        if (got > 0)
            tBytesRead += static_cast<std::uint64_t>(got);
        if (got == file.FileSize)
            return static_cast<std::size_t>(got);
    } else if (!whole) {
        // One byte more than the tail: getting it means the file has grown since the walk.
        static_assert(2 * kSampleEnd + 1 <= kSampleThreshold);
        const auto tail = static_cast<off_t>(file.FileSize - static_cast<std::int64_t>(kSampleEnd));
        const bool read =
            pread(handle.Fd(), buffer, kSampleEnd, 0) == kSampleEnd &&
            pread(handle.Fd(), buffer + kSampleEnd, kSampleEnd + 1, tail) == kSampleEnd;
        tBytesRead += 2 * kSampleEnd;
        if (read)
            return 2 * kSampleEnd;
    }
    digest = handle.Hash(whole, ThreadMd5());
    return std::nullopt;
}

bool SeemsCached(const std::vector<TDuplicateFile*>& files) {
    constexpr std::size_t kProbes = 32;
    const std::size_t step = std::max<std::size_t>(1, files.size() / kProbes);
    std::size_t asked = 0, cached = 0;
    for (std::size_t i = 0; i < files.size() && asked < kProbes; i += step) {
        const TCandidateFile handle(*files[i]);
        tFolders.Release();
        if (!handle.IsOpen() || handle.Size() == 0)
            continue;
        char byte;
        iovec vec{&byte, 1};
        ++asked;
        if (preadv2(handle.Fd(), &vec, 1, 0, RWF_NOWAIT) == 1)
            ++cached;
    }
    return asked > 0 && cached * 10 >= asked * 9;
}
