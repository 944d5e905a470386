// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/DuplicateFile.h"

std::string TDuplicateFile::FileName() const {
    std::string path;
    path.reserve(Folder.size() + std::char_traits<char>::length(Name));
    path.append(Folder).append(Name);
    return path;
}
