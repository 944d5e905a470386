// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DuplicateFile.h"

#include <cstring>

// Reserves the folder's length plus the name's, so the path is built with one allocation.
std::string TDuplicateFile::FileName() const {
    std::string path;
    path.reserve(FolderLength() + std::char_traits<char>::length(Name));
    AppendFolder(path);
    path.append(Name);
    return path;
}

// The modification time fills bytes 0 to 7 and the change time bytes 8 to 15; the digest stays
// empty while holding them.
void TDuplicateFile::KeepStamp(std::int64_t mtimeNs, std::int64_t ctimeNs) {
    std::array<std::uint8_t, 16> bytes;
    std::memcpy(bytes.data(), &mtimeNs, 8);
    std::memcpy(bytes.data() + 8, &ctimeNs, 8);
    Md5 = TMd5Digest::EmptyHolding(bytes);
}

bool TDuplicateFile::StampOf(std::int64_t& mtimeNs, std::int64_t& ctimeNs) const {
    if (!Md5.Empty())
        return false;
    // Reads the two times back in the layout KeepStamp wrote them.
    std::memcpy(&mtimeNs, Md5.Bytes().data(), 8);
    std::memcpy(&ctimeNs, Md5.Bytes().data() + 8, 8);
    // A change time of 0 cannot be: the kernel sets it to the current time.
    return ctimeNs != 0;
}

bool TDuplicateFile::TakeStamp(std::int64_t& mtimeNs, std::int64_t& ctimeNs) {
    const bool kept = StampOf(mtimeNs, ctimeNs);
    // Only a kept stamp is cleared; a computed digest is left as it is.
    if (Md5.Empty())
        Md5 = {};
    return kept;
}
