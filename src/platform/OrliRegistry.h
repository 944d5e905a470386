// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RegistryStore.h"
#include "platform/RegistryTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TRegDataInfoEx {
    std::uint32_t RegData = REG_NONE; ///< the value's type
    std::int64_t DataSize = 0;        ///< its size in bytes
};
using TRegKeyInfo = TRegKeyStats;

/// The program's registry wrapper, over the per-user registry store. It remembers the result
/// code of every call in LastError and reports success as a bool; it never throws, not even
/// where a plain registry class would (creating a key, writing a value): those answer false
/// too. Key paths: "\A\B" is taken from the root, "A\B" from the open key when one is open,
/// else from the root. The view bits of Access are carried into every open and have no
/// effect here. One object serves one thread at a time.
class TOrliRegistry final {
public:
    /// Root HKEY_CURRENT_USER, Access KEY_ALL_ACCESS, LazyWrite true, the user's store.
    TOrliRegistry();
    explicit TOrliRegistry(std::uint32_t AAccess);
    /// The same over a store of the caller's choice (tests).
    TOrliRegistry(std::shared_ptr<TRegistryStore> Store, std::uint32_t AAccess = KEY_ALL_ACCESS);
    TOrliRegistry(const TOrliRegistry&) = delete;
    TOrliRegistry& operator=(const TOrliRegistry&) = delete;
    ~TOrliRegistry();

    /// A number for the open key, 0 when none is open.
    std::uint64_t CurrentKey() const { return FCurrentKey; }
    /// Another root closes the open key.
    void SetRootKey(HKEY Value);
    /// "HKEY_CURRENT_USER" and the like; empty for a root that is not predefined.
    std::string RootKeyName() const;
    bool LazyWrite() const { return FLazyWrite; }
    const std::string& CurrentPath() const { return FCurrentPath; }
    std::uint32_t Access() const { return FAccess; }
    void SetAccess(std::uint32_t Value) { FAccess = Value; }
    long LastError() const { return FLastError; }
    /// The system's text for LastError; empty for success.
    std::string LastErrorMsg() const;

    bool OpenKey(const std::string& Key, bool CanCreate);
    /// Tries KEY_READ, then read control with query and enumerate, then query alone; the
    /// first that works opens the key and becomes Access.
    bool OpenKeyReadOnly(const std::string& Key);
    /// Whether OpenKeyReadOnly's first attempt would work; keeps nothing open.
    bool OpenKeyReadOnlyCheck(const std::string& Key);
    /// Creates the key with full access and closes it again; the open key stays.
    bool CreateKey(const std::string& Key);
    void CloseKey();
    /// Another computer's registry cannot be reached: always false, ERROR_NOT_SUPPORTED.
    bool RegistryConnect(const std::string& UNCName);

    bool KeyExists(const std::string& Key);
    bool HasSubKeys();
    bool GetKeyInfo(TRegKeyInfo& Info);
    bool GetKeyNames(std::vector<std::string>& Names);
    /// Deletes the key and everything below it.
    bool DeleteKey(const std::string& Key);
    /// Copies Old to New with every value and subkey, then deletes Old when Delete; acts only
    /// when Old exists and New does not.
    bool MoveKey(const std::string& OldName, const std::string& NewName, bool Delete);

    bool ValueExists(const std::string& Name);
    bool GetValueNames(std::vector<std::string>& Names);
    bool GetDataInfo(const std::string& ValueName, TRegDataInfoEx& Value);
    /// Size in bytes, -1 when the value is missing.
    std::int64_t GetDataSize(const std::string& ValueName);
    /// REG_NONE when the value is missing.
    std::uint32_t GetDataType(const std::string& ValueName);
    bool DeleteValue(const std::string& Name);
    /// Acts only when New does not exist and Old does: New gets Old's data and type.
    bool RenameValue(const std::string& OldName, const std::string& NewName);

    /// REG_SZ or REG_EXPAND_SZ only; the text ends at its first NUL. Out stays untouched on
    /// false.
    bool ReadString(const std::string& Name, std::string& Out);
    bool WriteString(const std::string& Name, const std::string& Value);
    bool WriteExpandString(const std::string& Name, const std::string& Value);
    /// REG_DWORD or REG_DWORD_BIG_ENDIAN only (the bytes as stored). Out untouched on false.
    bool ReadInteger(const std::string& Name, std::int32_t& Out);
    bool WriteInteger(const std::string& Name, std::int32_t Value);
    bool ReadBool(const std::string& Name, bool& Out);
    bool WriteBool(const std::string& Name, bool Value);
    /// The following readers take whatever type is stored (up to 8 bytes, little-endian).
    bool ReadInteger64(const std::string& Name, std::int64_t& Out);
    bool WriteInteger64(const std::string& Name, std::int64_t Value);
    bool ReadFloat(const std::string& Name, double& Out);
    bool WriteFloat(const std::string& Name, double Value);
    /// Currency: a fixed-point number with four decimals, stored as a 64-bit integer.
    bool ReadCurrency(const std::string& Name, double& Out);
    bool WriteCurrency(const std::string& Name, double Value);
    /// Date-times as days since 1899-12-30, 8 bytes of REG_BINARY.
    bool ReadDateTime(const std::string& Name, double& Out);
    bool WriteDateTime(const std::string& Name, double Value);
    bool ReadDate(const std::string& Name, double& Out);
    bool WriteDate(const std::string& Name, double Value);
    bool ReadTime(const std::string& Name, double& Out);
    bool WriteTime(const std::string& Name, double Value);
    bool ReadBinaryData(const std::string& Name, std::string& Out);
    bool WriteBinaryData(const std::string& Name, std::string_view Data);

    /// The value as text by its type: texts as they are, numbers in decimal, anything else
    /// as hex bytes "0A,FF"; with PrefixType in the registry-export form ("dword:0000000a",
    /// "hex(2):..."). Empty when the value is missing.
    std::string GetDataAsString(const std::string& ValueName, bool PrefixType);

    /// Hive files do not exist here: all answer false with ERROR_NOT_SUPPORTED.
    bool LoadKey(const std::string& Key, const std::string& FileName);
    bool UnLoadKey(const std::string& Key);
    bool SaveKey(const std::string& Key, const std::string& FileName);
    bool RestoreKey(const std::string& Key, const std::string& FileName);
    bool ReplaceKey(const std::string& Key, const std::string& FileName,
                    const std::string& BackUpFileName);

private:
    /// Stores Code as LastError; true for success.
    bool Done(long Code);
    /// The full store path of Key and the CurrentPath it would give; false for a bad root.
    bool Resolve(const std::string& Key, std::string& Full, std::string& NewCurrentPath);
    void ChangeKey(const std::string& Full, const std::string& Path, std::uint32_t Rights);
    /// The open key's full path after checking that it was opened with Rights.
    bool OpenKeyFor(std::uint32_t Rights, std::string& Full);
    bool ReadValue(const std::string& Name, TRegValue& Value);
    bool WriteValue(const std::string& Name, std::uint32_t Type, std::string Data);
    bool ReadUpTo8(const std::string& Name, std::uint64_t& Bits);

    std::shared_ptr<TRegistryStore> FStore;
    std::uint64_t FCurrentKey = 0;
    std::string FCurrentFull; ///< the open key's store path
    std::uint32_t FCurrentRights = 0;
    HKEY FRootKey = HKEY_CURRENT_USER;
    bool FLazyWrite = true;
    std::string FCurrentPath;
    std::uint32_t FAccess = KEY_ALL_ACCESS;
    long FLastError = ERROR_SUCCESS;
};

/// KEY_READ or KEY_ALL_ACCESS, plus a view bit when UseView and the process runs under
/// WOW64 (never here).
std::uint32_t RegAccessFor(const std::string& Path, bool ReadOnly, bool UseView);
/// Opens Root\Key read-only and gives ValueName's text (GetDataAsString without prefix).
/// True when the key opened; Text is then the value's text, empty when it is missing.
bool RegReadText(HKEY Root, const std::string& Key, const std::string& ValueName, bool UseView,
                 std::string& Text);
/// The integer value ValueName of Root\Key, or Default when the key or a DWORD is missing.
std::int32_t RegReadInt(HKEY Root, const std::string& Key, const std::string& ValueName,
                        bool UseView, std::int32_t Default);
