// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IniListLine.h"

#include "config/IniFile.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool NeedsQuotes(std::string_view key) {
    return !key.empty() &&
           (key.find_first_of("=\r\n") != key.npos || IsBlank(key.front()) || IsBlank(key.back()) ||
            key.front() == '[' || key.front() == ';' || key.front() == '"');
}

std::string QuoteKey(std::string_view key) {
    std::string out = "\"";
    for (char c : key) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// Reads a quoted key from the start of line; Rest is what follows the closing quote.
bool UnquoteKey(std::string_view line, std::string& key, std::string_view& rest) {
    key.clear();
    for (std::size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            rest = line.substr(i + 1);
            return true;
        }
        if (c != '\\' || i + 1 == line.size()) {
            key += c;
            continue;
        }
        const char next = line[++i];
        key += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return false;
}

std::string_view TrimStart(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view Trim(std::string_view text) {
    text = TrimStart(text);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string FormatListLine(std::string_view Key, std::string_view Value) {
    const std::string key = NeedsQuotes(Key) ? QuoteKey(Key) : std::string(Key);
    return key + "=" + TIniFile::EncodeValue(Value);
}

void ParseListLine(std::string_view Line, std::string& Key, std::string& Value) {
    std::string_view line = Trim(Line);
    std::string_view rest;
    if (!line.empty() && line.front() == '"' && UnquoteKey(line, Key, rest)) {
        rest = TrimStart(rest);
        if (rest.empty()) {
            Value.clear();
            return;
        }
        // IDs never hold "=": a line whose value would is not one of ours.
        if (rest.front() == '=' && rest.find('=', 1) == rest.npos) {
            Value = TIniFile::DecodeValue(Trim(rest.substr(1)));
            return;
        }
    }
    // A plain line, or one that only looks quoted ("a"b=1). It splits at its last "=": IDs
    // never hold one, while texts written by older versions may ("a=b=7" is "a=b" with 7).
    const std::size_t eq = line.rfind('=');
    Key = std::string(Trim(line.substr(0, eq)));
    Value = eq == line.npos ? std::string() : TIniFile::DecodeValue(Trim(line.substr(eq + 1)));
}
