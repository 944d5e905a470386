// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/OutputTarget.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

TOutputTarget::TOutputTarget(std::string fileName) : FFileName(std::move(fileName)) {}

// An empty name means standard output, which is taken as always writable. An existing path fails
// when it is a folder or lacks write permission. A missing path (ENOENT) passes only when its
// parent folder allows both writing and searching, which creating the file needs. Any other stat
// error fails with that errno.
bool TOutputTarget::CanWrite() {
    if (FFileName.empty())
        return true;
    struct stat info {};
    if (stat(FFileName.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return Fail("cannot write", EISDIR);
        return access(FFileName.c_str(), W_OK) == 0 || Fail("cannot write", errno);
    }
    if (errno != ENOENT)
        return Fail("cannot write", errno);
    // For a bare name such as "out.txt" the parent path is empty, so the current folder "." is
    // checked instead.
    std::string folder = std::filesystem::path(FFileName).parent_path().string();
    if (folder.empty())
        folder = ".";
    return access(folder.c_str(), W_OK | X_OK) == 0 || Fail("cannot create", errno);
}

bool TOutputTarget::Open() {
    if (FFileName.empty())
        return true;
    // errno is cleared so that a failed open which sets no errno gives a message without a reason,
    // rather than a stale one; Fail leaves out ": reason" when error is 0.
    errno = 0;
    FFile.open(FFileName, std::ios::binary | std::ios::trunc);
    return FFile.is_open() || Fail("cannot create", errno);
}

std::ostream& TOutputTarget::Stream() {
    return FFileName.empty() ? std::cout : FFile;
}

// Flushing first and checking the file's fail bit after close also catches errors that only show
// when the buffered data is finally written.
bool TOutputTarget::Close() {
    std::ostream& out = Stream();
    errno = 0;
    out.flush();
    if (!FFileName.empty())
        FFile.close();
    if (!out.good() || (!FFileName.empty() && FFile.fail()))
        return Fail("cannot write", errno);
    return true;
}

// Gives e.g. "cannot create 'a/b'" followed by ": " and the strerror text. It always returns
// false, so callers can write "ok || Fail(...)".
bool TOutputTarget::Fail(const std::string& what, int error) {
    const std::string name = FFileName.empty() ? "standard output" : "'" + FFileName + "'";
    FError = what + " " + name + (error ? std::string(": ") + std::strerror(error) : "");
    return false;
}
