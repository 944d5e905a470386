// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/EnvironmentStrings.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// FakeSources builds two lookups: the first returns fixed paths for four folder numbers, the
// second looks up env. Unknown numbers and names give an empty string.
TEnvironmentStrings::TSources FakeSources(std::map<std::string, std::string> env) {
    return {[](int csidl) -> std::string {
                switch (csidl) {
                case 5:
                    return "/home/u/Documents";
                case 36:
                    return "/usr";
                case 28:
                    return "/home/u/.local/share";
                case 40:
                    return "/home/u";
                default:
                    return {};
                }
            },
            [env](const std::string& name) {
                // env is captured by value, so the lambda keeps the map after FakeSources returns.
                const auto it = env.find(name);
                return it == env.end() ? std::string() : it->second;
            }};
}

} // namespace

TEST(EnvironmentStrings, ExpandsPlaceholdersByTheirTableEntries) {
    const TEnvironmentStrings strings(FakeSources({{"windir", "/win"},
                                                   {"LOCALAPPDATA", "/lad"},
                                                   {"HOMEDRIVE", "/drive"},
                                                   {"HOMEPATH", "/path"}}));
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%windows%/x", "/usr/x"},                  // special folder, any case
        {"%WINDIR%", "/win"},                       // environment variable "windir"
        {"%localappdata%/Package", "/lad/Package"}, // not the LOCAL_APPDATA folder
        {"%MYDOCUMENTS%", "/home/u/Documents"},     // same as PERSONAL
        {"%PERSONAL%", "/home/u/Documents"},
        {"%HOMEDRIVE%%HOMEPATH%", "/drive/path"}, // side by side
        {"%PUBLIC%/x", "%PUBLIC%/x"},             // unset: stays as written
        {"%nosuch% 100%", "%nosuch% 100%"},
        {"%LOCAL_APPDATA_LOW%", "/home/u/.local/share"},
    };
    // Names match in any case, and each is looked up in the table that both sources fill. Unset or
    // unknown placeholders, and a lone %, stay as written.
    for (const auto& c : cases)
        EXPECT_EQ(strings.ExpandPath(c.in), c.out) << c.in;
    // Indexes outside 0 to PathCount() - 1 give an empty string.
    EXPECT_EQ(strings.GetPathName(-1), "");
    EXPECT_EQ(strings.GetPathName(strings.PathCount()), "");
}

TEST(EnvironmentStrings, TheFirstSourceOfANameWinsAndEmptyValuesAreSkipped) {
    // WINDOWS is both a folder and a variable, and the folder, the first source, wins. An empty
    // TEMP is left out of the table, so %TEMP% stays.
    const TEnvironmentStrings strings(FakeSources({{"WINDOWS", "/other"}, {"TEMP", ""}}));
    EXPECT_EQ(strings.ExpandPath("%Windows%"), "/usr");
    EXPECT_EQ(strings.ExpandPath("%TEMP%"), "%TEMP%");
    for (const auto& entry : strings.Entries())
        EXPECT_FALSE(entry.Value.empty());
}

TEST(EnvironmentStrings, ExpandEnvPathWorksBeforeAndAfterStartUp) {
    // After the global EnvStrings is reset, placeholders stay as written. InitEnvStrings fills it
    // from this platform's own sources, which are checked against /usr and /var/lib.
    EnvStrings.reset();
    EXPECT_EQ(ExpandEnvPath("%windows%"), "%windows%");
    InitEnvStrings();
    EXPECT_EQ(ExpandEnvPath("%windows%"), "/usr");
    EXPECT_EQ(ExpandEnvPath("%COMMON_APPDATA%"), "/var/lib");
}
