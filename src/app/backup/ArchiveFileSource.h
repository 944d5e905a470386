// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PinnedFile.h"
#include "platform/UniqueFd.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <zip.h>

/// The content of one file for the ZIP writer, read only while the archive is written (so a
/// large deletion does not hold a descriptor per file). Reading checks again what adding saw:
/// the path must still lead, through folders none of which is a link, to the very file that
/// was added (same device and inode, checked on the opened descriptor), a regular file of
/// the same size; opening never blocks on a pipe left at the path. Any change fails the
/// archive: the deletion that follows must not rely on a copy it does not have.
class TArchiveFileSource final {
public:
    /// Identity is the file's device and inode; Written is called once, when the whole
    /// content went into the archive.
    TArchiveFileSource(std::string Path, const platform::TFileIdentity& Identity, std::int64_t Size,
                       std::time_t ModifyTime, const std::atomic<bool>* Stop,
                       std::function<void()> Written);
    ~TArchiveFileSource();
    TArchiveFileSource(const TArchiveFileSource&) = delete;
    TArchiveFileSource& operator=(const TArchiveFileSource&) = delete;

    /// The callback that libzip's zip_source_function is given, with the source as state.
    static zip_int64_t Callback(void* State, void* Data, zip_uint64_t Length,
                                zip_source_cmd_t Command);

    const std::string& Path() const { return FPath; }
    bool Failed() const { return !FErrorText.empty(); }
    /// What went wrong, without the path.
    const std::string& ErrorText() const { return FErrorText; }

private:
    zip_int64_t Dispatch(void* Data, zip_uint64_t Length, zip_source_cmd_t Command);
    zip_int64_t Open();
    zip_int64_t Read(void* Data, zip_uint64_t Length);
    zip_int64_t Close();
    zip_int64_t Stat(void* Data, zip_uint64_t Length);
    zip_int64_t Fail(int ZipError, int SystemError, std::string Text);

    std::string FPath;
    platform::TFileIdentity FIdentity;
    std::int64_t FSize;
    std::time_t FModifyTime;
    const std::atomic<bool>* FStop;
    std::function<void()> FWritten;
    TUniqueFd FFd;
    std::int64_t FDone = 0;
    bool FReported = false;
    zip_error_t FError;
    std::string FErrorText;
};
