// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ResultJson.h"

#include "engine/IsoDateTime.h"
#include "engine/PictureHash.h"

#include <array>
#include <climits>
#include <unordered_map>

namespace resultjson {

namespace {

// Indexed by TDuplicateType, and ModeOfName casts the index back, so the order here must match
// those enum values.
constexpr std::array<const char*, 5> kModeNames = {"name", "empty", "hash", "partial", "folders"};
constexpr const char* kPicturesName = "pictures";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kBase64. It gives -1 for any other character, '=' included, which the decoder
// treats as invalid.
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
    if (Mode == dtMissing)
        return "missing";
    if (Mode == dtPictures)
        return kPicturesName;
    // A value beyond the table, other than the two named above, is written as "hash".
    return Mode < kModeNames.size() ? kModeNames[Mode] : "hash";
}

std::optional<TDuplicateType> ModeOfName(std::string_view Name) {
    if (Name == "missing")
        return dtMissing;
    if (Name == kPicturesName)
        return dtPictures;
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
        // A byte below 0x80 is a whole ASCII character.
        if (c < 0x80) {
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms. Lead
        // bytes above 0xF4 fall to the else branch, since they would start code points beyond
        // U+10FFFF.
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
        // A sequence cut off by the end of the text is invalid.
        if (i + length > Text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(Text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds 6 bits. For "é" (C3 A9), code = 0x03, then (0x03 << 6) |
            // 0x29 = 0xE9.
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
    // Four characters for each started group of three bytes; 4 bytes reserve 8.
    out.reserve((Bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < Bytes.size(); i += 3) {
        // Up to three bytes are packed into 24 bits, and bytes past the end stay 0.
        std::uint32_t block = static_cast<unsigned char>(Bytes[i]) << 16;
        if (i + 1 < Bytes.size())
            block |= static_cast<std::uint32_t>(static_cast<unsigned char>(Bytes[i + 1])) << 8;
        if (i + 2 < Bytes.size())
            block |= static_cast<unsigned char>(Bytes[i + 2]);
        out += kBase64[(block >> 18) & 63];
        out += kBase64[(block >> 12) & 63];
        // One leftover byte gives two characters and "=="; two leftover bytes give three
        // characters and "=".
        out += i + 1 < Bytes.size() ? kBase64[(block >> 6) & 63] : '=';
        out += i + 2 < Bytes.size() ? kBase64[block & 63] : '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view Text) {
    // Only the padded form is read: every quartet is whole.
    if (Text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < Text.size(); i += 4) {
        std::uint32_t block = 0;
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = Text[i + k];
            const bool last = i + 4 == Text.size();
            // '=' counts only in the last quartet, at position 3 or at positions 2 and 3 both.
            // "QQ==" has 2 padding characters and "QUI=" has 1. "QQ=A" and "Q=Q=" reach
            // Base64Value with '=' and fail.
            if (c == '=' && last && k >= 2 && (k == 3 || Text[i + 3] == '=')) {
                ++padding;
                // The shift keeps the bits already read in place, as if the padding were zero
                // bits.
                block <<= 6;
                continue;
            }
            const int value = Base64Value(c);
            if (value < 0 || padding > 0)
                return std::nullopt;
            block = (block << 6) | static_cast<std::uint32_t>(value);
        }
        out += static_cast<char>((block >> 16) & 0xFF);
        // Two padding characters leave one byte and one leaves two, so "QQ==" decodes to a single
        // byte.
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
    // The "path" text keeps the bytes that Dump will replace; "path_base64" holds them exactly,
    // and PathOfJson prefers it.
    if (!IsValidUtf8(path))
        file["path_base64"] = Base64Encode(path);
    file["size"] = File.FileSize;
    file["modified"] = IsoDateTime(File.LastTime);
    file["created"] = IsoDateTime(File.CreateTime);
    // Digest text appears only in modes where IsDigestMode holds; any other mode writes an empty
    // string.
    file["md5"] = IsDigestMode(Mode) ? File.Md5.Text() : std::string();
    file["device"] = File.Device();
    file["inode"] = File.Inode;
    TPictureInfo picture;
    // In the pictures mode the digest place holds a TPictureInfo, and the file's size in pixels is
    // read from it.
    if (Mode == dtPictures && TPictureInfo::Unpack(File.Md5, picture)) {
        file["width"] = picture.Width;
        file["height"] = picture.Height;
    }
    if (Checked)
        file["checked"] = *Checked;
    return file;
}

nlohmann::ordered_json PathJson(const std::string& Path) {
    // A valid path becomes a plain string; otherwise it becomes the object form that PathOfJson
    // reads back.
    if (IsValidUtf8(Path))
        return Path;
    return {{"path", Path}, {"path_base64", Base64Encode(Path)}};
}

std::string Dump(const nlohmann::ordered_json& Value) {
    // Compact output without ASCII escaping. Invalid UTF-8 becomes U+FFFD instead of the library
    // throwing.
    return Value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::string> PathOfJson(const nlohmann::json& Value) {
    std::optional<std::string> path;
    if (Value.is_string()) {
        path = Value.get<std::string>();
    } else if (Value.is_object()) {
        const auto exact = Value.find("path_base64");
        const auto text = Value.find("path");
        // A present "path" must be a string free of NUL, even when "path_base64" is the one used.
        if (text != Value.end() && (!text->is_string() || text->get_ref<const std::string&>().find(
                                                              '\0') != std::string::npos))
            return std::nullopt;
        // "path_base64" wins over "path"; a non-string or undecodable value gives no path. A value
        // that is neither string nor object also gives none.
        if (exact != Value.end())
            path = exact->is_string() ? Base64Decode(exact->get<std::string>()) : std::nullopt;
        else if (text != Value.end())
            path = text->get<std::string>();
    }
    // No file name holds a NUL: the system would see only the part before it.
    if (path && path->find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

bool IsPlainAbsolutePath(std::string_view Path) {
    // The shortest accepted path is two characters, such as "/a"; "/" alone fails.
    if (Path.size() < 2 || Path.front() != '/' || Path.find('\0') != std::string_view::npos)
        return false;
    // Each component once and plainly: "." , ".." or an empty one would let two spellings
    // name one file.
    std::size_t at = 1;
    // The loop runs up to the length itself, so a trailing slash yields an empty last part. "/a/"
    // and "/a//b" both fail.
    while (at <= Path.size()) {
        std::size_t end = Path.find('/', at);
        if (end == std::string_view::npos)
            end = Path.size();
        const std::string_view part = Path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..")
            return false;
        at = end + 1;
    }
    return true;
}

bool ReadFileEntry(const nlohmann::json& Value, TFileEntry& Entry, std::string& Error) {
    if (!Value.is_object()) {
        Error = "a file is not an object";
        return false;
    }
    const std::optional<std::string> path = PathOfJson(Value);
    if (!path || !IsPlainAbsolutePath(*path)) {
        Error = "a file has no plain absolute path";
        return false;
    }
    Entry.Path = *path;
    const auto size = Value.find("size");
    // Tested before any conversion: an unsigned value above INT64_MAX, such as 2^63, is rejected
    // instead of being read as negative.
    if (size == Value.end() || !size->is_number_integer() ||
        (size->is_number_unsigned() &&
         size->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) ||
        size->get<std::int64_t>() < 0) {
        Error = "the file " + Entry.Path + " has no size";
        return false;
    }
    Entry.Size = size->get<std::int64_t>();
    // A field of the wrong type is a document made by hand or broken: never guessed at.
    bool typesOk = true;
    // A missing text field is an empty string, not an error.
    auto text = [&](const char* key) {
        const auto it = Value.find(key);
        if (it == Value.end())
            return std::string();
        if (!it->is_string()) {
            typesOk = false;
            return std::string();
        }
        return it->get<std::string>();
    };
    // Only non-negative JSON integers are accepted; a negative device or inode is a wrong type.
    auto number = [&](const char* key) -> std::optional<std::uint64_t> {
        const auto it = Value.find(key);
        if (it == Value.end())
            return std::nullopt;
        if (!it->is_number_unsigned()) {
            typesOk = false;
            return std::nullopt;
        }
        return it->get<std::uint64_t>();
    };
    Entry.Modified = text("modified");
    Entry.Created = text("created");
    Entry.Md5 = text("md5");
    Entry.Device = number("device");
    Entry.Inode = number("inode");
    const auto checked = Value.find("checked");
    if (checked != Value.end() && !checked->is_boolean())
        typesOk = false;
    // A missing "checked" means false.
    Entry.Checked = checked != Value.end() && checked->is_boolean() && checked->get<bool>();
    if (!typesOk) {
        Error = "the file " + Entry.Path + " has a field of the wrong type";
        return false;
    }
    return true;
}

bool ParseJsonLimited(std::string_view Text, nlohmann::json& Value, std::size_t MaxDepth) {
    // A raw NUL is not JSON, and the parser would take it for the end of the text, accepting
    // whatever follows.
    if (Text.find('\0') != std::string_view::npos)
        return false;
    bool tooDeep = false;
    // The library passes each element's depth; returning false drops the element from the result.
    const nlohmann::json::parser_callback_t limit = [&](int Depth, nlohmann::json::parse_event_t,
                                                        nlohmann::json&) {
        if (static_cast<std::size_t>(Depth) > MaxDepth)
            tooDeep = true;
        // Once too deep, nothing more is kept, so the value stays small and flat.
        return !tooDeep;
    };
    // With exceptions off, a syntax error gives a discarded value instead of throwing.
    Value = nlohmann::json::parse(Text, limit, false);
    if (tooDeep || Value.is_discarded()) {
        // Reset, so a caller never sees a partial or truncated value.
        Value = nullptr;
        return false;
    }
    return true;
}

std::string GroupFault(const std::vector<TFileEntry>& Group, TDuplicateType Mode) {
    if (Group.size() < 2)
        return "fewer than two files";
    const TFileEntry& first = Group.front();
    const auto lowerAscii = [](std::string_view Name) {
        std::string lower(Name);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return lower;
    };
    const auto nameOf = [](const std::string& Path) {
        // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
        return std::string_view(Path).substr(Path.rfind('/') + 1);
    };
    // Nothing in a document can show two pictures alike; only a scan can.
    if (Mode == dtPictures)
        return "similar pictures are not taken from a saved result";
    for (const TFileEntry& file : Group) {
        if (file.Size != first.Size)
            return "the sizes differ";
        switch (Mode) {
        case dtDataSize:
            if (file.Size != 0)
                return "a file is not empty";
            break;
        case dtMd5:
        case dtMd5Part:
            // DigestOfText gives the default digest for text that is not 32 hex characters, so
            // this comparison also rejects malformed text.
            if (DigestOfText(file.Md5) == TMd5Digest() || file.Md5.size() != 32)
                return "a file has no digest";
            // Decoded bytes are compared, so the case of the hex digits does not matter.
            if (DigestOfText(file.Md5) != DigestOfText(first.Md5))
                return "the digests differ";
            break;
        case dtFolders:
            // What a folder held is not in the document: only a new scan can vouch for it.
            return "a saved folder result cannot be acted on";
        case dtFileName:
            // Only ASCII letters are folded; any other byte must match exactly.
            if (lowerAscii(nameOf(file.Path)) != lowerAscii(nameOf(first.Path)))
                return "the names differ";
            break;
        case dtMissing:
            // A list of files without a copy: never something to delete from.
            return "files missing from a backup are not duplicates";
        case dtPictures:
            break;
        }
    }
    return {};
}

bool ParseDocument(std::string_view Text, TDocument& Document, std::string& Error) {
    nlohmann::json root;
    if (!ParseJsonLimited(Text, root, kMaxDocumentDepth) || !root.is_object()) {
        Error = "not a JSON object";
        return false;
    }
    const auto mode = root.find("mode");
    // A missing, non-string or unknown mode all lead to the same error.
    const std::optional<TDuplicateType> parsedMode = mode != root.end() && mode->is_string()
                                                         ? ModeOfName(mode->get<std::string>())
                                                         : std::nullopt;
    if (!parsedMode) {
        Error = "no known \"mode\"";
        return false;
    }
    // A list (the unique files) looks like one group but is none: never read as a result.
    if (root.contains("list")) {
        Error = "a list of files, not groups of duplicates";
        return false;
    }
    const auto groups = root.find("groups");
    if (groups == root.end() || !groups->is_array()) {
        Error = "no \"groups\" list";
        return false;
    }
    TDocument document;
    document.Mode = *parsedMode;
    // "protected" is optional. When present, every entry must read as a path starting with '/'.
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
            // Ignoring it would act on what the document meant to keep.
            if (path->empty() || path->front() != '/') {
                Error = "the protected folder \"" + *path + "\" is not an absolute path";
                return false;
            }
            document.Protected.push_back(*path);
        }
    }
    // Counts span all groups. A path listed twice, in one group or in two, faults every group that
    // holds it.
    std::unordered_map<std::string, std::size_t> seen;
    for (const nlohmann::json& group : *groups) {
        if (!group.is_array()) {
            Error = "a group is not a list";
            return false;
        }
        std::vector<TFileEntry>& files = document.Groups.emplace_back();
        for (const nlohmann::json& file : group) {
            // A bad entry ends the parse; the caller's Document is untouched, because only the
            // local copy was filled.
            if (!ReadFileEntry(file, files.emplace_back(), Error))
                return false;
            ++seen[files.back().Path];
        }
    }
    for (const std::vector<TFileEntry>& group : document.Groups) {
        // Faults line up with Groups by index. An empty string means the group passed, and only
        // the first fault found is kept.
        std::string fault = GroupFault(group, document.Mode);
        for (const TFileEntry& file : group)
            if (fault.empty() && seen[file.Path] > 1)
                fault = "the file " + file.Path + " is listed more than once";
        document.Faults.push_back(std::move(fault));
    }
    // Document is replaced only when the whole text has been read.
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
        // Each pair of hex digits is one byte, high digit first; for example "0f" gives 15.
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return TMd5Digest(bytes);
}

} // namespace resultjson
