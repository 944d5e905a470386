/*
 * Restores a zip backup by opening it read-only and walking its entries in index order. Each
 * accepted entry is written to the absolute path its name gives. Run drives RestoreEntries, which
 * filters names through CheckEntryName and passes each file to RestoreEntry. RestoreEntry creates
 * missing folders, copies the data into a fresh temporary file through CopyContent, carries over
 * the old file's mode, flushes it and renames it over the target. The folders that received files
 * are flushed by SyncFolders only after every entry succeeded.
 */
#include "app/ArchiveRestorer.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

constexpr std::size_t kBlock = 1 << 20;

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string SystemText(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

// Splits the name at each '/' and looks for a segment that is exactly "..": "/a/../b" yields "",
// "a", "..", "b" and is caught, while "/a/..b" is not. The loop runs until start passes the size,
// so the segment after a trailing slash is checked too.
bool HasParentRef(const std::string& name) {
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Targets always start with '/' once CheckEntryName has passed them, so rfind finds a slash:
// "/etc/x" gives "/etc", and "/x" gives "/" rather than an empty string.
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Creates each prefix ending at a '/' and then the whole path: "/a/b" makes "/a", then "/a/b".
// EEXIST is accepted at every level, even when a non-folder holds the name; that case fails later,
// when the temporary file is opened in it.
bool MakeFolders(const std::string& folder, std::string& error) {
    for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        const std::string part = folder.substr(0, pos);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            error = SystemText(part);
            return false;
        }
    }
    return true;
}

// A fresh file beside the target, created with the umask's permissions as any new file.
TUniqueFd CreateTemp(const std::string& folder, std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + (folder == "/" ? "" : "/") + ".trk-restore-" + std::to_string(::getpid()) +
               "-" + std::to_string(counter.fetch_add(1));
        TUniqueFd fd(
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        // Only EEXIST leads to another name. Any other failure returns the invalid descriptor with
        // errno still set for the caller's message.
        if (fd.Valid() || errno != EEXIST)
            return fd;
    }
    return TUniqueFd();
}

bool AllZero(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (data[i])
            return false;
    return true;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A replaced file keeps its permissions; the restore brings back content only.
bool KeepMode(int fd, const std::string& target) {
    struct stat st {};
    // A missing target, or one that is not a regular file, leaves the temporary file with its own
    // permissions. lstat keeps a link at the target from lending its pointee's mode.
    if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    return ::fchmod(fd, st.st_mode & 07777) == 0;
}

} // namespace

TArchiveRestorer::TArchiveRestorer(std::string Archive, const std::atomic<bool>* Stop)
    : FArchive(std::move(Archive)), FStop(Stop) {}

std::optional<TSkipReason> TArchiveRestorer::CheckEntryName(const std::string& Name, bool IsLink) {
    if (Name.empty() || Name[0] != '/')
        return skNotAbsolute;
    if (HasParentRef(Name))
        return skParentRef;
    if (IsLink)
        return skLink;
    return std::nullopt;
}

TRestoreReport TArchiveRestorer::Run() {
    TRestoreReport report;
    report.Archive = FArchive;
    int error = 0;
    zip* archive = zip_open(FArchive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        report.Error = FArchive + ": " + ZipErrorText(error);
        return report;
    }
    // SyncFolders runs only when every entry succeeded, and its failure message lands in
    // report.Error too.
    const bool restored = RestoreEntries(archive, report) && SyncFolders(report.Error);
    zip_discard(archive);
    report.Completed = restored && report.Skipped.empty();
    return report;
}

bool TArchiveRestorer::RestoreEntries(zip* Archive, TRestoreReport& Report) {
    const zip_int64_t count = zip_get_num_entries(Archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // Checked before each entry. Files restored so far stay in place, but their folders are
        // not synced, because Run skips SyncFolders on failure.
        if (Stopped()) {
            Report.Error = FArchive + ": the restore was cancelled";
            return false;
        }
        const char* raw = zip_get_name(Archive, index, ZIP_FL_ENC_RAW);
        if (!raw) {
            Report.Error = FArchive + ": " + zip_strerror(Archive);
            return false;
        }
        const std::string name = raw;
        if (!name.empty() && name.back() == '/')
            continue; // a folder entry: folders come with their files
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // On a Unix-made entry the upper 16 bits of the external attributes hold st_mode. Entries
        // from other systems, or whose attributes cannot be read, count as not links.
        const bool link =
            zip_file_get_external_attributes(Archive, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && S_ISLNK(static_cast<mode_t>(attributes >> 16));
        if (const std::optional<TSkipReason> reason = CheckEntryName(name, link)) {
            Report.Skipped.push_back({name, *reason});
            continue;
        }
        if (!RestoreEntry(Archive, index, name, Report.Error))
            return false;
        ++Report.Restored;
    }
    return true;
}

bool TArchiveRestorer::RestoreEntry(zip* Archive, std::uint64_t Index, const std::string& Target,
                                    std::string& Error) {
    const std::string folder = ParentOf(Target);
    if (!MakeFolders(folder, Error))
        return false;
    std::string temp;
    TUniqueFd fd = CreateTemp(folder, temp);
    if (!fd.Valid()) {
        Error = SystemText(folder);
        return false;
    }
    // The order keeps the target name pointing only at a complete, flushed file: content, mode and
    // fsync come before the close, and the close comes before the rename. Short-circuiting stops
    // at the first step that fails.
    if (!CopyContent(Archive, Index, fd.Get(), Error) || !KeepMode(fd.Get(), Target) ||
        ::fsync(fd.Get()) != 0 || !fd.Reset() || ::rename(temp.c_str(), Target.c_str()) != 0) {
        if (Error.empty())
            Error = SystemText(Target);
        ::unlink(temp.c_str());
        return false;
    }
    FFolders.insert(folder);
    return true;
}

bool TArchiveRestorer::CopyContent(zip* Archive, std::uint64_t Index, int Fd, std::string& Error) {
    zip_stat_t stat;
    zip_file_t* file = zip_stat_index(Archive, Index, 0, &stat) == 0
                           ? zip_fopen_index(Archive, Index, 0)
                           : nullptr;
    if (!file) {
        Error = FArchive + ": " + zip_strerror(Archive);
        return false;
    }
    std::vector<char> block(kBlock);
    zip_uint64_t total = 0;
    bool ok = true;
    while (ok) {
        if (Stopped()) {
            Error = FArchive + ": the restore was cancelled";
            ok = false;
            break;
        }
        const zip_int64_t n = zip_fread(file, block.data(), block.size());
        if (n <= 0) {
            if (n < 0)
                Error = FArchive + ": " + zip_file_strerror(file);
            ok = n == 0;
            break;
        }
        const auto size = static_cast<std::size_t>(n);
        // A hole instead of zeros: a sparse file comes back sparse, and quickly.
        ok = AllZero(block.data(), size) ? ::lseek(Fd, n, SEEK_CUR) >= 0
                                         : WriteAll(Fd, block.data(), size);
        // Hole bytes count too, so total is the entry's length whether or not bytes were written.
        total += static_cast<zip_uint64_t>(n);
    }
    zip_fclose(file);
    if (ok && (stat.valid & ZIP_STAT_SIZE) && total != stat.size) {
        Error = FArchive + ": the entry's size does not match its data";
        return false;
    }
    // The truncate gives the file its length when it ends in a hole. A 3 MiB entry of zeros makes
    // three seeks and no writes, then ftruncate sets the size to 3145728.
    return ok && ::ftruncate(Fd, static_cast<off_t>(total)) == 0;
}

bool TArchiveRestorer::SyncFolders(std::string& Error) const {
    // The set holds each folder once, so the folder's renames are made durable by a single flush.
    for (const std::string& folder : FFolders) {
        TUniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.Valid() || ::fsync(fd.Get()) != 0) {
            Error = SystemText(folder);
            return false;
        }
    }
    return true;
}
