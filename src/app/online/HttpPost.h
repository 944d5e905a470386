// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/online/FetchUrlText.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// The POSTs of the online services, on libcurl with the rules of FetchUrlText: http and
/// https only, certificates checked, the proxy from the environment, nothing sent for an
/// empty address, the answer capped at MaxBytes. Blocking: call them on a worker.

/// A form-encoded POST of Fields, in their order. Stop ends it early.
TFetchResult PostForm(const std::string& Url,
                      const std::vector<std::pair<std::string, std::string>>& Fields,
                      std::chrono::milliseconds Timeout, std::size_t MaxBytes = 64 * 1024,
                      const std::atomic<bool>* Stop = nullptr);

/// One file for a multipart upload, held open from the moment it was picked: what is sent is
/// the file that was checked, even when its name is given to another file meanwhile, and
/// never more than the size that was checked.
class TUploadFile final {
public:
    /// Opens Path for reading (a regular file only). Valid() tells whether that worked.
    explicit TUploadFile(const std::string& Path);
    ~TUploadFile();
    TUploadFile(TUploadFile&& Other) noexcept;
    TUploadFile& operator=(TUploadFile&& Other) noexcept;
    TUploadFile(const TUploadFile&) = delete;
    TUploadFile& operator=(const TUploadFile&) = delete;

    bool Valid() const { return FFd >= 0; }
    int Fd() const { return FFd; }
    /// The size when it was opened; 0 when it could not be read.
    std::int64_t Size() const { return FSize; }
    /// The name without its folder.
    const std::string& Name() const { return FName; }
    /// The extension with its dot (".png"); empty when the name has none.
    std::string Extension() const;
    /// The content type its extension suggests.
    std::string ContentType() const;

private:
    int FFd = -1;
    std::int64_t FSize = 0;
    std::string FName;
};

/// A multipart POST with File as the part named PartName. Stop ends it early.
TFetchResult PostFile(const std::string& Url, const std::string& PartName, const TUploadFile& File,
                      std::chrono::milliseconds Timeout, std::size_t MaxBytes = 1024 * 1024,
                      const std::atomic<bool>* Stop = nullptr);
