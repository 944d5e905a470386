// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup/ArchiveRestorer.h"

#include "app/backup/RestoreJournal.h"
#include "app/backup/ZipErrorText.h"
#include "app/deletion/DeletedList.h"
#include "app/deletion/TemporaryNames.h"
#include "platform/PinnedFile.h"
#include "platform/UniqueFd.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

// The size of the buffer used both for CRC checks and for copying: 1 << 20 is 1048576 bytes.
constexpr std::size_t kBlock = 1 << 20;
// The extended-timestamp extra field: a flags byte, then the modification time in seconds.
constexpr zip_uint16_t kExtendedTimestamp = 0x5455;
// Names tried for a copy kept beside a different file before the entry counts as failed.
constexpr int kMaxBesideNames = 1000;

// Gives "path: message". errno is read when the call is made, so callers that saved an error
// earlier pass it in instead.
std::string SystemText(const std::string& path, int error = errno) {
    return path + ": " + std::strerror(error);
}

// Walks the '/'-separated parts and matches only a part that is exactly "..": "/a/../b" gives
// true, "/a/..b" does not. Because start may equal size, the last part is checked as well.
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

// Built once, on the first call; C++ makes the initialisation of a static local thread-safe.
const std::array<std::uint32_t, 256>& CrcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// ZIP's CRC-32, continued over another block.
std::uint32_t Crc32(std::uint32_t crc, const char* data, std::size_t size) {
    const auto& table = CrcTable();
    // Inverting on the way in and on the way out lets calls chain: starting from 0, feeding a and
    // then b gives the CRC of a followed by b.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool AllZero(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (data[i])
            return false;
    return true;
}

// What a new file gets when the archive does not say: 0666 under the process's umask, read
// without changing it (umask() would, for every thread at once).
mode_t DefaultMode() {
    // 022 is used when /proc cannot be read or has no Umask line. With Umask 0027, the mode is
    // 0666 & ~0027 = 0640.
    mode_t mask = 022;
    TUniqueFd fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    char text[4096];
    // At most 4095 bytes are read, which leaves room for the terminating zero.
    const ssize_t n = fd.Valid() ? ::read(fd.Get(), text, sizeof text - 1) : -1;
    if (n > 0) {
        text[n] = '\0';
        // The leading newline matches only a line that begins with "Umask:"; the +7 skips those
        // seven characters, and strtoul reads octal after skipping the tab.
        if (const char* line = std::strstr(text, "\nUmask:"))
            mask = static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8)) & 0777;
    }
    return 0666 & ~mask;
}

// A fresh temporary beside the target, private until it is complete.
TUniqueFd CreateTemp(int folder, std::string& name) {
    static const char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Each thread has its own generator, so no state is shared between restoring threads.
    thread_local std::mt19937 random{std::random_device{}()};
    const std::string prefix = RestoreTempPrefix(::getpid());
    // Up to 100 random six-letter names are tried. Only a name that is taken moves on to the next
    // try; any other error returns the invalid descriptor with errno set for the caller.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < 6; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        // O_EXCL and O_NOFOLLOW never open a file or a link that is already there. The mode 0600
        // keeps the file private until fchmod sets the final bits.
        TUniqueFd fd(::openat(folder, name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.Valid() || errno != EEXIST)
            return fd;
    }
    return TUniqueFd();
}

// 0, or errno; never replaces what stands at To.
int RenameNoReplace(int folder, const std::string& from, const std::string& to) {
    // With RENAME_NOREPLACE the rename fails with EEXIST rather than overwriting what is there.
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name too.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return errno;
    ::unlinkat(folder, from.c_str(), 0);
    return 0;
}

// Two stats name the same file when their identities, that is device and inode, are equal.
bool SameFile(const struct stat& a, const struct stat& b) {
    return platform::IdentityOf(a) == platform::IdentityOf(b);
}

} // namespace

// One file entry. Path is the raw archive name and Folder plus Name is that name split. Mode is
// set only when the archive carries Unix permissions, and ModifyTime only when some time is known.
struct TArchiveRestorer::TEntry {
    zip_uint64_t Index = 0;
    std::string Path;
    std::string Folder; ///< ends with '/'
    std::string Name;
    zip_stat_t Stat{};
    std::optional<mode_t> Mode;
    std::optional<std::time_t> ModifyTime;
};

TArchiveRestorer::TArchiveRestorer(std::string Archive, const std::atomic<bool>* Stop,
                                   TConflictQuestion Ask, TRestoreJournal* Journal)
    : FArchive(std::move(Archive)), FStop(Stop), FAsk(std::move(Ask)), FJournal(Journal) {}

TArchiveRestorer::~TArchiveRestorer() {
    if (FZip)
        zip_discard(FZip);
}

std::optional<TSkipReason> TArchiveRestorer::CheckEntryName(const std::string& Name, bool IsLink) {
    // The order decides which reason is reported: "../x" gives skNotAbsolute, and a link with a
    // valid name gives skLink.
    if (Name.empty() || Name[0] != '/')
        return skNotAbsolute;
    if (HasParentRef(Name))
        return skParentRef;
    if (IsLink)
        return skLink;
    return std::nullopt;
}

// "photo.jpg" with 1 gives "photo (restored).jpg", "a.tar.gz" gives "a.tar (restored).gz", and
// ".bashrc" with 2 gives ".bashrc (restored 2)". A Number of 0 or below gives the plain mark.
std::string TArchiveRestorer::RestoredName(const std::string& Name, int Number) {
    const std::string mark =
        Number <= 1 ? std::string(" (restored)") : " (restored " + std::to_string(Number) + ")";
    const std::size_t dot = Name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return Name + mark;
    return Name.substr(0, dot) + mark + Name.substr(dot);
}

TRestoreReport TArchiveRestorer::Run() {
    TRestoreReport report;
    report.Archive = FArchive;
    // Without a record every entry counts; a record that is there but cannot be read must not
    // be taken for its absence, or files the deletion kept would be reverted.
    FDeleted = TDeletedList::Load(FArchive);
    struct stat st {};
    const std::string record = TDeletedList::PathFor(FArchive);
    // lstat tells an absent record (ENOENT) from one that exists but failed to load; any other
    // lstat error also stops the restore.
    if (!FDeleted && (::lstat(record.c_str(), &st) == 0 || errno != ENOENT)) {
        report.Error = record + ": the record of deleted files cannot be read";
        return report;
    }
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency before any entry is used.
    FZip = zip_open(FArchive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!FZip) {
        report.Error = FArchive + ": " + ZipErrorText(error);
        return report;
    }
    // The folders are synced only when every entry went through, because && stops at the first
    // false.
    const bool restored = RestoreEntries(report) && SyncFolders(report.Error);
    zip_discard(FZip);
    // Cleared so the destructor does not discard the archive a second time.
    FZip = nullptr;
    // An archive without any file entry, or with one skipped, refused or not deleted, is not
    // Completed.
    report.Completed = restored && report.Entries > 0 && report.Restored == report.Entries;
    return report;
}

bool TArchiveRestorer::RestoreEntries(TRestoreReport& Report) {
    const zip_int64_t count = zip_get_num_entries(FZip, 0);
    std::vector<std::string> emptyFolders;
    for (zip_int64_t i = 0; i < count; ++i) {
        TEntry entry;
        entry.Index = static_cast<zip_uint64_t>(i);
        if (Stopped()) {
            Report.Error = FArchive + ": the restore was cancelled";
            return false;
        }
        const char* raw = zip_get_name(FZip, entry.Index, ZIP_FL_ENC_RAW);
        if (!raw || zip_stat_index(FZip, entry.Index, 0, &entry.Stat) != 0) {
            Report.Error = FArchive + ": " + zip_strerror(FZip);
            return false;
        }
        entry.Path = raw;
        // Folder entries are not counted in Entries, and a folder the record does not name is left
        // to be made along with its files.
        if (!entry.Path.empty() && entry.Path.back() == '/') {
            // A folder that held no file, which the deletion's record names as removed: made
            // once the files are back. Other folders come with their files.
            if (FDeleted && FDeleted->contains(entry.Path) && !CheckEntryName(entry.Path, false))
                emptyFolders.push_back(entry.Path);
            continue;
        }
        ++Report.Entries;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // The upper 16 bits hold st_mode only when the entry was made on Unix and they are not
        // zero; for example 0100644 << 16 gives a regular file with the bits 0644.
        const bool unixMode =
            zip_file_get_external_attributes(FZip, entry.Index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0;
        const auto mode = static_cast<mode_t>(attributes >> 16);
        if (const std::optional<TSkipReason> reason =
                CheckEntryName(entry.Path, unixMode && S_ISLNK(mode))) {
            Report.Skipped.push_back({entry.Path, *reason});
            continue;
        }
        // With a record, an entry that is not listed counts as NotDeleted and its path is left
        // alone; without one, every entry passes.
        if (FDeleted && !FDeleted->contains(entry.Path)) {
            ++Report.NotDeleted;
            continue;
        }
        // & 0777 drops the file type together with the set-id and sticky bits.
        if (unixMode)
            entry.Mode = mode & 0777;
        zip_uint16_t length = 0;
        const zip_uint8_t* field = nullptr;
        // The central directory is tried first, then the local header. A field counts only with a
        // flags byte and four time bytes, and with flag bit 0 set.
        for (zip_flags_t where : {ZIP_FL_CENTRAL, ZIP_FL_LOCAL}) {
            field = zip_file_extra_field_get_by_id(FZip, entry.Index, kExtendedTimestamp, 0,
                                                   &length, where);
            if (field && length >= 5 && (field[0] & 1))
                break;
            field = nullptr;
        }
        // Four little-endian bytes read as a signed 32-bit number, so 00 00 00 80 gives
        // -2147483648. Without the field, the time libzip's stat gives is used.
        if (field)
            entry.ModifyTime = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(field[1]) | static_cast<std::uint32_t>(field[2]) << 8 |
                static_cast<std::uint32_t>(field[3]) << 16 |
                static_cast<std::uint32_t>(field[4]) << 24);
        else if (entry.Stat.valid & ZIP_STAT_MTIME)
            entry.ModifyTime = entry.Stat.mtime;
        const auto [folder, name] = platform::SplitFolderName(entry.Path);
        entry.Folder = folder;
        entry.Name = name;
        if (!RestoreEntry(entry, Report))
            return false;
    }
    return MakeEmptyFolders(emptyFolders, Report);
}

bool TArchiveRestorer::MakeEmptyFolders(const std::vector<std::string>& Folders,
                                        TRestoreReport& Report) {
    for (const std::string& entry : Folders) {
        // Drops the trailing '/': "/a/b/" becomes "/a/b".
        const std::string folder = entry.substr(0, entry.size() - 1);
        // The descriptor is closed at once, since only creating the folder matters here.
        if (!platform::CreateFolderNoFollow(folder, 0777).Valid()) {
            Report.Error = errno == ELOOP || errno == ENOTDIR
                               ? folder + ": a folder on the way is a link or not a folder"
                               : SystemText(folder);
            return false;
        }
    }
    return true;
}

bool TArchiveRestorer::RestoreEntry(const TEntry& Entry, TRestoreReport& Report) {
    std::string& error = Report.Error;
    // All later calls work relative to this descriptor, so a link swapped in on the path
    // afterwards is never followed.
    const TUniqueFd folder = platform::CreateFolderNoFollow(Entry.Folder, 0777);
    if (!folder.Valid()) {
        error = errno == ELOOP || errno == ENOTDIR
                    ? Entry.Folder + ": a folder on the way is a link or not a folder"
                    : SystemText(Entry.Folder);
        return false;
    }
    struct stat found {};
    // Found keeps what stood at the name when the plan was made; Place compares it against the
    // name again before it replaces.
    TPlan plan = PlanFor(folder.Get(), Entry, found, error);
    switch (plan) {
    case plFailed:
        return false;
    case plSame:
        ++Report.Restored;
        return true;
    case plSkip:
        Report.Skipped.push_back({Entry.Path, skKeptExisting});
        return true;
    default:
        break;
    }
    // Refused before a byte is written: a full disk would fail it halfway.
    struct statvfs space {};
    // Only checked when the size is known. For example 1000 free blocks of 4096 bytes make 4096000
    // bytes, so a 5 MB entry is skipped as skNoSpace and the restore goes on.
    if ((Entry.Stat.valid & ZIP_STAT_SIZE) && ::fstatvfs(folder.Get(), &space) == 0 &&
        Entry.Stat.size > static_cast<zip_uint64_t>(space.f_bavail) * space.f_frsize) {
        Report.Skipped.push_back({Entry.Path, skNoSpace});
        return true;
    }
    // Noted before the temporary exists, so every folder that may hold one is in the journal.
    if (FJournal)
        FJournal->Add(Entry.Folder);
    std::string temp;
    TUniqueFd fd = CreateTemp(folder.Get(), temp);
    if (!fd.Valid()) {
        error = SystemText(Entry.Folder);
        return false;
    }
    const mode_t mode = Entry.Mode ? *Entry.Mode : DefaultMode();
    bool written = CopyContent(Entry, fd.Get(), error) && ::fchmod(fd.Get(), mode) == 0;
    if (written && Entry.ModifyTime) {
        // The access time becomes the current time, and the modification time comes from the
        // archive with 0 nanoseconds.
        const timespec times[2] = {{0, UTIME_NOW}, {*Entry.ModifyTime, 0}};
        written = ::futimens(fd.Get(), times) == 0;
    }
    // The data reaches the disk before the rename makes it visible, and a failing close counts as
    // a failed write.
    written = written && ::fsync(fd.Get()) == 0 && fd.Reset();
    if (written)
        plan = Place(folder.Get(), temp, Entry, plan, found, error);
    if (!written || plan == plFailed || plan == plSkip) {
        // CopyContent sets its own text; an fchmod, futimens, fsync or close failure leaves it
        // empty, and errno then supplies one.
        if (!written && error.empty())
            error = SystemText(Entry.Path);
        ::unlinkat(folder.Get(), temp.c_str(), 0);
        if (plan == plSkip) {
            Report.Skipped.push_back({Entry.Path, skKeptExisting});
            return true;
        }
        return false;
    }
    FFolders.insert(Entry.Folder);
    ++Report.Restored;
    if (plan == plBeside)
        ++Report.RestoredBeside;
    return true;
}

// Asked only once: later conflicts reuse the first answer, and without an asker both files are
// kept.
TConflictAnswer TArchiveRestorer::Answer(const std::string& Path) {
    if (!FAnswer)
        FAnswer = FAsk ? FAsk(Path) : caKeepBoth;
    return *FAnswer;
}

TArchiveRestorer::TPlan TArchiveRestorer::PlanFor(int Folder, const TEntry& Entry,
                                                  struct stat& Found, std::string& Error) {
    // AT_SYMLINK_NOFOLLOW makes a link at the name count as the thing found, never its target.
    // ENOENT means the name is free; any other error fails the entry.
    if (::fstatat(Folder, Entry.Name.c_str(), &Found, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return plNew;
        Error = SystemText(Entry.Path);
        return plFailed;
    }
    // Identical content counts as restored without writing anything or asking.
    if (SameContent(Folder, Entry, Found))
        return plSame;
    switch (Answer(Entry.Path)) {
    case caSkip:
        return plSkip;
    case caReplace:
        // A folder is never replaced by a file.
        return S_ISDIR(Found.st_mode) ? plBeside : plReplace;
    case caKeepBoth:
        break;
    }
    return plBeside;
}

bool TArchiveRestorer::SameContent(int Folder, const TEntry& Entry, const struct stat& Found) {
    // The cheap tests come first (a regular file, size and CRC known, sizes equal), and only then
    // is the content read.
    if (!S_ISREG(Found.st_mode) || !(Entry.Stat.valid & ZIP_STAT_SIZE) ||
        !(Entry.Stat.valid & ZIP_STAT_CRC) ||
        static_cast<zip_uint64_t>(Found.st_size) != Entry.Stat.size)
        return false;
    // O_NONBLOCK keeps a pipe at the name from blocking the open, and the identity check makes
    // sure the file read is the one that was stat'ed.
    TUniqueFd fd(
        ::openat(Folder, Entry.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!fd.Valid() || ::fstat(fd.Get(), &opened) != 0 || !SameFile(opened, Found))
        return false;
    std::vector<char> block(kBlock);
    std::uint32_t crc = 0;
    for (;;) {
        if (Stopped())
            return false;
        const ssize_t n = ::read(fd.Get(), block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        crc = Crc32(crc, block.data(), static_cast<std::size_t>(n));
    }
    return crc == Entry.Stat.crc;
}

// Renames the complete temporary into place as planned. What stands at the path may have
// changed since the plan was made: a name that appeared meanwhile is never overwritten
// unasked, and a file is replaced only if it is still the one the answer was about.
TArchiveRestorer::TPlan TArchiveRestorer::Place(int Folder, const std::string& Temp,
                                                const TEntry& Entry, TPlan Plan, struct stat Found,
                                                std::string& Error) {
    // Up to three rounds. Each time the name changed since the plan, PlanFor plans again from
    // fresh state, with the cached answer, so the user is not asked a second time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (Plan) {
        case plNew: {
            const int result = RenameNoReplace(Folder, Temp, Entry.Name);
            // EEXIST means a name appeared since the plan, so the loop plans again.
            if (result == 0)
                return plNew;
            if (result != EEXIST) {
                Error = SystemText(Entry.Path, result);
                return plFailed;
            }
            break;
        }
        case plReplace: {
            struct stat now {};
            // Replaces only when the same inode still stands there with the same nanosecond
            // modification time and size; otherwise it plans again.
            if (::fstatat(Folder, Entry.Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                SameFile(now, Found) && now.st_mtim.tv_sec == Found.st_mtim.tv_sec &&
                now.st_mtim.tv_nsec == Found.st_mtim.tv_nsec && now.st_size == Found.st_size) {
                if (::renameat(Folder, Temp.c_str(), Folder, Entry.Name.c_str()) == 0)
                    return plReplace;
                Error = SystemText(Entry.Path);
                return plFailed;
            }
            break;
        }
        case plBeside:
            // Tries "name (restored)", then "name (restored 2)" and so on up to kMaxBesideNames.
            // When every one is taken, the entry fails with EEXIST.
            for (int number = 1; number <= kMaxBesideNames; ++number) {
                const int result = RenameNoReplace(Folder, Temp, RestoredName(Entry.Name, number));
                if (result == 0)
                    return plBeside;
                if (result != EEXIST) {
                    Error = SystemText(Entry.Folder + RestoredName(Entry.Name, number), result);
                    return plFailed;
                }
            }
            Error = SystemText(Entry.Path, EEXIST);
            return plFailed;
        default:
            // plSkip or plFailed from a new plan end here, and RestoreEntry removes the temporary.
            return Plan;
        }
        Plan = PlanFor(Folder, Entry, Found, Error);
        if (Plan == plSame) {
            ::unlinkat(Folder, Temp.c_str(), 0);
            return plSame;
        }
    }
    Error = Entry.Path + ": the file kept changing during the restore";
    return plFailed;
}

bool TArchiveRestorer::CopyContent(const TEntry& Entry, int Fd, std::string& Error) {
    zip_file_t* file = zip_fopen_index(FZip, Entry.Index, 0);
    if (!file) {
        Error = FArchive + ": " + zip_strerror(FZip);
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
        // Zero means the end of the data, and a negative value is libzip's error.
        if (n <= 0) {
            if (n < 0)
                Error = FArchive + ": " + zip_file_strerror(file);
            ok = n == 0;
            break;
        }
        const auto size = static_cast<std::size_t>(n);
        // A hole instead of zeros: a sparse file comes back sparse, and quickly.
        ok = AllZero(block.data(), size)
                 ? ::lseek(Fd, n, SEEK_CUR) >= 0
                 : platform::WriteAll(Fd, std::string_view(block.data(), size));
        total += static_cast<zip_uint64_t>(n);
    }
    zip_fclose(file);
    // A count that differs from the size in the directory fails the entry instead of leaving a
    // short or long file.
    if (ok && (Entry.Stat.valid & ZIP_STAT_SIZE) && total != Entry.Stat.size) {
        Error = FArchive + ": the entry's size does not match its data";
        return false;
    }
    // Needed when the data ends in zeros that were skipped with lseek: for a 2 MiB entry whose
    // last block is all zero, the file stays 1 MiB long until ftruncate sets it to 2 MiB.
    return ok && ::ftruncate(Fd, static_cast<off_t>(total)) == 0;
}

// Syncing each folder makes the renames done in it durable; each folder is opened again by path
// without following a link.
bool TArchiveRestorer::SyncFolders(std::string& Error) const {
    for (const std::string& folder : FFolders) {
        const TUniqueFd path = platform::OpenFolderNoFollow(folder);
        // A plain read-only descriptor of the folder is opened through the one found without
        // links, and fsync is called on it.
        TUniqueFd fd(path.Valid() ? ::openat(path.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                  : -1);
        if (!fd.Valid() || ::fsync(fd.Get()) != 0) {
            Error = SystemText(folder);
            return false;
        }
    }
    return true;
}
