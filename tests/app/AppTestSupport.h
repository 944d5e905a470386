// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../common/PrivateDataTree.h"
#include "app/results/ItemRow.h"
#include "engine/ContentHasher.h"
#include "engine/DuplicateFile.h"
#include "engine/FileStore.h"
#include "platform/LocalTime.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

/// Scan records as the engine makes them, kept alive for the rows that point at them.
class TRecords {
public:
    /// The record of an existing file (its device and inode too), with the digest of the
    /// given mode.
    const TDuplicateFile* Scan(const std::string& path, TDuplicateType mode = dtFileName) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            throw std::runtime_error("no file " + path);
        TDuplicateFile& file = Make(path, st.st_dev);
        file.FileSize = st.st_size;
        file.Inode = st.st_ino;
        file.LastTime = platform::UnixToLocalDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        file.CreateTime = file.LastTime;
        if (IsDigestMode(mode))
            file.Md5 = GetFileMd5(path, mode == dtMd5);
        return &file;
    }
    /// A record that no file stands behind (for the selection rules, and for counts).
    const TDuplicateFile* Fake(const std::string& path, TDateTime create = 0, TDateTime last = 0) {
        TDuplicateFile& file = Make(path);
        file.CreateTime = create;
        file.LastTime = last;
        return &file;
    }

private:
    TDuplicateFile& Make(const std::string& path, std::uint64_t device = 0) {
        const std::size_t slash = path.rfind('/');
        TDuplicateFile& file = FFiles.emplace_back();
        file.FolderEntry = FStore.NewFolder(std::string_view(path).substr(0, slash + 1), device);
        file.Name = FStore.CopyText(std::string_view(path).substr(slash + 1));
        file.Order = static_cast<std::uint32_t>(FFiles.size() - 1);
        return file;
    }

    TFileStore FStore;
    std::deque<TDuplicateFile> FFiles;
};

inline TItemRow Row(const TDuplicateFile* file, std::uint32_t group, bool checked = false) {
    TItemRow row;
    row.DupFile = file;
    row.Group = group;
    row.Checked = checked;
    return row;
}
