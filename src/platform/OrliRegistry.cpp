// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OrliRegistry.h"

#include "platform/SystemHelpers.h"
#include "platform/TextCodec.h"

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// RootName indexes this array by root - HKEY_CLASSES_ROOT, so the order must follow the root
// handles upward from HKEY_CLASSES_ROOT.
constexpr std::array<const char*, 7> kRootNames = {
    "HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

// The middle rights set that OpenKeyReadOnly tries, and the set that KeyExists asks for.
constexpr std::uint32_t kQueryAndEnumerate = 0x20009;

// Shared by every object and atomic, so objects on different threads still get distinct numbers.
// It starts at 1 because CurrentKey 0 means no key is open.
std::atomic<std::uint64_t> gNextKeyNumber{1};

std::string RootName(HKEY root) {
    if (root < HKEY_CLASSES_ROOT || root > HKEY_DYN_DATA)
        return {};
    return kRootNames[root - HKEY_CLASSES_ROOT];
}

// Strips at most one backslash from each end: "\A\B\" gives "A\B", and "\" gives "".
std::string TrimKeySlashes(const std::string& key) {
    std::size_t begin = key.empty() || key[0] != '\\' ? 0 : 1;
    std::size_t end = key.size();
    if (end > begin && key[end - 1] == '\\')
        --end;
    return key.substr(begin, end - begin);
}

// The text ends at the first NUL, as Windows programs read a string value.
std::string TextOfRegSz(const std::string& data) {
    QString text = platform::Utf16ToQString(data);
    // A value written by RegSzOfText ends in a UTF-16 NUL, which this cut drops, so text reads
    // back as it was written.
    if (const qsizetype end = text.indexOf(QChar(u'\0')); end >= 0)
        text.truncate(end);
    return text.toStdString();
}

std::string RegSzOfText(const std::string& text) {
    // Two zero bytes form one UTF-16 terminator: "abc" becomes 6 bytes of text plus 2.
    return platform::Utf8ToUtf16(text) + std::string(2, '\0');
}

// Reads at most bytes bytes, fewer when data is shorter, from the highest index down. The bytes 0A
// 01 give 0x010A = 266; empty data gives 0.
std::uint64_t LittleEndian(const std::string& data, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = std::min(bytes, data.size()); i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    return value;
}

// Always emits exactly bytes bytes, lowest first, and drops higher bits: 266 with 4 gives 0A 01 00
// 00.
std::string LittleEndianBytes(std::uint64_t value, std::size_t bytes) {
    std::string data;
    for (std::size_t i = 0; i < bytes; ++i, value >>= 8)
        data += static_cast<char>(value & 0xFF);
    return data;
}

// Each byte becomes two uppercase digits, with commas between bytes: 0A FF gives "0A,FF". Empty
// data gives empty text.
std::string HexForm(const std::string& data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : data) {
        if (!out.empty())
            out += ',';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string PrefixedHexForm(const TRegValue& value) {
    char prefix[24];
    // The type is printed in lowercase hex, so type 2 gives "hex(2):" and type 11 gives "hex(b):".
    // The buffer holds even "hex(ffffffff):".
    std::snprintf(prefix, sizeof prefix, "hex(%x):", value.Type);
    return prefix + HexForm(value.Data);
}

std::uint64_t DoubleBits(double value) {
    std::uint64_t bits;
    // memcpy moves the bytes unchanged without breaking aliasing rules. BitsDouble undoes it
    // exactly.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double BitsDouble(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

TOrliRegistry::TOrliRegistry() : TOrliRegistry(KEY_ALL_ACCESS) {}

TOrliRegistry::TOrliRegistry(std::uint32_t AAccess)
    : TOrliRegistry(TRegistryStore::Default(), AAccess) {}

TOrliRegistry::TOrliRegistry(std::shared_ptr<TRegistryStore> Store, std::uint32_t AAccess)
    : FStore(std::move(Store)), FAccess(AAccess) {}

TOrliRegistry::~TOrliRegistry() {
    CloseKey();
}

// Every store call and every refusal passes through here, so LastError always holds the code of
// the latest one.
bool TOrliRegistry::Done(long Code) {
    FLastError = Code;
    return Code == ERROR_SUCCESS;
}

// Setting the same root keeps the open key. A different root closes it, because the open key's
// path includes its root.
void TOrliRegistry::SetRootKey(HKEY Value) {
    if (Value == FRootKey)
        return;
    CloseKey();
    FRootKey = Value;
}

std::string TOrliRegistry::RootKeyName() const {
    return RootName(FRootKey);
}

std::string TOrliRegistry::LastErrorMsg() const {
    switch (FLastError) {
    case ERROR_SUCCESS:
        return {};
    case ERROR_FILE_NOT_FOUND:
        return "The system cannot find the file specified.";
    case ERROR_ACCESS_DENIED:
        return "Access is denied.";
    case ERROR_INVALID_HANDLE:
        return "The handle is invalid.";
    case ERROR_NOT_SUPPORTED:
        return "The request is not supported.";
    case ERROR_INVALID_PARAMETER:
        return "The parameter is incorrect.";
    case ERROR_ALREADY_EXISTS:
        return "Cannot create a file when that file already exists.";
    case ERROR_MORE_DATA:
        return "More data is available.";
    case ERROR_INVALID_DATA:
        return "The data is invalid.";
    case ERROR_KEY_DELETED:
        return "Illegal operation attempted on a registry key that has been marked for deletion.";
    default:
        return "Unknown error " + std::to_string(FLastError) + ".";
    }
}

// Example: root HKEY_CURRENT_USER with "Software" open. Key "App" gives Full
// "HKEY_CURRENT_USER\Software\App" and path "Software\App". "\App" gives "HKEY_CURRENT_USER\App"
// and "App". An empty Key with nothing open gives the root itself and an empty path.
bool TOrliRegistry::Resolve(const std::string& Key, std::string& Full,
                            std::string& NewCurrentPath) {
    const std::string root = RootName(FRootKey);
    if (root.empty())
        return Done(ERROR_INVALID_HANDLE);
    const std::string part = TrimKeySlashes(Key);
    // With no key open, even a relative name starts at the root.
    const bool fromRoot = (!Key.empty() && Key[0] == '\\') || FCurrentKey == 0;
    if (fromRoot) {
        Full = part.empty() ? root : root + "\\" + part;
        NewCurrentPath = part;
    } else {
        Full = part.empty() ? FCurrentFull : FCurrentFull + "\\" + part;
        NewCurrentPath = part.empty() ? FCurrentPath : FCurrentPath + "\\" + part;
    }
    return true;
}

void TOrliRegistry::ChangeKey(const std::string& Full, const std::string& Path,
                              std::uint32_t Rights) {
    // Each open draws a fresh number, so reopening the same path still changes CurrentKey.
    CloseKey();
    FCurrentKey = gNextKeyNumber++;
    FCurrentFull = Full;
    FCurrentPath = Path;
    FCurrentRights = Rights;
}

void TOrliRegistry::CloseKey() {
    // Every change already sits in the store file, so there is nothing to flush.
    FCurrentKey = 0;
    FCurrentFull.clear();
    FCurrentPath.clear();
    FCurrentRights = 0;
}

bool TOrliRegistry::OpenKey(const std::string& Key, bool CanCreate) {
    std::string full, path;
    if (!Resolve(Key, full, path))
        return false;
    bool created = false;
    // With an empty Key the resolved path is the open key or the root, so it is only opened, even
    // when CanCreate is set.
    const long rc = CanCreate && !Key.empty() ? FStore->CreateKey(full, FAccess, created)
                                              : FStore->OpenKey(full, FAccess);
    if (!Done(rc))
        return false;
    ChangeKey(full, path, FAccess);
    return true;
}

bool TOrliRegistry::OpenKeyReadOnly(const std::string& Key) {
    std::string full, path;
    if (!Resolve(Key, full, path))
        return false;
    // Only the view bits of Access are kept, and each attempt's rights are put in front of them.
    const std::uint32_t view = FAccess & KEY_VIEW_BITS;
    for (std::uint32_t rights : {KEY_READ, kQueryAndEnumerate, KEY_QUERY_VALUE}) {
        // Each failed attempt sets LastError, so after three failures it holds the code of the
        // query-only attempt.
        if (Done(FStore->OpenKey(full, rights | view))) {
            // Access is replaced, so a later OpenKey on this object asks for these reduced rights
            // too.
            FAccess = rights | view;
            ChangeKey(full, path, FAccess);
            return true;
        }
    }
    return false;
}

bool TOrliRegistry::OpenKeyReadOnlyCheck(const std::string& Key) {
    std::string full, path;
    // Changes neither the open key nor Access; only LastError reflects the attempt.
    return Resolve(Key, full, path) &&
           Done(FStore->OpenKey(full, KEY_READ | (FAccess & KEY_VIEW_BITS)));
}

bool TOrliRegistry::CreateKey(const std::string& Key) {
    std::string full, path;
    bool created = false;
    // The created flag is not passed on, and the key opened by this object stays as it was.
    return Resolve(Key, full, path) &&
           Done(FStore->CreateKey(full, KEY_ALL_ACCESS | (FAccess & KEY_VIEW_BITS), created));
}

bool TOrliRegistry::RegistryConnect(const std::string& /*UNCName*/) {
    return Done(ERROR_NOT_SUPPORTED);
}

bool TOrliRegistry::KeyExists(const std::string& Key) {
    std::string full, path;
    // Any failure, not only a missing key, answers false; LastError tells which.
    return Resolve(Key, full, path) &&
           Done(FStore->OpenKey(full, kQueryAndEnumerate | (FAccess & KEY_VIEW_BITS)));
}

// Every value and enumeration call goes through here. Rights are checked against those recorded at
// open time, so a call needing a bit the open key lacks fails with ERROR_ACCESS_DENIED before the
// store is asked.
bool TOrliRegistry::OpenKeyFor(std::uint32_t Rights, std::string& Full) {
    if (FCurrentKey == 0)
        return Done(ERROR_INVALID_HANDLE);
    if ((FCurrentRights & Rights) != Rights)
        return Done(ERROR_ACCESS_DENIED);
    Full = FCurrentFull;
    return true;
}

bool TOrliRegistry::HasSubKeys() {
    TRegKeyInfo info;
    // False also when the query fails; LastError tells that apart from a key with no subkeys.
    return GetKeyInfo(info) && info.NumSubKeys > 0;
}

bool TOrliRegistry::GetKeyInfo(TRegKeyInfo& Info) {
    std::string full;
    // Cleared first, so Info holds defaults when the call fails.
    Info = {};
    return OpenKeyFor(KEY_QUERY_VALUE, full) && Done(FStore->Stats(full, Info));
}

bool TOrliRegistry::GetKeyNames(std::vector<std::string>& Names) {
    std::string full;
    // Cleared first, so Names is empty on failure.
    Names.clear();
    return OpenKeyFor(KEY_ENUMERATE_SUB_KEYS, full) && Done(FStore->SubKeyNames(full, Names));
}

bool TOrliRegistry::DeleteKey(const std::string& Key) {
    std::string full, path;
    // Works on a resolved path, not on the open key, so it needs no rights from the open key. The
    // open key's state is left as it was, even when the deleted tree contains it.
    return Resolve(Key, full, path) && Done(FStore->DeleteTree(full));
}

bool TOrliRegistry::MoveKey(const std::string& OldName, const std::string& NewName, bool Delete) {
    // Both names resolve against the same open key or root. path only receives unused output.
    std::string oldFull, newFull, path;
    return Resolve(OldName, oldFull, path) && Resolve(NewName, newFull, path) &&
           Done(FStore->MoveTree(oldFull, newFull, Delete));
}

bool TOrliRegistry::ReadValue(const std::string& Name, TRegValue& Value) {
    std::string full;
    // The one read path shared by all typed readers below, so each of them needs KEY_QUERY_VALUE
    // on the open key.
    return OpenKeyFor(KEY_QUERY_VALUE, full) && Done(FStore->QueryValue(full, Name, Value));
}

bool TOrliRegistry::WriteValue(const std::string& Name, std::uint32_t Type, std::string Data) {
    std::string full;
    return OpenKeyFor(KEY_SET_VALUE, full) &&
           Done(FStore->SetValue(full, TRegValue{Name, Type, std::move(Data)}));
}

bool TOrliRegistry::ValueExists(const std::string& Name) {
    TRegValue value;
    // Any read failure, a denied right included, answers false.
    return ReadValue(Name, value);
}

bool TOrliRegistry::GetValueNames(std::vector<std::string>& Names) {
    std::string full;
    Names.clear();
    return OpenKeyFor(KEY_QUERY_VALUE, full) && Done(FStore->ValueNames(full, Names));
}

bool TOrliRegistry::GetDataInfo(const std::string& ValueName, TRegDataInfoEx& Value) {
    TRegValue value;
    // Reset first, so Value holds defaults when the read fails.
    Value = {};
    if (!ReadValue(ValueName, value))
        return false;
    Value = {value.Type, static_cast<std::int64_t>(value.Data.size())};
    return true;
}

std::int64_t TOrliRegistry::GetDataSize(const std::string& ValueName) {
    TRegDataInfoEx info;
    return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

std::uint32_t TOrliRegistry::GetDataType(const std::string& ValueName) {
    TRegDataInfoEx info;
    return GetDataInfo(ValueName, info) ? info.RegData : REG_NONE;
}

bool TOrliRegistry::DeleteValue(const std::string& Name) {
    std::string full;
    return OpenKeyFor(KEY_SET_VALUE, full) && Done(FStore->DeleteValue(full, Name));
}

bool TOrliRegistry::RenameValue(const std::string& OldName, const std::string& NewName) {
    std::string full;
    // Needs both rights, since the store both reads the old value and writes the new one.
    return OpenKeyFor(KEY_SET_VALUE | KEY_QUERY_VALUE, full) &&
           Done(FStore->RenameValue(full, OldName, NewName));
}

bool TOrliRegistry::ReadString(const std::string& Name, std::string& Out) {
    TRegValue value;
    if (!ReadValue(Name, value))
        return false;
    if (value.Type != REG_SZ && value.Type != REG_EXPAND_SZ)
        return Done(ERROR_INVALID_DATA);
    Out = TextOfRegSz(value.Data);
    return true;
}

bool TOrliRegistry::WriteString(const std::string& Name, const std::string& Value) {
    return WriteValue(Name, REG_SZ, RegSzOfText(Value));
}

bool TOrliRegistry::WriteExpandString(const std::string& Name, const std::string& Value) {
    return WriteValue(Name, REG_EXPAND_SZ, RegSzOfText(Value));
}

bool TOrliRegistry::ReadInteger(const std::string& Name, std::int32_t& Out) {
    TRegValue value;
    if (!ReadValue(Name, value))
        return false;
    if (value.Type != REG_DWORD && value.Type != REG_DWORD_BIG_ENDIAN)
        return Done(ERROR_INVALID_DATA);
    // Shorter data is accepted and zero-extended; only longer data is refused.
    if (value.Data.size() > 4)
        return Done(ERROR_MORE_DATA);
    // The 32 bits are taken as signed: bytes FF FF FF FF give -1, and the two bytes FF FF give
    // 65535.
    Out = static_cast<std::int32_t>(static_cast<std::uint32_t>(LittleEndian(value.Data, 4)));
    return true;
}

bool TOrliRegistry::WriteInteger(const std::string& Name, std::int32_t Value) {
    return WriteValue(Name, REG_DWORD, LittleEndianBytes(static_cast<std::uint32_t>(Value), 4));
}

bool TOrliRegistry::ReadBool(const std::string& Name, bool& Out) {
    std::int32_t value = 0;
    if (!ReadInteger(Name, value))
        return false;
    // Any nonzero integer reads as true.
    Out = value != 0;
    return true;
}

bool TOrliRegistry::WriteBool(const std::string& Name, bool Value) {
    return WriteInteger(Name, Value ? 1 : 0);
}

// No type check. Data shorter than 8 bytes is zero-extended, so a REG_DWORD holding -1 reads
// through ReadInteger64 as 4294967295, not -1.
bool TOrliRegistry::ReadUpTo8(const std::string& Name, std::uint64_t& Bits) {
    TRegValue value;
    if (!ReadValue(Name, value))
        return false;
    if (value.Data.size() > 8)
        return Done(ERROR_MORE_DATA);
    Bits = LittleEndian(value.Data, 8);
    return true;
}

bool TOrliRegistry::ReadInteger64(const std::string& Name, std::int64_t& Out) {
    std::uint64_t bits = 0;
    if (!ReadUpTo8(Name, bits))
        return false;
    Out = static_cast<std::int64_t>(bits);
    return true;
}

bool TOrliRegistry::WriteInteger64(const std::string& Name, std::int64_t Value) {
    return WriteValue(Name, REG_QWORD, LittleEndianBytes(static_cast<std::uint64_t>(Value), 8));
}

bool TOrliRegistry::ReadFloat(const std::string& Name, double& Out) {
    std::uint64_t bits = 0;
    if (!ReadUpTo8(Name, bits))
        return false;
    // The stored bits are reinterpreted, not converted, so an integer value read here does not
    // give its number.
    Out = BitsDouble(bits);
    return true;
}

bool TOrliRegistry::WriteFloat(const std::string& Name, double Value) {
    // Stored as REG_BINARY rather than REG_QWORD, so GetDataAsString shows it as hex bytes.
    return WriteValue(Name, REG_BINARY, LittleEndianBytes(DoubleBits(Value), 8));
}

bool TOrliRegistry::ReadCurrency(const std::string& Name, double& Out) {
    std::int64_t scaled = 0;
    if (!ReadInteger64(Name, scaled))
        return false;
    // Four implied decimals: a stored 12345 reads as 1.2345.
    Out = static_cast<double>(scaled) / 10000.0;
    return true;
}

bool TOrliRegistry::WriteCurrency(const std::string& Name, double Value) {
    // Out-of-range amounts (and NaN) cannot be a currency; they are refused, not wrapped.
    if (!(std::fabs(Value) < 9.2e14))
        return Done(ERROR_INVALID_PARAMETER);
    // The bound keeps the product in range: 9.2e14 * 10000 = 9.2e18, below 2^63 ≈ 9.22e18.
    // Example: 1.5 is stored as 15000.
    const auto scaled = static_cast<std::int64_t>(std::llround(Value * 10000.0));
    return WriteValue(Name, REG_BINARY, LittleEndianBytes(static_cast<std::uint64_t>(scaled), 8));
}

bool TOrliRegistry::ReadDateTime(const std::string& Name, double& Out) {
    // The date and time pairs all share the float storage, so a value written by any of them reads
    // back through any other or through ReadFloat.
    return ReadFloat(Name, Out);
}
bool TOrliRegistry::WriteDateTime(const std::string& Name, double Value) {
    return WriteFloat(Name, Value);
}
bool TOrliRegistry::ReadDate(const std::string& Name, double& Out) {
    return ReadFloat(Name, Out);
}
bool TOrliRegistry::WriteDate(const std::string& Name, double Value) {
    return WriteFloat(Name, Value);
}
bool TOrliRegistry::ReadTime(const std::string& Name, double& Out) {
    return ReadFloat(Name, Out);
}
bool TOrliRegistry::WriteTime(const std::string& Name, double Value) {
    return WriteFloat(Name, Value);
}

bool TOrliRegistry::ReadBinaryData(const std::string& Name, std::string& Out) {
    TRegValue value;
    if (!ReadValue(Name, value))
        return false;
    // Any type is accepted; the raw stored bytes are returned.
    Out = value.Data;
    return true;
}

bool TOrliRegistry::WriteBinaryData(const std::string& Name, std::string_view Data) {
    return WriteValue(Name, REG_BINARY, std::string(Data));
}

std::string TOrliRegistry::GetDataAsString(const std::string& ValueName, bool PrefixType) {
    TRegValue value;
    // A missing value and an empty text both give empty text; LastError tells them apart.
    if (!ReadValue(ValueName, value))
        return {};
    switch (value.Type) {
    case REG_SZ:
        return TextOfRegSz(value.Data);
    case REG_EXPAND_SZ:
        // The export form keeps an expandable text as its raw UTF-16 bytes, "hex(2):..."; without
        // the prefix it reads like REG_SZ.
        return PrefixType ? PrefixedHexForm(value) : TextOfRegSz(value.Data);
    case REG_DWORD: {
        const auto number = static_cast<std::uint32_t>(LittleEndian(value.Data, 4));
        if (!PrefixType)
            return std::to_string(number);
        char text[16];
        // For example 10 gives "dword:0000000a". The buffer fits the 6 letters, 8 digits and the
        // terminator.
        std::snprintf(text, sizeof text, "dword:%08x", number);
        return text;
    }
    case REG_DWORD_BIG_ENDIAN:
        return PrefixType ? PrefixedHexForm(value)
                          : std::to_string(static_cast<std::uint32_t>(LittleEndian(value.Data, 4)));
    case REG_QWORD:
        return PrefixType ? PrefixedHexForm(value) : std::to_string(LittleEndian(value.Data, 8));
    default:
        return PrefixType ? PrefixedHexForm(value) : HexForm(value.Data);
    }
}

// The hive calls take no action beyond recording ERROR_NOT_SUPPORTED.
bool TOrliRegistry::LoadKey(const std::string&, const std::string&) {
    return Done(ERROR_NOT_SUPPORTED);
}
bool TOrliRegistry::UnLoadKey(const std::string&) {
    return Done(ERROR_NOT_SUPPORTED);
}
bool TOrliRegistry::SaveKey(const std::string&, const std::string&) {
    return Done(ERROR_NOT_SUPPORTED);
}
bool TOrliRegistry::RestoreKey(const std::string&, const std::string&) {
    return Done(ERROR_NOT_SUPPORTED);
}
bool TOrliRegistry::ReplaceKey(const std::string&, const std::string&, const std::string&) {
    return Done(ERROR_NOT_SUPPORTED);
}

std::uint32_t RegAccessFor(const std::string& Path, bool ReadOnly, bool UseView) {
    std::uint32_t access = ReadOnly ? KEY_READ : KEY_ALL_ACCESS;
    // Without UseView, or outside WOW64, the plain rights are returned unchanged.
    if (!UseView || !IsWow64())
        return access;
    std::string lower = Path;
    // Lowercased so that the wow6432node test ignores case.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A path naming wow6432node on an early 64-bit Windows gets the 32-bit view; any other path
    // gets the 64-bit view.
    const bool early32 = lower.find("wow6432node") != std::string::npos && IsEarly64BitWindows();
    return access | (early32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
}

bool RegReadText(HKEY Root, const std::string& Key, const std::string& ValueName, bool UseView,
                 std::string& Text) {
    // A fresh object for each call, so no open key or Access carries over between calls.
    TOrliRegistry registry(RegAccessFor(Key, true, UseView));
    registry.SetRootKey(Root);
    if (!registry.OpenKeyReadOnly(Key))
        return false;
    // True once the key opens, even when the value is missing and Text comes back empty.
    Text = registry.GetDataAsString(ValueName, false);
    return true;
}

std::int32_t RegReadInt(HKEY Root, const std::string& Key, const std::string& ValueName,
                        bool UseView, std::int32_t Default) {
    TOrliRegistry registry(RegAccessFor(Key, true, UseView));
    registry.SetRootKey(Root);
    // ReadInteger leaves value untouched on failure, but Default is returned explicitly for every
    // failure anyway.
    std::int32_t value = Default;
    if (registry.OpenKeyReadOnly(Key) && registry.ReadInteger(ValueName, value))
        return value;
    return Default;
}
