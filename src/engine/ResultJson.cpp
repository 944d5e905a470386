// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ResultJson.h"

#include "engine/IsoDateTime.h"

#include <array>

namespace resultjson {

namespace {

constexpr std::array<const char*, 4> kModeNames = {"name", "empty", "hash", "partial"};
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

const char* ModeName(TDuplicateType Mode) {
    return Mode < kModeNames.size() ? kModeNames[Mode] : "hash";
}

std::optional<TDuplicateType> ModeOfName(std::string_view Name) {
    for (std::size_t i = 0; i < kModeNames.size(); ++i)
        if (Name == kModeNames[i])
            return static_cast<TDuplicateType>(i);
    return std::nullopt;
}

bool IsValidUtf8(std::string_view Text) {
    std::size_t i = 0;
    while (i < Text.size()) {
        const auto c = static_cast<unsigned char>(Text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07u;
        } else {
            return false;
        }
        if (i + length > Text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(Text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

std::string Base64Encode(std::string_view Bytes) {
    std::string out;
    out.reserve((Bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < Bytes.size(); i += 3) {
        std::uint32_t block = static_cast<unsigned char>(Bytes[i]) << 16;
        if (i + 1 < Bytes.size())
            block |= static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[i + 1])) << 8;
        if (i + 2 < Bytes.size())
            block |= static_cast<unsigned char>(Bytes[i + 2]);
        out += kBase64[(block >> 18) & 63];
        out += kBase64[(block >> 12) & 63];
        out += i + 1 < Bytes.size() ? kBase64[(block >> 6) & 63] : '=';
        out += i + 2 < Bytes.size() ? kBase64[block & 63] : '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view Text) {
    if (Text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < Text.size(); i += 4) {
        std::uint32_t block = 0;
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = Text[i + k];
            const bool last = i + 4 == Text.size();
            if (c == '=' && last && k >= 2 && (k == 3 || Text[i + 3] == '=')) {
                ++padding;
                block <<= 6;
                continue;
            }
            const int value = Base64Value(c);
            if (value < 0 || padding > 0)
                return std::nullopt;
            block = (block << 6) | static_cast<std::uint32_t>(value);
        }
        out += static_cast<char>((block >> 16) & 0xFF);
        if (padding < 2)
            out += static_cast<char>((block >> 8) & 0xFF);
        if (padding < 1)
            out += static_cast<char>(block & 0xFF);
    }
    return out;
}

nlohmann::ordered_json FileJson(const TDuplicateFile& File, TDuplicateType Mode,
                                std::optional<bool> Checked) {
    const std::string path = File.FileName();
    nlohmann::ordered_json file = {{"path", path}};
    if (!IsValidUtf8(path))
        file["path_base64"] = Base64Encode(path);
    file["size"] = File.FileSize;
    file["modified"] = IsoDateTime(File.LastTime);
    file["created"] = IsoDateTime(File.CreateTime);
    file["md5"] = IsDigestMode(Mode) ? File.Md5.Text() : std::string();
    file["device"] = File.Device();
    file["inode"] = File.Inode;
    if (Checked)
        file["checked"] = *Checked;
    return file;
}

nlohmann::ordered_json PathJson(const std::string& Path) {
    if (IsValidUtf8(Path))
        return Path;
    return {{"path", Path}, {"path_base64", Base64Encode(Path)}};
}

std::string Dump(const nlohmann::ordered_json& Value) {
    return Value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::string> PathOfJson(const nlohmann::json& Value) {
    if (Value.is_string())
        return Value.get<std::string>();
    if (!Value.is_object())
        return std::nullopt;
    if (const auto exact = Value.find("path_base64"); exact != Value.end())
        return exact->is_string() ? Base64Decode(exact->get<std::string>()) : std::nullopt;
    if (const auto path = Value.find("path"); path != Value.end() && path->is_string())
        return path->get<std::string>();
    return std::nullopt;
}

bool ReadFileEntry(const nlohmann::json& Value, TFileEntry& Entry, std::string& Error) {
    if (!Value.is_object()) {
        Error = "a file is not an object";
        return false;
    }
    const std::optional<std::string> path = PathOfJson(Value);
    if (!path || path->empty() || path->front() != '/') {
        Error = "a file has no absolute path";
        return false;
    }
    Entry.Path = *path;
    const auto size = Value.find("size");
    if (size == Value.end() || !size->is_number_integer() || size->get<std::int64_t>() < 0) {
        Error = "the file " + Entry.Path + " has no size";
        return false;
    }
    Entry.Size = size->get<std::int64_t>();
    auto text = [&](const char* key) {
        const auto it = Value.find(key);
        return it != Value.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto number = [&](const char* key) -> std::optional<std::uint64_t> {
        const auto it = Value.find(key);
        if (it == Value.end() || !it->is_number_unsigned())
            return std::nullopt;
        return it->get<std::uint64_t>();
    };
    Entry.Modified = text("modified");
    Entry.Created = text("created");
    Entry.Md5 = text("md5");
    Entry.Device = number("device");
    Entry.Inode = number("inode");
    const auto checked = Value.find("checked");
    Entry.Checked = checked != Value.end() && checked->is_boolean() && checked->get<bool>();
    return true;
}

bool ParseDocument(std::string_view Text, TDocument& Document, std::string& Error) {
    const nlohmann::json root = nlohmann::json::parse(Text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Error = "not a JSON object";
        return false;
    }
    const auto mode = root.find("mode");
    const std::optional<TDuplicateType> parsedMode = mode != root.end() && mode->is_string()
                                                         ? ModeOfName(mode->get<std::string>())
                                                         : std::nullopt;
    if (!parsedMode) {
        Error = "no known \"mode\"";
        return false;
    }
    const auto groups = root.find("groups");
    if (groups == root.end() || !groups->is_array()) {
        Error = "no \"groups\" list";
        return false;
    }
    TDocument document;
    document.Mode = *parsedMode;
    if (const auto folders = root.find("protected"); folders != root.end()) {
        if (!folders->is_array()) {
            Error = "\"protected\" is not a list";
            return false;
        }
        for (const nlohmann::json& folder : *folders) {
            const std::optional<std::string> path = PathOfJson(folder);
            if (!path) {
                Error = "a protected folder cannot be read";
                return false;
            }
            document.Protected.push_back(*path);
        }
    }
    for (const nlohmann::json& group : *groups) {
        if (!group.is_array()) {
            Error = "a group is not a list";
            return false;
        }
        std::vector<TFileEntry>& files = document.Groups.emplace_back();
        for (const nlohmann::json& file : group)
            if (!ReadFileEntry(file, files.emplace_back(), Error))
                return false;
    }
    Document = std::move(document);
    return true;
}

TMd5Digest DigestOfText(std::string_view Text) {
    if (Text.size() != 32)
        return {};
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 16; ++i) {
        const int high = HexValue(Text[2 * i]);
        const int low = HexValue(Text[2 * i + 1]);
        if (high < 0 || low < 0)
            return {};
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return TMd5Digest(bytes);
}

} // namespace resultjson
