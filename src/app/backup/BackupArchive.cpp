// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup/BackupArchive.h"

#include "app/backup/ArchiveFileSource.h"
#include "app/backup/ZipErrorText.h"
#include "app/deletion/TemporaryNames.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

// zlib's own default: about twice the speed of level 9 for nearly the same size.
constexpr zip_uint32_t kDeflateLevel = 6;
// The extra-field ID under which SetExactTime stores the timestamp record described above it.
constexpr zip_uint16_t kExtendedTimestamp = 0x5455;

// Entries must be lower case and carry no dot, because IsCompressedType compares them exactly with
// what LowerExtension returns; the count in the type has to match the list.
constexpr std::array<std::string_view, 52> kCompressedTypes = {
    "jpg", "jpeg", "jpe", "png", "gif",  "webp", "heic", "heif", "avif", "jxl", "jp2",
    "mp4", "m4v",  "m4a", "mkv", "webm", "mov",  "avi",  "wmv",  "flv",  "mpg", "mpeg",
    "3gp", "mp3",  "aac", "ogg", "oga",  "ogv",  "opus", "flac", "wma",  "zip", "gz",
    "tgz", "bz2",  "xz",  "txz", "zst",  "lz",   "lzma", "lz4",  "7z",   "rar", "cab",
    "jar", "apk",  "deb", "rpm", "docx", "xlsx", "pptx", "odt"};

// Used by Open to check the target folder and by Publish to sync it: "/a/TRK1.bak" gives "/a",
// "/TRK1.bak" gives "/", and a bare "TRK1.bak" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

std::string LowerExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name, so "/a.b/c" has no extension rather
    // than "b/c".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    // Only ASCII letters are lowered, so the result does not depend on the locale: "photo.JPG"
    // gives "jpg".
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool SyncPath(const std::string& path, int flags) {
    TUniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
    // True only when open, fsync and Reset all succeed; errno is left by the step that failed,
    // which Publish then reports.
    return fd.Valid() && ::fsync(fd.Get()) == 0 && fd.Reset();
}

// Never replaces an archive of the same name (two backups in the same millisecond).
bool RenameNoReplace(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the rename fail with EEXIST when the final name is already taken.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL and ENOSYS mean the kernel or file system lacks the flag; any other error, EEXIST
    // included, is a real failure.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // link also fails with EEXIST on an existing name, so the fallback keeps the no-replace rule;
    // the later unlink's result is ignored because the archive already stands under its final
    // name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

// Nothing touches the disk here; the temporary name is derived from the final name and this
// process's ID.
TBackupArchive::TBackupArchive(std::string FileName, const std::atomic<bool>* Stop)
    : FFileName(std::move(FileName)), FTempName(BackupTempName(FFileName, ::getpid())),
      FStop(Stop) {}

TBackupArchive::~TBackupArchive() {
    Discard();
}

// Acts only while an archive is open, so after a successful Save the destructor leaves the
// published file alone. zip_discard drops every pending change without writing.
void TBackupArchive::Discard() {
    if (!FZip)
        return;
    zip_discard(FZip);
    FZip = nullptr;
    ::unlink(FTempName.c_str());
}

// Recording the text and then discarding the archive makes every later call see no archive and
// fail; returning false lets callers write "return Fail(...)".
bool TBackupArchive::Fail(std::string Text) {
    FErrorText = std::move(Text);
    Discard();
    return false;
}

TBackupArchive::TAddResult TBackupArchive::FailToAdd(std::string Text) {
    Fail(std::move(Text));
    return arFailed;
}

std::string TBackupArchive::BackupFileName(const std::string& Folder, double Now,
                                           const std::string& DecimalSeparator) {
    char number[64];
    // Fixed format with 8 decimals: Now 45000.5 gives "45000.50000000".
    const auto result =
        std::to_chars(number, number + sizeof number, Now, std::chars_format::fixed, 8);
    std::string days(number, result.ptr);
    const std::size_t point = days.find('.');
    // Fixed notation holds at most one point. With separator "," and folder "/f" the example
    // becomes "/f/TRK45000,50000000.bak"; an empty folder gives "/TRK...".
    if (point != std::string::npos)
        days.replace(point, 1, DecimalSeparator);
    std::string folder = Folder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + "TRK" + days + ".bak";
}

bool TBackupArchive::IsCompressedType(const std::string& Path) {
    const std::string ext = LowerExtension(Path);
    // A path without an extension yields an empty string, which matches none of the listed types.
    return std::find(kCompressedTypes.begin(), kCompressedTypes.end(), ext) !=
           kCompressedTypes.end();
}

bool TBackupArchive::Open() {
    // The folder is checked first so a missing one is reported under its own name with its errno,
    // and it is never created.
    const std::string folder = FolderOf(FFileName);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return Fail(folder + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return Fail(folder + ": " + std::strerror(ENOTDIR));
    int error = 0;
    // ZIP_TRUNCATE starts from nothing even if a file already stands under this temporary name.
    FZip = zip_open(FTempName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!FZip)
        return Fail(FTempName + ": " + ZipErrorText(error));
    return true;
}

TBackupArchive::TAddResult TBackupArchive::AddFile(const std::string& Path,
                                                   std::function<void()> Written) {
    return AddFile(Path, platform::TFileIdentity{}, std::move(Written));
}

TBackupArchive::TAddResult TBackupArchive::AddFile(const std::string& Path,
                                                   const platform::TFileIdentity& Expected,
                                                   std::function<void()> Written) {
    if (!FZip) {
        // Text set earlier by Fail is kept, so the caller still sees the first cause.
        if (FErrorText.empty())
            FErrorText = "the archive is not open";
        return arFailed;
    }
    const platform::TPinnedFile pinned = platform::PinFile(Path, Expected);
    switch (pinned.Failure) {
    case platform::peNone:
        break;
    case platform::peGone:
        // A path with nothing at it is not an error: the file simply stays out of the archive.
        return arLeftOut;
    case platform::peReplaced:
        return FailToAdd(Path + ": " +
                         (pinned.Error == ESTALE ? "another file has taken its name"
                                                 : "a link or a file stands on its path"));
    case platform::peNotRegular:
        return FailToAdd(Path + ": not a regular file");
    default:
        return FailToAdd(Path + ": " + std::strerror(pinned.Error));
    }
    const struct stat& st = pinned.Stat;
    // The source holds the path, the pinned identity, size, mtime, stop flag and Written callback;
    // libzip calls its Callback to read the content only during zip_close in Save.
    auto source = std::make_unique<TArchiveFileSource>(Path, platform::IdentityOf(st), st.st_size,
                                                       st.st_mtime, FStop, std::move(Written));
    zip_source_t* zipSource =
        zip_source_function(FZip, &TArchiveFileSource::Callback, source.get());
    if (!zipSource)
        return FailToAdd(Path + ": " + zip_strerror(FZip));
    // Kept alive here until Save, since libzip keeps only the raw pointer given to
    // zip_source_function.
    FSources.push_back(std::move(source));
    const zip_int64_t index = zip_file_add(FZip, Path.c_str(), zipSource, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        // A failed zip_file_add leaves the source with the caller, so it is freed here; after
        // success the archive owns it.
        zip_source_free(zipSource);
        return FailToAdd(Path + ": " + zip_strerror(FZip));
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    const bool stored = IsCompressedType(Path);
    // Stored entries get level 0. The external attributes put st_mode's low 16 bits, file type
    // plus permissions, in the upper half: 0100644 becomes 0x81A40000.
    if (zip_set_file_compression(FZip, entry, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 stored ? 0 : kDeflateLevel) != 0 ||
        zip_file_set_external_attributes(FZip, entry, 0, ZIP_OPSYS_UNIX,
                                         static_cast<zip_uint32_t>(st.st_mode & 0xFFFF) << 16) ||
        !SetExactTime(entry, st.st_mtime))
        return FailToAdd(Path + ": " + zip_strerror(FZip));
    return arAdded;
}

// The Info-ZIP extended timestamp ("UT"): flags 1 (modification time only), then the time as
// a signed 32-bit count of seconds, little-endian, the same in the local and central headers.
// A time outside that range keeps only the DOS time, which is not wrong, just coarser.
bool TBackupArchive::SetExactTime(std::uint64_t Entry, std::int64_t ModifyTime) {
    // Times outside the signed 32-bit range succeed without a field; for example 2208988800, in
    // 2040, is past INT32_MAX.
    if (ModifyTime < INT32_MIN || ModifyTime > INT32_MAX)
        return true;
    // A time before 1970 is kept as its two's-complement bits.
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(ModifyTime));
    // Flag byte, then the time's bytes lowest first: 0x01020304 becomes {1, 0x04, 0x03, 0x02,
    // 0x01}.
    const zip_uint8_t field[5] = {
        1, static_cast<zip_uint8_t>(bits), static_cast<zip_uint8_t>(bits >> 8),
        static_cast<zip_uint8_t>(bits >> 16), static_cast<zip_uint8_t>(bits >> 24)};
    // ZIP_EXTRA_FIELD_NEW appends the field instead of replacing one at a given index.
    return zip_file_extra_field_set(FZip, Entry, kExtendedTimestamp, ZIP_EXTRA_FIELD_NEW, field,
                                    sizeof field, ZIP_FL_LOCAL | ZIP_FL_CENTRAL) == 0;
}

std::string TBackupArchive::FailureOfSave() {
    // A source's own reason (read error, replaced file, stop) is preferred to libzip's general
    // message; the first failed source in adding order wins.
    for (const auto& source : FSources)
        if (source->Failed())
            return source->Path() + ": " + source->ErrorText();
    // FZip is still open after a failed zip_close, so its error text can be read here before Fail
    // discards it.
    return FFileName + ": " + zip_strerror(FZip);
}

bool TBackupArchive::AddFolder(const std::string& Path) {
    if (!FZip)
        return false;
    // The trailing slash is what makes libzip's entry a folder. Folders are not put in FSources,
    // so they alone never make Save write a file.
    const std::string name = Path.ends_with('/') ? Path : Path + '/';
    if (zip_dir_add(FZip, name.c_str(), ZIP_FL_ENC_GUESS) < 0)
        return Fail(FFileName + ": " + zip_strerror(FZip));
    return true;
}

bool TBackupArchive::Save() {
    if (!FZip)
        return false;
    // Only folder entries, or none at all: nothing is written, Written() stays false, and that
    // counts as success.
    if (FSources.empty()) {
        Discard();
        return true;
    }
    // zip_close reads every noted file through its source and writes the temporary; on success it
    // frees the handle, hence FZip is cleared only afterwards.
    if (zip_close(FZip) != 0)
        return Fail(FailureOfSave());
    FZip = nullptr;
    return Publish();
}

// The archive's data reaches the disk before its final name does, and the name before the
// caller deletes anything: after a power cut the files are either still there or archived.
bool TBackupArchive::Publish() {
    if (!SyncPath(FTempName, O_RDONLY) || !RenameNoReplace(FTempName, FFileName)) {
        FErrorText = FFileName + ": " + std::strerror(errno);
        ::unlink(FTempName.c_str());
        return false;
    }
    // Syncing the folder makes the rename itself durable; if that fails the archive keeps its
    // final name, but Written stays false and the caller sees a failure.
    if (!SyncPath(FolderOf(FFileName), O_RDONLY | O_DIRECTORY)) {
        FErrorText = FolderOf(FFileName) + ": " + std::strerror(errno);
        return false;
    }
    FWritten = true;
    return true;
}
