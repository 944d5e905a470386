// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"
#include "engine/FileStore.h"

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

/// Engine records made by hand, grouped as a search would deliver them; the records stay
/// where they are for the fixture's life.
class TFakeResult {
public:
    /// Adds a group; each path is split at its last '/' into folder and name.
    void AddGroup(std::initializer_list<const char*> Paths, std::int64_t Size = 10) {
        TDuplicateGroup group;
        for (const char* path : Paths)
            group.push_back(&Add(path, Size));
        FResult.push_back(std::move(group));
    }
    TDuplicateFile& Add(const std::string& Path, std::int64_t Size) {
        const std::size_t slash = Path.rfind('/');
        TDuplicateFile file{};
        file.FolderEntry = FStore.NewFolder(std::string_view(Path).substr(0, slash + 1), 0);
        file.Name = FStore.CopyText(std::string_view(Path).substr(slash + 1));
        file.CreateTime = 45000.5; // 2023-03-15 12:00
        file.LastTime = 45001.0;   // 2023-03-16, midnight: the date alone
        file.FileSize = Size;
        file.Order = static_cast<std::uint32_t>(FFiles.size());
        file.bDel = true;
        return FFiles.emplace_back(file);
    }
    const TDuplicateResult& Result() const { return FResult; }
    TDuplicateResult& Result() { return FResult; }

private:
    TFileStore FStore;
    std::deque<TDuplicateFile> FFiles;
    TDuplicateResult FResult;
};
