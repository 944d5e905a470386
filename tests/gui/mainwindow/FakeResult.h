// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"

#include <deque>
#include <initializer_list>
#include <string>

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
        const std::string& folder = FTexts.emplace_back(Path.substr(0, slash + 1));
        const std::string& name = FTexts.emplace_back(Path.substr(slash + 1));
        TDuplicateFile file{};
        file.Folder = folder;
        file.Name = name.c_str();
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
    std::deque<std::string> FTexts;
    std::deque<TDuplicateFile> FFiles;
    TDuplicateResult FResult;
};
