// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/DuplicateFile.h"
#include "engine/DuplicateType.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The JSON document of a result, written by `tarnwick-cli --format json` and by the result
/// files of the window, and read back by both:
///
///   {"mode": "name"|"partial"|"hash"|"empty"|"folders"|"missing",
///    "list": "unique",                         (only for the list of unique files)
///    "protected": [folder, ...],               (only when folders are protected)
///    "groups": [[{"path", "path_base64", "size", "modified", "created", "md5", "device",
///                 "inode", "checked"}, ...], ...]}
///
/// "missing" (the backup check) and "list" documents hold one list of files that have no copy:
/// they are read back as results whose groups are refused, or not at all.
///
/// JSON text is Unicode, so a path that is not valid UTF-8 is written with its bad bytes as
/// U+FFFD in "path" and exactly, as the Base64 of its bytes, in "path_base64"; readers take
/// "path_base64" when it is there. "checked" is written only when a selection was made. A
/// protected folder that is not valid UTF-8 is written as {"path", "path_base64"}.
namespace resultjson {

/// "name", "partial", "hash", "empty" or "folders".
const char* ModeName(TDuplicateType Mode);
std::optional<TDuplicateType> ModeOfName(std::string_view Name);

bool IsValidUtf8(std::string_view Text);
std::string Base64Encode(std::string_view Bytes);
/// Nothing for text that is not Base64 (padding required, no white space).
std::optional<std::string> Base64Decode(std::string_view Text);

/// One file's object; Checked is left out when not given.
nlohmann::ordered_json FileJson(const TDuplicateFile& File, TDuplicateType Mode,
                                std::optional<bool> Checked = std::nullopt);
/// A path as a string, or as {"path", "path_base64"} when it is not valid UTF-8.
nlohmann::ordered_json PathJson(const std::string& Path);

/// Compact text of a value; bytes that are not UTF-8 become U+FFFD.
std::string Dump(const nlohmann::ordered_json& Value);

/// One file as read back.
struct TFileEntry {
    std::string Path; ///< exact bytes
    std::int64_t Size = 0;
    std::string Modified; ///< as written: local time, YYYY-MM-DDTHH:MM:SS
    std::string Created;
    std::string Md5;                     ///< 32 hexadecimal digits, or empty
    std::optional<std::uint64_t> Device; ///< missing in documents of older versions
    std::optional<std::uint64_t> Inode;
    bool Checked = false;
};

/// The exact path of a "path"/"path_base64" pair or of a plain string; nothing when neither
/// is there, the Base64 is bad, a "path" is not a string or either holds a NUL byte.
std::optional<std::string> PathOfJson(const nlohmann::json& Value);
/// An absolute path without NUL bytes and without empty, "." or ".." components: one
/// spelling per file, as the scan writes them.
bool IsPlainAbsolutePath(std::string_view Path);
/// False with a reason when the object lacks a plain absolute path or a size (a whole number
/// from 0 to 2^63 - 1), or when a field has the wrong type.
bool ReadFileEntry(const nlohmann::json& Value, TFileEntry& Entry, std::string& Error);

/// Deeper nesting than any document of this program, or any answer of its services, has.
inline constexpr std::size_t kMaxDocumentDepth = 16;
/// Parses JSON text with at most MaxDepth levels of arrays and objects; false for text that
/// is not JSON, holds a NUL byte or nests deeper.
bool ParseJsonLimited(std::string_view Text, nlohmann::json& Value, std::size_t MaxDepth);

/// Why a group of a saved result cannot be a group of duplicates in Mode; empty when it can.
/// Fewer than two files, different sizes, in the digest modes a missing or different digest,
/// in the empty mode a file that is not empty, in the name mode different names.
std::string GroupFault(const std::vector<TFileEntry>& Group, TDuplicateType Mode);

/// A whole document as read back.
struct TDocument {
    TDuplicateType Mode = dtMd5;
    std::vector<std::string> Protected;
    std::vector<std::vector<TFileEntry>> Groups;
    /// Per group, why it is refused (GroupFault, or a path listed more than once in the
    /// document); empty for a sound group.
    std::vector<std::string> Faults;
};
/// Parses a document; false with a reason when it is not JSON or not a result, or when a
/// file or a protected folder cannot be read exactly (see ReadFileEntry; a protected folder
/// must be absolute).
bool ParseDocument(std::string_view Text, TDocument& Document, std::string& Error);

/// The digest of 32 hexadecimal digits; none for empty or malformed text.
TMd5Digest DigestOfText(std::string_view Text);

} // namespace resultjson
