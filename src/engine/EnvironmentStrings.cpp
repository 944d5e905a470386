// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/EnvironmentStrings.h"

#include "engine/TextCompare.h"
#include "platform/Environment.h"
#include "platform/KnownFolders.h"

#include <array>

// Owns the program-wide table as a const object, so once InitEnvStrings has run only its read-only
// members can be reached.
std::unique_ptr<const TEnvironmentStrings> EnvStrings;

namespace {

// Indexed by CSIDL slot: position i holds the name of slot i, so slot 5 is PERSONAL and slot 40 is
// PROFILE. Empty strings mark slots without a name. LoadSpecialFolders skips them, and
// SpecialFolderName returns them as empty text. The size of 61 fixes the valid range at 0..60.
constexpr std::array<const char*, 61> kSpecialFolderNames = {"DESKTOP",
                                                             "INTERNET",
                                                             "PROGRAMS",
                                                             "CONTROLS",
                                                             "PRINTERS",
                                                             "PERSONAL",
                                                             "FAVORITES",
                                                             "STARTUP",
                                                             "RECENT",
                                                             "SENDTO",
                                                             "BITBUCKET",
                                                             "STARTMENU",
                                                             "MYDOCUMENTS",
                                                             "MYMUSIC",
                                                             "MYVIDEO",
                                                             "",
                                                             "DESKTOPDIRECTORY",
                                                             "DRIVES",
                                                             "NETWORK",
                                                             "NETHOOD",
                                                             "FONTS",
                                                             "TEMPLATES",
                                                             "COMMON_STARTMENU",
                                                             "COMMON_PROGRAMS",
                                                             "COMMON_STARTUP",
                                                             "COMMON_DESKTOPDIRECTORY",
                                                             "APPDATA",
                                                             "PRINTHOOD",
                                                             "LOCAL_APPDATA",
                                                             "ALTSTARTUP",
                                                             "COMMON_ALTSTARTUP",
                                                             "COMMON_FAVORITES",
                                                             "INTERNET_CACHE",
                                                             "COOKIES",
                                                             "HISTORY",
                                                             "COMMON_APPDATA",
                                                             "WINDOWS",
                                                             "SYSTEM",
                                                             "PROGRAM_FILES",
                                                             "MYPICTURES",
                                                             "PROFILE",
                                                             "SYSTEMX86",
                                                             "PROGRAM_FILESX86",
                                                             "PROGRAM_FILES_COMMON",
                                                             "PROGRAM_FILES_COMMONX86",
                                                             "COMMON_TEMPLATES",
                                                             "COMMON_DOCUMENTS",
                                                             "COMMON_ADMINTOOLS",
                                                             "ADMINTOOLS",
                                                             "CONNECTIONS",
                                                             "",
                                                             "",
                                                             "",
                                                             "COMMON_MUSIC",
                                                             "COMMON_PICTURES",
                                                             "COMMON_VIDEO",
                                                             "RESOURCES",
                                                             "RESOURCES_LOCALIZED",
                                                             "COMMON_OEM_LINKS",
                                                             "CDBURN_AREA",
                                                             ""};

// Equals the index of PERSONAL in the table above; LoadSpecialFolders uses it to look up
// MYDOCUMENTS, so both names get the same folder.
constexpr int kCsidlPersonal = 5;
// Equals the index of PROFILE; LOCAL_APPDATA_LOW is built on the folder of this slot.
constexpr int kCsidlProfile = 40;

// Each name is looked up exactly as written through the Environment source. The table keeps that
// case, but expansion matches without case, so %temp% finds TEMP. Variables that give empty text
// are left out, and their placeholders stay as written.
constexpr std::array<const char*, 16> kEnvironmentNames = {"ALLUSERSPROFILE",
                                                           "CommonProgramFiles",
                                                           "HOMEDRIVE",
                                                           "HOMEPATH",
                                                           "LOCALAPPDATA",
                                                           "ProgramData",
                                                           "ProgramFiles",
                                                           "PUBLIC",
                                                           "SystemDrive",
                                                           "SystemRoot",
                                                           "TEMP",
                                                           "TMP",
                                                           "USERPROFILE",
                                                           "windir",
                                                           "ProgramW6432",
                                                           "CommonProgramW6432"};

// The default sources bind the two platform functions; another TSources can be handed to the
// explicit constructor instead.
TEnvironmentStrings::TSources PlatformSources() {
    return {&platform::SpecialFolderPath, &platform::EnvironmentValue};
}

// Replaces every occurrence of needle (matched without ASCII case) by value.
std::string ReplaceAllText(const std::string& text, const std::string& needle,
                           const std::string& value) {
    std::string out;
    std::size_t pos = 0;
    // Scans left to right and copies one character whenever no match starts at pos, so matches
    // never overlap and an inserted value is never scanned again. For example, needle "%A%" in
    // "%%A%" fails at 0, copies '%', then matches at 1, giving "%" followed by the value.
    while (pos < text.size()) {
        if (text.size() - pos >= needle.size() &&
            SameText(std::string_view(text).substr(pos, needle.size()), needle)) {
            out += value;
            // The needle from ExpandPath is "%" + name + "%", at least two characters, so pos
            // always moves forward here.
            pos += needle.size();
        } else {
            out += text[pos++];
        }
    }
    return out;
}

} // namespace

TEnvironmentStrings::TEnvironmentStrings() : TEnvironmentStrings(PlatformSources()) {}

// Special folders load before environment variables. Because AddPath keeps the first entry for a
// name, this order decides which value wins when both supply one. It also sets the order in which
// ExpandPath substitutes.
TEnvironmentStrings::TEnvironmentStrings(const TSources& sources) {
    LoadSpecialFolders(sources);
    LoadEnvironmentVars(sources);
}

const char* TEnvironmentStrings::SpecialFolderName(int csidl) {
    // Any slot outside 0..60, negative ones included, yields empty text, the same as an unused
    // slot.
    return csidl >= 0 && csidl < static_cast<int>(kSpecialFolderNames.size())
               ? kSpecialFolderNames[static_cast<std::size_t>(csidl)]
               : "";
}

void TEnvironmentStrings::AddPath(const std::string& Name, const std::string& Value) {
    // A linear scan with SameText, so names that differ only in ASCII case count as the same;
    // adding "temp" after "TEMP" changes nothing.
    for (const auto& rec : PathList)
        if (SameText(rec.Name, Name))
            return; // the first source to supply a name wins
    PathList.push_back({Name, Value});
}

void TEnvironmentStrings::LoadSpecialFolders(const TSources& sources) {
    for (int i = 0; i < static_cast<int>(kSpecialFolderNames.size()); ++i) {
        const std::string name = kSpecialFolderNames[static_cast<std::size_t>(i)];
        if (name.empty())
            continue;
        // MYDOCUMENTS asks for slot 5 (PERSONAL) rather than its own slot 12, so %MYDOCUMENTS% and
        // %PERSONAL% expand to the same folder whenever slot 5 has an answer.
        const std::string path = sources.SpecialFolder(name == "MYDOCUMENTS" ? kCsidlPersonal : i);
        // An empty answer leaves the name out of the table, and its placeholder passes through
        // ExpandPath unchanged.
        if (!path.empty())
            AddPath(name, path);
    }
}

void TEnvironmentStrings::LoadEnvironmentVars(const TSources& sources) {
    // Added before the variables and with no emptiness check. The value is the PROFILE folder with
    // "/.local/share" appended: for a profile of "/home/u" it is "/home/u/.local/share", and it is
    // "/.local/share" alone when slot 40 gives nothing.
    AddPath("LOCAL_APPDATA_LOW", sources.SpecialFolder(kCsidlProfile) + "/.local/share");
    for (const char* name : kEnvironmentNames) {
        const std::string value = sources.Environment(name);
        if (!value.empty())
            AddPath(name, value);
    }
}

std::string TEnvironmentStrings::ExpandPath(const std::string& Path) const {
    std::string text = Path;
    // Entries substitute one after another in table order, each working on the result of the ones
    // before. A value holding the placeholder of a later entry is expanded too, while one holding
    // an earlier entry's placeholder is not. The '%' test skips the rest once no placeholder can
    // remain. With HOMEPATH = "/home/u", "%homepath%/docs" becomes "/home/u/docs".
    for (const auto& rec : PathList)
        if (text.find('%') != std::string::npos)
            text = ReplaceAllText(text, "%" + rec.Name + "%", rec.Value);
    return text;
}

std::string TEnvironmentStrings::GetPathName(int Index) const {
    // Returns the entry's value, not its name: index 0 yields DESKTOP's folder when the source
    // answered for that slot.
    return Index >= 0 && Index < PathCount() ? PathList[static_cast<std::size_t>(Index)].Value
                                             : std::string();
}

void InitEnvStrings() {
    // Only the first call builds the table; later calls keep the existing one, so references into
    // it stay valid.
    if (!EnvStrings)
        EnvStrings = std::make_unique<const TEnvironmentStrings>();
}

std::string ExpandEnvPath(const std::string& s) {
    // Before InitEnvStrings has run, the path comes back unchanged, placeholders included.
    return EnvStrings ? EnvStrings->ExpandPath(s) : s;
}
