// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

} // namespace platform
