// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for Config.ini as the program reads it: any file must load without
// crashing or hanging, and what a save writes must load back to the same record and save
// to the same bytes.
#include "config/AppConfig.h"
#include "engine/EnvironmentStrings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// __builtin_trap stops the process at once, so libFuzzer records the failing input as a crash.
void Require(bool condition) {
    if (!condition)
        __builtin_trap();
}

// A private folder for the run, removed when the fuzzer exits.
class TScratchFolder {
public:
    // Uses /dev/shm when that folder exists, otherwise the system temp folder. mkdtemp creates a
    // uniquely named folder, and the run aborts if it cannot, since every input needs it.
    TScratchFolder() {
        // Saves sync the file to disk; on tmpfs that costs nothing.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        // Held in a std::string because mkdtemp overwrites the XXXXXX in place through data().
        std::string folder = base / "tarnwick-fuzz-XXXXXX";
        if (!mkdtemp(folder.data()))
            std::abort();
        FPath = folder;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// Both are function-local statics built on the first call. scratch is declared first, so it
// outlives setup. The clock is fixed at 45000.5 and the language and separator are fixed, so the
// saved bytes cannot depend on the machine or the time.
const TConfigSetup& Setup() {
    static const TScratchFolder scratch;
    static const TConfigSetup setup = [] {
        TConfigSetup s;
        s.AppDataFolder = scratch.Path();
        s.DecimalSeparator = ".";
        s.Now = [] { return 45000.5; };
        s.DetectLanguage = [] { return std::string("English"); };
        return s;
    }();
    return setup;
}

std::string ConfigFile() {
    return Setup().AppDataFolder + "/Tarnwick/Config.ini";
}

// A missing or unreadable file gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// LastUpdate, includeKeywords, excludePath and excludeKeywords are left out here and compared only
// in the final check.
bool SameStored(const TAppConfig& a, const TAppConfig& b) {
    return a.Lang == b.Lang && a.bCheckNews == b.bCheckNews && a.AutoUpdate == b.AutoUpdate &&
           a.MsgIds == b.MsgIds && a.SetupVer == b.SetupVer && a.backPath == b.backPath &&
           a.GroupColor1 == b.GroupColor1 && a.GroupColor2 == b.GroupColor2 &&
           a.RecycleDelete == b.RecycleDelete && a.AutoBackup == b.AutoBackup &&
           a.CompareMode == b.CompareMode && a.MinSize == b.MinSize && a.Min_str == b.Min_str &&
           a.MaxSize == b.MaxSize && a.Max_str == b.Max_str && a.includePath == b.includePath &&
           a.includePathCustom == b.includePathCustom &&
           a.includeKeywordsCustom == b.includeKeywordsCustom &&
           a.excludePathCustom == b.excludePathCustom &&
           a.excludeKeywordsCustom == b.excludeKeywordsCustom &&
           a.CheckedIncludes == b.CheckedIncludes && a.CheckedExcludes == b.CheckedExcludes;
}

} // namespace

// Each input is written as Config.ini, loaded and saved. The saved file is loaded again and must
// match field by field, and saving it must reproduce the same bytes. A third load then checks the
// extra fields as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    InitEnvStrings();
    std::filesystem::create_directories(Setup().AppDataFolder + "/Tarnwick");
    // trunc removes any tail left by a longer earlier input.
    std::ofstream(ConfigFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));

    TAppConfig first;
    LoadConfig(first, Setup());
    Require(SaveConfig(first, Setup()));
    const std::string saved = ReadFile(ConfigFile());

    TAppConfig second;
    LoadConfig(second, Setup());
    Require(SameStored(first, second));
    Require(SaveConfig(second, Setup()));
    Require(ReadFile(ConfigFile()) == saved);

    TAppConfig third;
    LoadConfig(third, Setup());
    // These four fields are compared only between the second and third loads, both of which read a
    // file saved by SaveConfig.
    Require(SameStored(second, third) && second.LastUpdate == third.LastUpdate &&
            second.includeKeywords == third.includeKeywords &&
            second.excludePath == third.excludePath &&
            second.excludeKeywords == third.excludeKeywords);
    return 0;
}
