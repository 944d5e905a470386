// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TEnvironmentStringRec {
    std::string Name;  ///< placeholder name without percent signs, case kept
    std::string Value; ///< never empty
};

/// Table of %NAME% placeholders and the folders or values they stand for, built once from
/// the special folders and a fixed list of environment variables; read-only afterwards, so
/// any thread may expand paths without a lock.
class TEnvironmentStrings final {
public:
    /// Where the table's values come from; the default asks the platform layer.
    struct TSources {
        std::function<std::string(int csidl)> SpecialFolder;
        std::function<std::string(const std::string& name)> Environment;
    };

    TEnvironmentStrings();
    explicit TEnvironmentStrings(const TSources& sources);

    /// Path with every known placeholder replaced, names matched without regard to case.
    std::string ExpandPath(const std::string& Path) const;
    int PathCount() const { return static_cast<int>(PathList.size()); }
    /// The value of entry Index, or empty text outside the table.
    std::string GetPathName(int Index) const;
    const std::vector<TEnvironmentStringRec>& Entries() const { return PathList; }

    /// Name of CSIDL slot i (0..60) without the CSIDL_ prefix; empty for unused slots.
    static const char* SpecialFolderName(int csidl);

private:
    void LoadSpecialFolders(const TSources& sources);
    void LoadEnvironmentVars(const TSources& sources);
    void AddPath(const std::string& Name, const std::string& Value);

    std::vector<TEnvironmentStringRec> PathList;
};

/// The program's single table. Created by InitEnvStrings at start-up, before any window
/// and before any search; null before that.
extern std::unique_ptr<const TEnvironmentStrings> EnvStrings;
void InitEnvStrings();

/// EnvStrings->ExpandPath(s), or s unchanged when the table does not exist.
std::string ExpandEnvPath(const std::string& s);
