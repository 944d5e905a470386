// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/backup/ArchiveFileSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Constructor for one file's source. The error slot is initialised here and released in the
// destructor, so the ERROR command always has a valid zip_error_t to report, even before anything
// has failed.
TArchiveFileSource::TArchiveFileSource(std::string Path, const platform::TFileIdentity& Identity,
                                       std::int64_t Size, std::time_t ModifyTime,
                                       const std::atomic<bool>* Stop, std::function<void()> Written)
    : FPath(std::move(Path)), FIdentity(Identity), FSize(Size), FModifyTime(ModifyTime),
      FStop(Stop), FWritten(std::move(Written)) {
    zip_error_init(&FError);
}

TArchiveFileSource::~TArchiveFileSource() {
    zip_error_fini(&FError);
}

zip_int64_t TArchiveFileSource::Callback(void* State, void* Data, zip_uint64_t Length,
                                         zip_source_cmd_t Command) {
    // State is the pointer handed to zip_source_function, so this object must stay alive for as
    // long as libzip may call the source.
    return static_cast<TArchiveFileSource*>(State)->Dispatch(Data, Length, Command);
}

zip_int64_t TArchiveFileSource::Dispatch(void* Data, zip_uint64_t Length,
                                         zip_source_cmd_t Command) {
    switch (Command) {
    case ZIP_SOURCE_OPEN:
        return Open();
    case ZIP_SOURCE_READ:
        return Read(Data, Length);
    case ZIP_SOURCE_CLOSE:
        return Close();
    case ZIP_SOURCE_STAT:
        return Stat(Data, Length);
    case ZIP_SOURCE_ERROR:
        // Copies the code left by the last Fail, or by an unsupported command, into libzip's
        // buffer.
        return zip_error_to_data(&FError, Data, Length);
    case ZIP_SOURCE_FREE:
        // The archive object owns the sources and frees them after libzip is done.
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Announces only the readable command set (open, read, close, stat, error, free), so
        // libzip never asks this source to seek or write.
        return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
        zip_error_set(&FError, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Both libzip's code and this class's own text are kept; a non-empty text makes Failed() true. The
// descriptor is closed here, so no failure leaves one open.
zip_int64_t TArchiveFileSource::Fail(int ZipError, int SystemError, std::string Text) {
    zip_error_set(&FError, ZipError, SystemError);
    FErrorText = std::move(Text);
    FFd.Reset();
    return -1;
}

zip_int64_t TArchiveFileSource::Open() {
    // Reset so that a later open reads from the start again, and Close's full-content test counts
    // only this pass.
    FDone = 0;
    const platform::TPinnedFile pinned = platform::PinFile(FPath, FIdentity);
    FFd = platform::OpenPinnedForRead(pinned);
    if (!FFd.Valid()) {
        // errno is saved at once, before any other call can change it.
        const int error = errno;
        if (pinned.Failure == platform::peNotRegular)
            return Fail(ZIP_ER_OPEN, 0, "not a regular file");
        return Fail(ZIP_ER_OPEN, error,
                    error == ESTALE ? "another file took its name while it was backed up"
                    : error == ELOOP || error == ENOTDIR ? "a link or a file now stands on its path"
                                                         : std::strerror(error));
    }
    struct stat st {};
    if (::fstat(FFd.Get(), &st) != 0)
        return Fail(ZIP_ER_READ, errno, std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return Fail(ZIP_ER_OPEN, 0, "not a regular file");
    // The size must match what adding recorded: a file that grew from 100 to 120 bytes fails here,
    // instead of archiving content the deletion never saw.
    if (st.st_size != FSize)
        return Fail(ZIP_ER_INCONS, 0, "the file changed while it was backed up");
    return 0;
}

zip_int64_t TArchiveFileSource::Read(void* Data, zip_uint64_t Length) {
    // Cancelling is checked before each block, so it takes effect within one read.
    if (FStop && FStop->load())
        return Fail(ZIP_ER_CANCELLED, 0, "the backup was cancelled");
    const auto left = static_cast<zip_uint64_t>(FSize - FDone);
    // Reads no more than what is left: with FSize 10, FDone 8 and Length 4096, want is 2. Zero
    // means everything was read, and returning 0 tells libzip the data has ended.
    const std::size_t want = static_cast<std::size_t>(Length < left ? Length : left);
    if (want == 0)
        return 0;
    ssize_t n;
    do
        n = ::read(FFd.Get(), Data, want);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return Fail(ZIP_ER_READ, errno, std::strerror(errno));
    // End of file before FSize bytes means the file shrank after the fstat in Open.
    if (n == 0)
        return Fail(ZIP_ER_INCONS, 0, "the file changed while it was backed up");
    FDone += n;
    return n;
}

zip_int64_t TArchiveFileSource::Close() {
    FFd.Reset();
    // Written fires only after every byte went out, and FReported keeps it to one call even if
    // libzip opens and closes the source again.
    if (FDone == FSize && !FReported && FWritten) {
        FReported = true;
        FWritten();
    }
    return 0;
}

zip_int64_t TArchiveFileSource::Stat(void* Data, zip_uint64_t Length) {
    // The macro checks that libzip's buffer can hold a zip_stat_t, and sets FError when it cannot.
    auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, Data, Length, &FError);
    if (!st)
        return -1;
    zip_stat_init(st);
    // Size and time come from what adding recorded, not from the file as it is now.
    st->size = static_cast<zip_uint64_t>(FSize);
    st->mtime = FModifyTime;
    st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    return sizeof(zip_stat_t);
}
