// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include "platform/UniqueFd.h"

#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
// Bytes is emptied first, so it ends empty on every result except rrOk.
TReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK: a FIFO left at the path must not stall the program at start-up.
    TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // Only ENOENT counts as missing; any other failure to open, such as EACCES, gives rrFailed.
    if (!fd.Valid())
        return errno == ENOENT ? TReadResult::rrMissing : TReadResult::rrFailed;
    struct stat st {};
    // S_ISREG turns away folders, FIFOs and devices. The size is checked against maxBytes before
    // anything is read.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > maxBytes)
        return TReadResult::rrFailed;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    // The fstat size only reserves space. ReadAll gets maxBytes as well, because the file may
    // change after fstat.
    if (!ReadAll(fd.Get(), bytes, maxBytes)) {
        bytes.clear();
        return TReadResult::rrFailed;
    }
    return TReadResult::rrOk;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        // cancelWriting drops the temporary file, so the old file stays as it was.
        file.cancelWriting();
        return false;
    }
    // commit does the rename; its false covers a failure at that last step.
    return file.commit();
}

} // namespace platform
