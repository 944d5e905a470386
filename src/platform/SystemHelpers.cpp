// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemHelpers.h"

#include "platform/Environment.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cctype>
#include <sys/stat.h>
#include <sys/utsname.h>

namespace {

// True for empty text as well as all-whitespace text, since all_of holds on an empty range;
// OpenUrl relies on that to refuse both.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

bool IsExistingFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The extension as Windows programs see it: from the last '.' of the last component.
bool HasExtension(const std::string& path) {
    // A dot counts only after the last slash: "a.d/run" has no extension, "a/run.sh" has one, and
    // "a/.profile" also counts as having one.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// Parses a run of decimal digits starting at pos and leaves pos just past it; returns false, with
// pos and value untouched, when no digit stands at pos.
bool ReadNumber(const std::string& text, std::size_t& pos, unsigned& value) {
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
        return false;
    unsigned long long v = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        // Saturates at 0xFFFFFFFF instead of wrapping, so an over-long run such as "99999999999"
        // yields 4294967295.
        v = std::min<unsigned long long>(v * 10 + static_cast<unsigned>(text[pos] - '0'),
                                         0xFFFFFFFFull);
        ++pos;
    }
    value = static_cast<unsigned>(v);
    return true;
}

bool StartDetached(const char* program, const std::string& argument) {
    return QProcess::startDetached(QString::fromLatin1(program),
                                   QStringList{QString::fromStdString(argument)});
}

} // namespace

// Example: "5.15.0-91-generic" gives 5.15.0 and stops at the '-'. info is written only once Major
// was read; on false it keeps its old contents.
bool ParseKernelRelease(const std::string& release, TOsVersionInfo& info) {
    TOsVersionInfo parsed;
    std::size_t pos = 0;
    if (!ReadNumber(release, pos, parsed.Major))
        return false;
    // Missing parts count as 0: "6.1-rc2" is 6.1.0.
    if (pos < release.size() && release[pos] == '.' && ReadNumber(release, ++pos, parsed.Minor))
        if (pos < release.size() && release[pos] == '.')
            ReadNumber(release, ++pos, parsed.Build);
    info = parsed;
    return true;
}

bool GetTrueVersion(TOsVersionInfo& info) {
    utsname name{};
    return ::uname(&name) == 0 && ParseKernelRelease(name.release, info);
}

// Empty when uname fails; otherwise always three dotted numbers, such as "6.1.0" for a release of
// "6.1-rc2".
std::string OsVersionText() {
    TOsVersionInfo info;
    if (!GetTrueVersion(info))
        return {};
    return std::to_string(info.Major) + "." + std::to_string(info.Minor) + "." +
           std::to_string(info.Build);
}

// Each of these four returns false unconditionally, without looking at any state.
bool IsWow64() {
    return false;
}
bool IsEarly64BitWindows() {
    return false;
}
bool DisableFsRedirection() {
    return false;
}
bool RevertFsRedirection() {
    return false;
}

// A directory never counts. Only a path without an extension is retried with the suffixes in
// order, so "bin/tool" matches "bin/tool.exe" while "bin/tool.txt" is looked for only as given.
bool FileExistsAnyView(const std::string& Path) {
    if (Path.empty())
        return false;
    if (IsExistingFile(Path))
        return true;
    if (HasExtension(Path))
        return false;
    static const std::array<const char*, 5> suffixes = {".exe", ".com", ".bat", ".cmd", ".dll"};
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const char* suffix) { return IsExistingFile(Path + suffix); });
}

bool OpenUrl(const std::string& Text) {
    if (IsBlank(Text))
        return false;
    // The text is one argument, never a command line: no shell sees it.
    if (StartDetached("xdg-open", Text))
        return true;
    std::string lower = Text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("http") != std::string::npos && StartDetached("x-www-browser", Text);
}

void RegisterBrowserEmulation() {
    const std::string browser =
        platform::EnvironmentValue("ProgramFiles") + "/internet explorer/IEXPLORE.EXE";
    if (!FileExistsAnyView(browser))
        return;
    // A Windows browser's version resource cannot be read here, and an unknown version
    // writes nothing.
}
