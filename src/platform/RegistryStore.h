// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RegistryTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

/// One registry value: its name as written, its type and its raw bytes (a REG_SZ holds
/// UTF-16LE text with its final NUL, a REG_DWORD four little-endian bytes, as on Windows).
struct TRegValue {
    std::string Name;
    std::uint32_t Type = REG_NONE;
    std::string Data;
};

struct TRegKeyStats {
    std::uint32_t NumSubKeys = 0;
    std::uint32_t MaxSubKeyLen = 0;
    std::uint32_t NumValues = 0;
    std::uint32_t MaxValueLen = 0;
    std::uint32_t MaxDataLen = 0;
};

/// The per-user file-backed registry that stands in for the Windows registry: keys named by
/// their full Windows path ("HKEY_CURRENT_USER\SOFTWARE\Orlimen\Tarnwick"), key and value
/// names compared without regard to case, typed values. The file is JSON, read on first use
/// and rewritten whole through a temporary file and a rename after every change, so a crash
/// never leaves half a store. A change that cannot be written is not made.
///
/// Every call answers a Windows error code (ERROR_SUCCESS for success). Any thread may call;
/// one mutex guards the tree.
class TRegistryStore final {
public:
    static constexpr std::size_t MaxFileBytes = 16u * 1024u * 1024u;
    static constexpr std::size_t MaxKeyNameChars = 255;
    static constexpr std::size_t MaxValueNameChars = 16383;
    static constexpr std::size_t MaxDepth = 512;

    /// A store kept in FileName; an empty name keeps it in memory only.
    explicit TRegistryStore(std::string FileName);
    TRegistryStore(const TRegistryStore&) = delete;
    TRegistryStore& operator=(const TRegistryStore&) = delete;

    /// A memory-only store filled from the bytes of a store file (tests, fuzzing). Whatever
    /// cannot be understood is left out.
    static std::shared_ptr<TRegistryStore> FromBytes(std::string_view Bytes);
    /// The user's store, $XDG_CONFIG_HOME/Tarnwick/Registry.json, unless SetDefault chose
    /// another (tests do).
    static std::shared_ptr<TRegistryStore> Default();
    static void SetDefault(std::shared_ptr<TRegistryStore> Store);

    /// The store file's content for the current tree.
    std::string ToBytes() const;

    /// Checks a full key path and gives its canonical form: root name in capitals, no empty
    /// or over-long components, valid UTF-8. False for anything else.
    static bool NormalizePath(std::string_view Path, std::string& Normal);
    static bool IsPredefinedRoot(std::string_view NormalPath);

    /// ERROR_SUCCESS when the key exists and allows every right of Rights.
    long OpenKey(const std::string& Path, std::uint32_t Rights) const;
    /// Creates the key and any missing parents, or opens it when it exists.
    long CreateKey(const std::string& Path, std::uint32_t Rights, bool& Created);
    /// Deletes the key with everything below it. Roots cannot be deleted.
    long DeleteTree(const std::string& Path);
    /// Copies Old with all its values and subkeys to New, then deletes Old when DeleteOld.
    /// Only when Old exists, New does not, and New does not lie inside Old.
    long MoveTree(const std::string& OldPath, const std::string& NewPath, bool DeleteOld);

    long SubKeyNames(const std::string& Path, std::vector<std::string>& Names) const;
    long ValueNames(const std::string& Path, std::vector<std::string>& Names) const;
    long Stats(const std::string& Path, TRegKeyStats& Stats) const;
    long QueryValue(const std::string& Path, const std::string& Name, TRegValue& Value) const;
    long SetValue(const std::string& Path, const TRegValue& Value);
    long DeleteValue(const std::string& Path, const std::string& Name);
    /// Gives Old's data and type to New and deletes Old; only when New does not exist.
    long RenameValue(const std::string& Path, const std::string& OldName,
                     const std::string& NewName);
    /// Limits the rights a key grants, as a key's security would on Windows.
    long SetGrant(const std::string& Path, std::uint32_t Rights);

    struct TKeyNode {
        std::string Path;                           ///< full path as first written
        std::map<std::string, TRegValue> Values;    ///< by folded name
        std::map<std::string, std::uint64_t> Order; ///< folded name -> insertion number
        std::uint64_t NextOrder = 0;
        std::uint32_t Grant = KEY_ALL_ACCESS;
    };
    using TTree = std::map<std::string, TKeyNode>; ///< by folded full path

private:
    template <class TChange> long Change(TChange change);
    template <class TEdit> long ChangeKey(const std::string& Normal, TEdit edit);
    template <class TRead> long ReadKey(const std::string& Path, long Missing, TRead read) const;
    std::vector<std::string> SubKeyNamesLocked(const std::string& Folded) const;
    void LoadLocked() const;
    bool PersistLocked(const TTree& tree) const;

    const std::string FFileName;
    mutable std::mutex FLock;
    mutable bool FLoaded = false;
    mutable bool FReadOnly = false; ///< the file exists but could not be read
    mutable TTree FTree;
};
