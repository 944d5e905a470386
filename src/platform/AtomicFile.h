// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class TReadResult {
    rrOk,      ///< the whole file was read
    rrMissing, ///< no file at that path
    rrFailed   ///< exists but could not be read: no permission, not a regular file, too large
};

/// Reads a regular file whole. Never blocks on a FIFO or device that sits at the path.
TReadResult ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

/// Replaces the file with bytes through a temporary file in the same folder and a rename, so
/// that readers see either the old or the new content, never a mixture. A symbolic link is
/// followed and the file's permissions are kept. False when anything failed; the old file is
/// then untouched.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace platform
