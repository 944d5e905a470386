// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the registry store: a damaged store file and any sequence of registry
// calls must neither crash nor hang; the store file must stay stable and values must read
// back as written.
#include "platform/OrliRegistry.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// Hands out the input piece by piece.
class TInput {
public:
    // Only views the fuzzer's buffer, which must outlive this object.
    explicit TInput(std::string_view bytes) : FBytes(bytes) {}
    bool Empty() const { return FBytes.empty(); }
    // Returns 0 once the input is used up, so reads past the end stay defined and still choose the
    // first case.
    std::uint8_t Byte() {
        if (FBytes.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(FBytes.front());
        FBytes.remove_prefix(1);
        return b;
    }
    // The length byte is taken modulo max+1 and capped by what is left. For example, max 16 and
    // byte 40 give 40 % 17 = 6, cut to 3 if only 3 bytes remain.
    std::string Text(std::size_t max) {
        const std::size_t n = std::min<std::size_t>(Byte() % (max + 1), FBytes.size());
        std::string text(FBytes.substr(0, n));
        FBytes.remove_prefix(n);
        return text;
    }
    // Bytes 0 to 199 pick one of the eight fixed names by pick % 8, for example 13 gives "\\".
    // Bytes 200 to 255 read up to 12 raw bytes as the name.
    std::string Name() {
        static const char* const names[] = {"A", "a",  "A\\B",   "\\A\\b\\C",
                                            "",  "\\", "x\\\\y", "Z\\A"};
        const std::uint8_t pick = Byte();
        return pick < 200 ? names[pick % 8] : Text(12);
    }

private:
    std::string_view FBytes;
};

// Each step consumes a name, then a selector byte, then any operands. Selector 15 falls through to
// KeyExists.
void Step(TOrliRegistry& reg, TInput& in) {
    const std::string name = in.Name();
    switch (in.Byte() % 16) {
    case 0:
        reg.OpenKey(name, in.Byte() & 1);
        break;
    case 1:
        reg.OpenKeyReadOnly(name);
        break;
    case 2:
        reg.CreateKey(name);
        break;
    case 3:
        reg.DeleteKey(name);
        break;
    case 4:
        reg.MoveKey(name, in.Name(), in.Byte() & 1);
        break;
    case 5:
        reg.CloseKey();
        break;
    case 6: {
        const std::string value = in.Text(16);
        // The read-back check runs only if the write succeeded.
        if (reg.WriteString(name, value)) {
            std::string back;
            Require(reg.ReadString(name, back));
            if (platform::IsValidUtf8(value)) // other bytes cannot be UTF-16 text and are replaced
                Require(back == value.substr(0, value.find('\0')));
        }
        break;
    }
    case 7: {
        // Multiplying spreads one byte over 32 bits, covering negatives too. Byte 1 gives
        // 16777619, and byte 255 gives 4278292845, which wraps to -16674451.
        const auto value = static_cast<std::int32_t>(in.Byte() * 16777619u);
        std::int32_t back = 0;
        if (reg.WriteInteger(name, value))
            Require(reg.ReadInteger(name, back) && back == value);
        break;
    }
    case 8:
        reg.WriteBinaryData(name, in.Text(16));
        break;
    case 9:
        reg.DeleteValue(name);
        break;
    case 10:
        reg.RenameValue(name, in.Name());
        break;
    case 11:
        (void)reg.GetDataAsString(name, in.Byte() & 1);
        break;
    case 12: {
        std::vector<std::string> names;
        reg.GetKeyNames(names);
        reg.GetValueNames(names);
        TRegKeyInfo info;
        reg.GetKeyInfo(info);
        break;
    }
    case 13:
        // Chooses among eight consecutive root values starting at HKEY_CLASSES_ROOT.
        reg.SetRootKey(HKEY_CLASSES_ROOT + in.Byte() % 8);
        break;
    case 14:
        reg.SetAccess(in.Byte() & 1 ? KEY_READ : KEY_ALL_ACCESS);
        break;
    default:
        reg.KeyExists(name);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    // The first byte splits the input into a store file and a sequence of calls.
    const std::size_t split = Size == 0 ? 0 : std::min<std::size_t>(Size - 1, Data[0] * 8u);
    const std::string_view file = bytes.substr(Size == 0 ? 0 : 1, split);
    auto store = TRegistryStore::FromBytes(file);
    const std::string once = store->ToBytes();
    // Serialising the parsed store and parsing that output again must give the same bytes.
    Require(TRegistryStore::FromBytes(once)->ToBytes() == once);

    // reg works on the same store, so the changes made by the calls show up in the second
    // serialisation.
    TOrliRegistry reg(store);
    TInput calls(bytes.substr(std::min(Size, split + 1)));
    // At most 64 steps run, which keeps each input's run short.
    for (int i = 0; i < 64 && !calls.Empty(); ++i)
        Step(reg, calls);
    const std::string after = store->ToBytes();
    Require(TRegistryStore::FromBytes(after)->ToBytes() == after);
    return 0;
}
