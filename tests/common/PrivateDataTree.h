// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

/// A private folder (TTempFolder) that also points XDG_DATA_HOME at a folder inside it that
/// does not exist yet, so the trash of a test never is the user's.
class TPrivateDataTree : public TTempFolder {
public:
    TPrivateDataTree() {
        const char* old = std::getenv("XDG_DATA_HOME");
        FOldDataHome = old ? old : "";
        FHadDataHome = old != nullptr;
        ::setenv("XDG_DATA_HOME", (Path() + "/xdg/data").c_str(), 1);
    }
    ~TPrivateDataTree() {
        if (FHadDataHome)
            ::setenv("XDG_DATA_HOME", FOldDataHome.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    std::string TrashFolder() const { return Path() + "/xdg/data/Trash"; }

private:
    std::string FOldDataHome;
    bool FHadDataHome = false;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}
