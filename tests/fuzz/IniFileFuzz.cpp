// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the INI reader and writer: any bytes must parse without crashing or
// hanging; what is written must read back; writing the parsed file must be stable.
#include "config/IniFile.h"
#include "config/IniListLine.h"
#include "platform/TextCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// A value reads back as written up to its first line break (these are shorter than the
// 2,047-character limit).
std::string ExpectedValue(std::string_view value) {
    return std::string(value.substr(0, value.find_first_of("\r\n")));
}

void ReadEverything(const TIniFile& ini, std::string_view bytes) {
    (void)ini.ReadSection("General");
    (void)ini.ReadInteger("AdvSettings", "CompareMode", 0);
    (void)ini.ReadInt64("AdvSettings", "MaxSize", -1);
    (void)ini.ReadBool("General", "CheckNews", true);
    for (const std::string& line : ini.ReadSectionLines("InKey")) {
        std::string key, value;
        ParseListLine(line, key, value);
    }
    const std::string_view name = bytes.substr(0, 8);
    (void)ini.ReadString(name, name, "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    TIniFile ini = TIniFile::FromBytes(bytes);
    ReadEverything(ini, bytes);

    // Serialising is stable: what it writes parses back to the same bytes.
    const std::string once = ini.ToBytes();
    Require(TIniFile::FromBytes(once).ToBytes() == once);

    // A value and a list line taken from the input read back as written.
    const std::string value(bytes.substr(bytes.size() / 2, 40));
    const std::string key(bytes.substr(0, 24));
    const bool text = ini.Encoding() != TIniEncoding::ieUtf16Le ||
                      (platform::IsValidUtf8(value) && platform::IsValidUtf8(key));
    Require(ini.WriteString("FuzzSection", "FuzzKey", value));
    ini.EraseSection("FuzzList");
    Require(ini.AppendSectionLine("FuzzList", FormatListLine(key, "7")));
    const TIniFile again = TIniFile::FromBytes(ini.ToBytes());
    if (text) {
        Require(again.ReadString("FuzzSection", "FuzzKey", "?") == ExpectedValue(value));
        const auto lines = again.ReadSectionLines("FuzzList");
        Require(lines.size() == 1);
        std::string readKey, readValue;
        ParseListLine(lines[0], readKey, readValue);
        Require(readKey == key && readValue == "7");
    }
    return 0;
}
