// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Catalogue.h"

#include "engine/ResultJson.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace {

using TEvent = nlohmann::json::parse_event_t;

// Root, the list of files, a file, a path object: nothing deeper is ever written.
constexpr int kMaxDepth = 4;

// Takes the catalogue's parts as the parser completes them: each file is checked and kept
// as a size and a digest, then dropped from the document, so a catalogue of millions of
// files never stands whole in memory.
class TCatalogueParser {
public:
    explicit TCatalogueParser(TBackupContent& content) : FContent(content) {}

    // Called by the parser for each event. Returning false discards the value but the parse goes
    // on, so once an error is set every later value is discarded too, and Read reports the error
    // after the parse.
    bool Event(int depth, TEvent event, nlohmann::json& value) {
        if (!FError.empty() || depth > kMaxDepth) {
            if (FError.empty())
                FError = "it is nested too deeply";
            return false;
        }
        // A top-level key is remembered so that an object ending inside the files list can be told
        // from one inside folders.
        if (event == TEvent::key && depth == 1)
            FKey = value.get<std::string>();
        // An element of the files list is complete: it is taken here and then discarded, which
        // leaves the list empty in the parsed result.
        if (event == TEvent::object_end && depth == 2 && FKey == "files") {
            TakeFile(value);
            return false;
        }
        return true;
    }

    const std::string& Error() const { return FError; }
    std::uint64_t Files() const { return FFiles; }

private:
    // An entry that fails ReadFileEntry or lacks a valid digest sets the error, which refuses the
    // whole catalogue.
    void TakeFile(const nlohmann::json& value) {
        resultjson::TFileEntry entry;
        std::string error;
        if (!resultjson::ReadFileEntry(value, entry, error)) {
            FError = error;
            return;
        }
        const TMd5Digest digest = resultjson::DigestOfText(entry.Md5);
        if (digest.Empty()) {
            FError = "the file " + entry.Path + " has no digest of 32 hexadecimal digits";
            return;
        }
        FContent.Add(entry.Size, digest);
        ++FFiles;
    }

    TBackupContent& FContent;
    std::string FKey;
    std::string FError;
    std::uint64_t FFiles = 0;
};

bool Fail(std::string& error, std::string reason) {
    error = "not a catalogue: " + std::move(reason);
    return false;
}

} // namespace

bool TCatalogue::Read(std::istream& in, TCatalogue& catalogue, std::string& error) {
    // The whole text is read into memory; ReadFile caps its size first.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reaching the end sets eof and fail; only bad marks a read error.
    if (in.bad())
        return Fail(error, "it cannot be read");
    // A raw NUL is not JSON; the parser would take it for the end of the text.
    if (text.find('\0') != std::string::npos)
        return Fail(error, "it holds a NUL byte");
    TCatalogue read;
    TCatalogueParser parser(*read.FContent);
    // No exceptions: an invalid text gives a discarded value, checked below after the parser's own
    // error, whose reason is more precise.
    const nlohmann::json root = nlohmann::json::parse(
        text,
        [&](int depth, TEvent event, nlohmann::json& value) {
            return parser.Event(depth, event, value);
        },
        false);
    if (!parser.Error().empty())
        return Fail(error, parser.Error());
    if (root.is_discarded() || !root.is_object())
        return Fail(error, "it is not a JSON object");
    const auto version = root.find("catalogue");
    // The version must be an integer equal to kVersion, so 1.0 or "1" is refused.
    if (version == root.end() || !version->is_number_integer() || *version != kVersion)
        return Fail(error, "no \"catalogue\": " + std::to_string(kVersion));
    const auto files = root.find("files");
    // Every file object was discarded while parsing, so the list must be empty; anything left in
    // it was not an object.
    if (files == root.end() || !files->is_array() || !files->empty())
        return Fail(error, "no \"files\" list of objects");
    if (const auto folders = root.find("folders"); folders != root.end()) {
        if (!folders->is_array())
            return Fail(error, "\"folders\" is not a list");
        for (const nlohmann::json& folder : *folders) {
            const std::optional<std::string> path = resultjson::PathOfJson(folder);
            if (!path)
                return Fail(error, "a folder cannot be read");
            read.FFolders.push_back(*path);
        }
    }
    // The catalogue is built in a local and moved out only on success, so the caller's catalogue
    // stays untouched on false; it is sealed after the last Add.
    read.FFiles = parser.Files();
    read.FContent->Seal();
    catalogue = std::move(read);
    return true;
}

bool TCatalogue::ReadFile(const std::string& path, TCatalogue& catalogue, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the catalogue " + path;
        return false;
    }
    std::error_code sizeError;
    // When the size cannot be found, the file is still read, without the cap.
    const std::uintmax_t bytes = std::filesystem::file_size(path, sizeError);
    if (!sizeError && bytes > kMaxFileBytes) {
        error = path + " is too large for a catalogue";
        return false;
    }
    // Read's reason begins with "not a catalogue", so this gives "<path> is not a catalogue: ...".
    if (!Read(in, catalogue, error)) {
        error = path + " is " + error;
        return false;
    }
    return true;
}
