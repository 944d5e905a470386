/*
 * Decides whether a checked file may still be deleted by comparing it with what the scan recorded.
 * Check first runs StillAsScanned on type, size and modification time. Only with verification on
 * and IsDigestMode true does CheckContent go further. In the sample-MD5 mode it compares the whole
 * content with the first intact kept copy of the group, and falls back to recomputing the digest
 * when the group keeps none. Each refusal is a TGuardResult, which RefusalText turns into the
 * message shown.
 */
#include "app/DeleteGuard.h"

#include "platform/UniqueFd.h"
#include "config/LangText.h"
#include "engine/ContentHasher.h"
#include "platform/LocalTime.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// About 0.1 ms: the scan and this check convert the same nanoseconds the same way, so only
// a change of the file tells them apart.
constexpr double kTimeTolerance = 1e-9;
constexpr std::size_t kCompareBlock = 1 << 20;

TUniqueFd OpenToRead(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging when the path now names a FIFO.
    return TUniqueFd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// Fills the buffer unless the file ends first; the count read, or -1.
ssize_t ReadBlock(int fd, char* buffer, std::size_t size) {
    // Reads until the block is full or the file ends, so both files are compared in aligned blocks
    // even after short reads.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Whole content of two files, block by block; Error set when one could not be read.
bool SameContent(const std::string& a, const std::string& b, int& error) {
    TUniqueFd fa = OpenToRead(a);
    TUniqueFd fb = OpenToRead(b);
    if (!fa.Valid() || !fb.Valid()) {
        error = errno;
        return false;
    }
    std::vector<char> blockA(kCompareBlock), blockB(kCompareBlock);
    for (;;) {
        const ssize_t na = ReadBlock(fa.Get(), blockA.data(), kCompareBlock);
        const ssize_t nb = ReadBlock(fb.Get(), blockB.data(), kCompareBlock);
        if (na < 0 || nb < 0) {
            error = errno;
            return false;
        }
        // Files of different length differ in the count of their last block: 3 bytes against 5
        // fails here without reading further.
        if (na != nb || std::memcmp(blockA.data(), blockB.data(), static_cast<std::size_t>(na)))
            return false;
        if (na == 0)
            return true;
    }
}

} // namespace

bool StillAsScanned(const TDuplicateFile& File, int& Error) {
    struct stat st {};
    if (::lstat(File.FileName().c_str(), &st) != 0) {
        Error = errno;
        return false;
    }
    Error = 0;
    const double lastTime = platform::UnixToLocalDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    // lstat does not follow links, so a symbolic link now at the path fails S_ISREG and counts as
    // changed.
    return S_ISREG(st.st_mode) && st.st_size == File.FileSize &&
           std::fabs(lastTime - File.LastTime) <= kTimeTolerance;
}

TDeleteGuard::TDeleteGuard(TDuplicateType Mode, bool VerifyBeforeDelete)
    : FMode(Mode), FVerify(VerifyBeforeDelete) {}

TGuardResult TDeleteGuard::Check(std::span<const TItemRow> Rows, std::size_t Index) const {
    int error = 0;
    if (!StillAsScanned(*Rows[Index].DupFile, error)) {
        // ENOTDIR means a folder on the path became something else, which also leaves nothing at
        // the path.
        if (error == ENOENT || error == ENOTDIR)
            return {rfGone, ENOENT};
        // A false result with error 0 means the file exists but is not as scanned.
        return {error ? rfUnreadable : rfChanged, error};
    }
    if (!FVerify || !IsDigestMode(FMode))
        return {};
    return CheckContent(Rows, Index);
}

TGuardResult TDeleteGuard::CheckContent(std::span<const TItemRow> Rows, std::size_t Index) const {
    const TDuplicateFile& file = *Rows[Index].DupFile;
    if (FMode == dtMd5Part) {
        if (const std::optional<TGuardResult> kept = CompareWithKeptCopy(Rows, Index))
            return *kept;
    }
    // No kept copy to compare with (or the whole-MD5 mode): the digest of the scan's kind.
    const TMd5Digest digest = GetFileMd5(file.FileName(), FMode == dtMd5);
    if (digest.Empty())
        return {rfUnreadable, EIO};
    return digest == file.Md5 ? TGuardResult{} : TGuardResult{rfChanged, 0};
}

std::optional<TGuardResult> TDeleteGuard::CompareWithKeptCopy(std::span<const TItemRow> Rows,
                                                              std::size_t Index) const {
    const std::uint32_t group = Rows[Index].Group;
    std::size_t first = Index;
    // Walks back to the group's first row, relying on a group's rows being adjacent. With Index 6
    // and rows 4 to 7 in the group, the scan starts at row 4.
    while (first > 0 && Rows[first - 1].Group == group)
        --first;
    bool anyKept = false;
    for (std::size_t i = first; i < Rows.size() && Rows[i].Group == group; ++i) {
        if (Rows[i].Checked || Rows[i].Deleted)
            continue;
        anyKept = true;
        int error = 0;
        // A kept copy that changed is passed over for the next one; only the first intact copy
        // decides.
        if (!StillAsScanned(*Rows[i].DupFile, error))
            continue;
        if (SameContent(Rows[Index].DupFile->FileName(), Rows[i].DupFile->FileName(), error))
            return TGuardResult{};
        return TGuardResult{error ? rfUnreadable : rfContentDiffers, error};
    }
    if (!anyKept)
        return std::nullopt;
    // The group keeps copies, but none was still as scanned.
    return TGuardResult{rfKeptCopyChanged, 0};
}

std::string RefusalText(const TGuardResult& Result) {
    switch (Result.Refusal) {
    case rfNone:
        return {};
    case rfChanged:
        return GetLangText("Message", "FileChanged", "The file has changed since the scan");
    case rfContentDiffers:
        return GetLangText("Message", "FileDiffers",
                           "Its content differs from the copy that is kept");
    case rfKeptCopyChanged:
        return GetLangText("Message", "KeptCopyChanged",
                           "The copy that is kept has changed or is gone");
    case rfGone:
    case rfUnreadable:
        break;
    }
    // An error of 0 falls back to EIO, so the text is never an empty "success" message.
    return std::strerror(Result.Error > 0 ? Result.Error : EIO);
}
