// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// Owns a file descriptor and closes it once.
class TUniqueFd final {
public:
    TUniqueFd() = default;
    explicit TUniqueFd(int Fd) : FFd(Fd) {}
    TUniqueFd(TUniqueFd&& Other) noexcept : FFd(Other.Release()) {}
    TUniqueFd& operator=(TUniqueFd&& Other) noexcept;
    TUniqueFd(const TUniqueFd&) = delete;
    TUniqueFd& operator=(const TUniqueFd&) = delete;
    ~TUniqueFd() { Reset(); }

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    int Release();
    /// Closes the descriptor; false with errno set when close reported an error, which for a
    /// file just written can be the first sign of a full disk.
    bool Reset();

private:
    int FFd = -1;
};

namespace platform {

/// Writes all of Bytes, retrying short writes and EINTR; false with errno set on failure.
bool WriteAll(int Fd, std::string_view Bytes);

/// Reads Fd from its offset to its end, appending to Bytes, retrying EINTR; false with errno
/// set on a read error, or EFBIG once Bytes would hold more than Limit bytes.
bool ReadAll(int Fd, std::string& Bytes, std::size_t Limit = SIZE_MAX);

/// Reads exactly Size bytes at Offset, retrying short reads and EINTR; false with errno set
/// on a read error, or with errno 0 when the file ends first.
bool ReadFullyAt(int Fd, void* Buffer, std::size_t Size, std::int64_t Offset);

} // namespace platform
