// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/BackupContent.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

/// A catalogue as read back: what another machine's folders held, for the backup check.
///
/// The file, written by `tarnwick-cli --catalogue` (TCatalogueWriter), is one JSON object
/// with a file a line:
///
///   {"catalogue": 1, "folders": [folder, ...], "files": [
///   {"path", "path_base64", "size", "modified", "created", "md5"},
///   ...]}
///
/// Paths follow the rules of the JSON results: a path that is not valid UTF-8 has its exact
/// bytes in "path_base64". Nothing in it is trusted: it may come from another machine or an
/// editor. A file must have a plain absolute path, a size from 0 to 2^63 - 1 and a digest
/// of 32 hexadecimal digits, or the whole catalogue is refused. Its paths are only ever
/// shown: nothing acts on them.
class TCatalogue final {
public:
    /// The version written and the only one read.
    static constexpr int kVersion = 1;
    /// The largest catalogue file read (some eight million files): it is read whole into
    /// memory, so a larger one is refused rather than let exhaust it.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{2} << 30;

    /// Reads a whole catalogue; false with a reason when it is not one.
    static bool Read(std::istream& in, TCatalogue& catalogue, std::string& error);
    /// The same from a file; the reason names the file.
    static bool ReadFile(const std::string& path, TCatalogue& catalogue, std::string& error);

    const std::vector<std::string>& Folders() const { return FFolders; }
    std::uint64_t Files() const { return FFiles; }
    /// What the catalogued files hold, sealed.
    std::shared_ptr<const TBackupContent> Content() const { return FContent; }

private:
    std::vector<std::string> FFolders;
    std::uint64_t FFiles = 0;
    std::shared_ptr<TBackupContent> FContent = std::make_shared<TBackupContent>();
};
