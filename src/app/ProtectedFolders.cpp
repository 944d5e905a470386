// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProtectedFolders.h"

std::string NormalPathLexically(std::string_view Path) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    // The <= also handles the part after the last slash. For example, "/a/./b/../c/" keeps "a",
    // drops ".", pops "b" for "..", keeps "c", skips the empty parts and gives "/a/c".
    while (at <= Path.size()) {
        std::size_t end = Path.find('/', at);
        if (end == std::string_view::npos)
            end = Path.size();
        const std::string_view part = Path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!Path.starts_with('/'))
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    const bool absolute = Path.starts_with('/');
    for (const std::string_view part : parts) {
        if (absolute || !out.empty())
            out += '/';
        out += part;
    }
    // When nothing is left, the result is "/" for an absolute path and "." for a relative one.
    if (out.empty())
        out = absolute ? "/" : ".";
    return out;
}

bool InProtectedFolder(std::string_view Path, const std::vector<std::string>& Folders) {
    if (Folders.empty())
        return false;
    const std::string path = NormalPathLexically(Path);
    for (const std::string& folder : Folders) {
        if (!folder.starts_with('/'))
            continue;
        const std::string base = NormalPathLexically(folder);
        // A root folder protects every absolute path and no relative one.
        if (base == "/")
            return path.starts_with('/');
        // The character after the prefix must be a slash or the end of the path, so "/a/b" matches
        // "/a/b/c" but not "/a/bc".
        if (path.starts_with(base) && (path.size() == base.size() || path[base.size()] == '/'))
            return true;
    }
    return false;
}
