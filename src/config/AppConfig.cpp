// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/AppConfig.h"

#include "config/IniFile.h"
#include "config/IniListLine.h"
#include "config/LangText.h"
#include "config/TextFormat.h"
#include "engine/EnvironmentStrings.h"
#include "platform/KnownFolders.h"
#include "platform/LocalTime.h"
#include "platform/LocaleInfo.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <utility>

// The single record that LoadConfig() fills and SaveConfig() writes; the language-store callback
// also changes its Lang.
TAppConfig AppConfig;

namespace {

constexpr const char* kGeneral = "General";
constexpr const char* kAdvSettings = "AdvSettings";
// Fallbacks for Color1 and Color2 when Config.ini lacks them, equal to the TAppConfig field
// initialisers.
constexpr std::uint32_t kDefaultColor1 = 15461355;
constexpr std::uint32_t kDefaultColor2 = 16711422;

// UserConfigSetup copies this into each setup it builds; it stays empty until SetInstallCheck, and
// LoadConfig skips an empty check.
std::function<void(TAppConfig&)> gInstallCheck;

using TListLines = std::vector<std::pair<std::string, std::string>>;

// sscanf stops at the first part it cannot match, so missing parts keep their zero: "1.4.2" gives
// 1.4.2.0.
TAppInfo CompiledVersion() {
    unsigned part[4] = {0, 0, 0, 0};
    std::sscanf(TARNWICK_VERSION, "%u.%u.%u.%u", &part[0], &part[1], &part[2], &part[3]);
    return {static_cast<std::uint16_t>(part[0]), static_cast<std::uint16_t>(part[1]),
            static_cast<std::uint16_t>(part[2]), static_cast<std::uint16_t>(part[3])};
}

// Appends '/' unless the folder already ends with one; an empty folder becomes "/".
std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// All three paths derive from AppDataFolder alone, which is why SaveConfig can rebuild them on a
// blank record without loading.
void SetFolders(TAppConfig& config, const TConfigSetup& setup) {
    config.DataPath = WithSlash(setup.AppDataFolder) + "Tarnwick/";
    config.LogPath = config.DataPath + "log/";
    config.ConfigFile = config.DataPath + "Config.ini";
}

// A read-only or missing profile is not an error: the program runs on its defaults.
void MakeFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
}

std::string DateTimeNumberText(double value, const std::string& separator) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15G", value);
    std::string out;
    for (const char* p = text; *p; ++p)
        out += *p == '.' ? separator : std::string(1, *p);
    return out;
}

// Each raw line of the section is split by ParseListLine into a key and a value, kept in file
// order; no line is dropped.
TListLines ReadListLines(const TIniFile& ini, const char* section) {
    TListLines lines;
    for (const std::string& line : ini.ReadSectionLines(section)) {
        std::string key, value;
        ParseListLine(line, key, value);
        lines.emplace_back(std::move(key), std::move(value));
    }
    return lines;
}

// IDs 0 to 6 index the built-in lists; for each ID ticked in checked, its patterns are split at
// ';' and appended, so ",0,5," adds lists 0 and 5.
void AddBuiltInPatterns(const std::string& checked, std::vector<std::string>& keywords) {
    for (int id = 0; id < static_cast<int>(FileTypePatterns.size()); ++id)
        if (IsTicked(checked, std::to_string(id)))
            SplitToList(FileTypePatterns[static_cast<std::size_t>(id)], keywords, ';');
}

// Needs config.DataPath already set, since an old backPath equal to it is moved to the default;
// missing keys take the defaults shown.
void ReadGeneral(TAppConfig& config, const TIniFile& ini, const TConfigSetup& setup) {
    config.bCheckNews = ini.ReadBool(kGeneral, "CheckNews", true);
    config.AutoUpdate = ini.ReadInteger(kGeneral, "AutoUpdate", 0);
    config.MsgIds = ini.ReadString(kGeneral, "MSGIDs", "");
    config.SetupVer = ini.ReadString(kGeneral, "SetupVer", "");
    config.RecycleDelete = ini.ReadBool(kGeneral, "RecycleDelete", true);
    config.AutoBackup = ini.ReadBool(kGeneral, "AutoBackup", true);
    config.VerifyBeforeDelete = ini.ReadBool(kGeneral, "VerifyBeforeDelete", true);
    const std::string defaultBackups = DefaultBackupFolder(config, setup);
    config.backPath = ini.ReadString(kGeneral, "backPath", defaultBackups);
    // Earlier versions wrote their default, the configuration folder, as if chosen: such a
    // value moves to the data folder; any other choice stays as it is.
    if (WithSlash(config.backPath) == config.DataPath)
        config.backPath = defaultBackups;
    // The default folder is created only when it is the one in use and a data folder is known; a
    // failure there is ignored and loading goes on.
    if (config.backPath == defaultBackups && !setup.DataHomeFolder.empty())
        MakeDefaultBackupFolder(setup.DataHomeFolder);
    // Read with the separator that WriteGeneral uses; when the text is missing or does not parse,
    // LastUpdate becomes the current time, from setup.Now when one is given.
    if (!ParseSeparatedNumber(ini.ReadString(kGeneral, "LastUpdate", ""), setup.DecimalSeparator,
                              config.LastUpdate))
        config.LastUpdate = setup.Now ? setup.Now() : platform::NowLocalDateTime();
    // Stored as signed integers; reading here and writing in WriteGeneral both cast through
    // std::int32_t, so the value is handled the same way in both directions.
    config.GroupColor1 = static_cast<std::uint32_t>(
        ini.ReadInteger(kGeneral, "Color1", static_cast<std::int32_t>(kDefaultColor1)));
    config.GroupColor2 = static_cast<std::uint32_t>(
        ini.ReadInteger(kGeneral, "Color2", static_cast<std::int32_t>(kDefaultColor2)));
    config.CheckedIncludes = ini.ReadString(kGeneral, "InCheck", "");
    config.CheckedExcludes = ini.ReadString(kGeneral, "ExCheck", "");
    config.HashCache = ini.ReadBool(kGeneral, "HashCache", true);
    config.ShowPreview = ini.ReadBool(kGeneral, "ShowPreview", false);
    config.ShowDeleteNotice = ini.ReadBool(kGeneral, "ShowDeleteNotice", true);
    config.CompactRows = ini.ReadBool(kGeneral, "CompactRows", false);
}

// Each key maps to one field, and a missing key leaves that field empty; no write function here
// touches [Services].
void ReadServices(TServiceUrls& urls, const TIniFile& ini) {
    const std::pair<const char*, std::string*> keys[] = {
        {"HelpUrl", &urls.Help},           {"ForumUrl", &urls.Forum},
        {"HomeUrl", &urls.Home},           {"ContactUrl", &urls.Contact},
        {"UpdateUrl", &urls.Update},       {"PrivacyUrl", &urls.Privacy},
        {"UninstallUrl", &urls.Uninstall}, {"LicenseUrl", &urls.License},
        {"NewsUrl", &urls.News},           {"SupportUrl", &urls.Support},
        {"FeedbackUrl", &urls.Feedback},   {"InstallReportUrl", &urls.InstallReport}};
    for (const auto& [key, value] : keys)
        *value = ini.ReadString("Services", key, "");
}

// MinSize and MaxSize default to -1, which the record reads as no limit; the *_str texts are kept
// beside them as read.
void ReadAdvSettings(TAppConfig& config, const TIniFile& ini) {
    config.CompareMode = ini.ReadInteger(kAdvSettings, "CompareMode", 0);
    config.FolderOtherNames = ini.ReadBool(kAdvSettings, "FolderOtherNames", false);
    config.FolderEmpty = ini.ReadBool(kAdvSettings, "FolderEmpty", false);
    config.PictureSimilarity = ini.ReadInteger(kAdvSettings, "PictureSimilarity", 90);
    config.MinSize = ini.ReadInt64(kAdvSettings, "MinSize", -1);
    config.Min_str = ini.ReadString(kAdvSettings, "MinStr", "");
    config.MaxSize = ini.ReadInt64(kAdvSettings, "MaxSize", -1);
    config.Max_str = ini.ReadString(kAdvSettings, "MaxStr", "");
    config.BackupCheckPath = ini.ReadString(kAdvSettings, "BackupCheck", "");
}

// Every line is kept as a 'text=ID' item; only lines whose ID is ticked in CheckedIncludes add
// their ';'-separated patterns to includeKeywords.
void ReadIncludeKeys(TAppConfig& config, const TIniFile& ini) {
    const TListLines lines = ReadListLines(ini, "InKey");
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const auto& [key, value] = lines[n];
        // A line without ID takes the number its position would have had.
        const std::string id = value.empty() ? std::to_string(n + FirstCustomEntryId) : value;
        config.includeKeywordsCustom.push_back(MakeListItem(key, id));
        if (IsTicked(config.CheckedIncludes, id))
            SplitToList(key, config.includeKeywords, ';');
    }
}

// Used when [ExPath] is empty: each default folder is expanded, added to both lists and ticked,
// and CheckedExcludes is replaced by ",7,8,9,10,11,12,13,", which ReadLists then uses for [ExKey].
void PutDefaultExclusions(TAppConfig& config) {
    std::string checked(1, ',');
    for (const TDefaultExclusion& folder : DefaultExclusionFolders) {
        const std::string path = ExpandEnvPath(folder.Folder);
        const std::string id = std::to_string(folder.Id);
        config.excludePathCustom.push_back(MakeListItem(path, id));
        config.excludePath.push_back(path);
        checked.append(id).append(",");
    }
    config.CheckedExcludes = std::move(checked);
}

// Unlike include keys, the stored value is used as the ID as it stands, with no fallback by
// position; every entry is kept, and only ticked ones feed effective.
void ReadExcludeList(const TListLines& lines, const std::string& checked,
                     std::vector<std::string>& custom, std::vector<std::string>& effective) {
    for (const auto& [key, value] : lines) {
        custom.push_back(MakeListItem(key, value));
        if (IsTicked(checked, value))
            SplitToList(key, effective, ';');
    }
}

// Must run after ReadGeneral, whose CheckedIncludes and CheckedExcludes decide which entries take
// effect; an empty [ExPath] brings in the defaults.
void ReadLists(TAppConfig& config, const TIniFile& ini) {
    for (const auto& line : ReadListLines(ini, "InPath"))
        config.includePath.push_back(line.first);
    for (const auto& line : ReadListLines(ini, "UserPath"))
        config.includePathCustom.push_back(line.first);
    for (const auto& line : ReadListLines(ini, "Protected"))
        config.ProtectedFolders.push_back(line.first);
    ReadIncludeKeys(config, ini);
    const TListLines exPath = ReadListLines(ini, "ExPath");
    if (exPath.empty())
        PutDefaultExclusions(config);
    else
        ReadExcludeList(exPath, config.CheckedExcludes, config.excludePathCustom,
                        config.excludePath);
    ReadExcludeList(ReadListLines(ini, "ExKey"), config.CheckedExcludes,
                    config.excludeKeywordsCustom, config.excludeKeywords);
}

// Language, though read separately in LoadConfig, is written here with the rest of [General];
// LastUpdate uses the setup's separator.
void WriteGeneral(const TAppConfig& config, TIniFile& ini, const TConfigSetup& setup) {
    ini.WriteString(kGeneral, "Language", config.Lang);
    ini.WriteBool(kGeneral, "CheckNews", config.bCheckNews);
    ini.WriteInteger(kGeneral, "AutoUpdate", config.AutoUpdate);
    ini.WriteString(kGeneral, "MSGIDs", config.MsgIds);
    ini.WriteString(kGeneral, "SetupVer", config.SetupVer);
    ini.WriteBool(kGeneral, "RecycleDelete", config.RecycleDelete);
    ini.WriteBool(kGeneral, "AutoBackup", config.AutoBackup);
    ini.WriteBool(kGeneral, "VerifyBeforeDelete", config.VerifyBeforeDelete);
    ini.WriteString(kGeneral, "backPath", config.backPath);
    ini.WriteString(kGeneral, "LastUpdate",
                    DateTimeNumberText(config.LastUpdate, setup.DecimalSeparator));
    ini.WriteInteger(kGeneral, "Color1", static_cast<std::int32_t>(config.GroupColor1));
    ini.WriteInteger(kGeneral, "Color2", static_cast<std::int32_t>(config.GroupColor2));
    ini.WriteString(kGeneral, "InCheck", config.CheckedIncludes);
    ini.WriteString(kGeneral, "ExCheck", config.CheckedExcludes);
    ini.WriteBool(kGeneral, "HashCache", config.HashCache);
    ini.WriteBool(kGeneral, "ShowPreview", config.ShowPreview);
    ini.WriteBool(kGeneral, "ShowDeleteNotice", config.ShowDeleteNotice);
    ini.WriteBool(kGeneral, "CompactRows", config.CompactRows);
}

void WriteAdvSettings(const TAppConfig& config, TIniFile& ini) {
    ini.WriteInteger(kAdvSettings, "CompareMode", config.CompareMode);
    ini.WriteBool(kAdvSettings, "FolderOtherNames", config.FolderOtherNames);
    ini.WriteBool(kAdvSettings, "FolderEmpty", config.FolderEmpty);
    ini.WriteInteger(kAdvSettings, "PictureSimilarity", config.PictureSimilarity);
    ini.WriteInt64(kAdvSettings, "MinSize", config.MinSize);
    ini.WriteString(kAdvSettings, "MinStr", config.Min_str);
    ini.WriteInt64(kAdvSettings, "MaxSize", config.MaxSize);
    ini.WriteString(kAdvSettings, "MaxStr", config.Max_str);
    ini.WriteString(kAdvSettings, "BackupCheck", config.BackupCheckPath);
}

// The section is erased first, so entries removed from the list vanish from the file; each line is
// written with an empty ID.
void WritePathList(TIniFile& ini, const char* section, const std::vector<std::string>& list) {
    ini.EraseSection(section);
    for (const std::string& item : list)
        ini.AppendSectionLine(section, FormatListLine(item, ""));
}

// Each item is split at its last '=' and written back as text and ID, so a '=' inside the text
// survives the round trip.
void WriteItemList(TIniFile& ini, const char* section, const std::vector<std::string>& list) {
    ini.EraseSection(section);
    for (const std::string& item : list) {
        std::string text, id;
        SplitListItem(item, text, id);
        ini.AppendSectionLine(section, FormatListLine(text, id));
    }
}

} // namespace

// The language functions are wrapped in lambdas; the install check is copied as it stands now, so
// a later SetInstallCheck reaches only setups built after it.
TConfigSetup UserConfigSetup() {
    TConfigSetup setup;
    setup.AppDataFolder = platform::ConfigHome();
    setup.DecimalSeparator = platform::NumberSeparators().Decimal;
    setup.Now = &platform::NowLocalDateTime;
    setup.DetectLanguage = [] { return DetectLanguage(); };
    setup.SetLanguage = [](const std::string& baseName) { SetLanguage(baseName); };
    setup.InstallCheck = gInstallCheck;
    setup.DataHomeFolder = platform::DataHome();
    return setup;
}

// With DataHomeFolder "/d" the result is "/d/Tarnwick/Backups/"; without one, backups stay in
// DataPath.
std::string DefaultBackupFolder(const TAppConfig& Config, const TConfigSetup& Setup) {
    if (Setup.DataHomeFolder.empty())
        return Config.DataPath;
    return WithSlash(Setup.DataHomeFolder) + "Tarnwick/Backups/";
}

bool MakeDefaultBackupFolder(const std::string& DataHomeFolder) {
    // The data folder may be missing on a new account; it is made like any XDG folder.
    std::error_code ec;
    // Errors here are not checked; the open below fails if the folder is still missing.
    std::filesystem::create_directories(DataHomeFolder, ec);
    TUniqueFd folder(::open(DataHomeFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const char* name : {"Tarnwick", "Backups"}) {
        if (!folder.Valid())
            return false;
        // EEXIST is accepted, so a second call over folders that already exist still succeeds.
        if (::mkdirat(folder.Get(), name, 0700) != 0 && errno != EEXIST)
            return false;
        // Each name is opened relative to the previous descriptor, so the path is not looked up
        // again by name from the top.
        folder =
            TUniqueFd(::openat(folder.Get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // O_PATH with O_NOFOLLOW may hand back a link itself instead of failing.
        struct stat st {};
        if (folder.Valid() && (::fstat(folder.Get(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return false;
    }
    // True only when the last openat gave a directory descriptor.
    return folder.Valid();
}

void SetInstallCheck(std::function<void(TAppConfig&)> Check) {
    gInstallCheck = std::move(Check);
}

// Order matters: the record is reset, the folders are made, the language is set before anything
// else is read, built-in patterns are added once the ticked IDs are known, and the install check
// runs last on the full record.
void LoadConfig(TAppConfig& Config, const TConfigSetup& Setup) {
    Config = TAppConfig{};
    Config.AppInfo = CompiledVersion();
    SetFolders(Config, Setup);
    MakeFolder(Config.DataPath);
    MakeFolder(Config.LogPath);

    const TIniFile ini(Config.ConfigFile);
    Config.Lang = ini.ReadString(kGeneral, "Language", "");
    // A language stored empty means detect it; the detected name reaches the file only at a later
    // save.
    if (Config.Lang.empty() && Setup.DetectLanguage)
        Config.Lang = Setup.DetectLanguage();
    if (Setup.SetLanguage)
        Setup.SetLanguage(Config.Lang);

    ReadGeneral(Config, ini, Setup);
    AddBuiltInPatterns(Config.CheckedIncludes, Config.includeKeywords);
    AddBuiltInPatterns(Config.CheckedExcludes, Config.excludeKeywords);
    ReadAdvSettings(Config, ini);
    ReadLists(Config, ini);
    ReadServices(Config.Services, ini);
    if (Setup.InstallCheck)
        Setup.InstallCheck(Config);
}

// Once loaded, a language change stores the new name in AppConfig and saves the whole record, not
// just the language.
void LoadConfig() {
    InitEnvStrings();
    LoadConfig(AppConfig, UserConfigSetup());
    SetLanguageStore([](const std::string& baseName) {
        AppConfig.Lang = baseName;
        SaveConfig();
    });
}

// Paths come from the setup, not from Config; the existing file is read first so unknown keys
// survive, and when it is not readable nothing is written and false is returned.
bool SaveConfig(const TAppConfig& Config, const TConfigSetup& Setup) {
    TAppConfig paths;
    SetFolders(paths, Setup);
    MakeFolder(paths.DataPath);
    TIniFile ini(paths.ConfigFile);
    if (!ini.Readable())
        return false;
    WriteGeneral(Config, ini, Setup);
    WriteAdvSettings(Config, ini);
    WritePathList(ini, "InPath", Config.includePath);
    WritePathList(ini, "UserPath", Config.includePathCustom);
    WritePathList(ini, "Protected", Config.ProtectedFolders);
    WriteItemList(ini, "InKey", Config.includeKeywordsCustom);
    WriteItemList(ini, "ExPath", Config.excludePathCustom);
    WriteItemList(ini, "ExKey", Config.excludeKeywordsCustom);
    return ini.UpdateFile();
}

void SaveConfig() {
    SaveConfig(AppConfig, UserConfigSetup());
}

// For example, "a;;b;" appends "a", "" and "b", and an empty Text appends nothing.
void SplitToList(const std::string& Text, std::vector<std::string>& List, char Separator) {
    std::size_t start = 0;
    for (std::size_t pos; (pos = Text.find(Separator, start)) != std::string::npos; start = pos + 1)
        List.push_back(Text.substr(start, pos - start));
    if (start < Text.size())
        List.push_back(Text.substr(start));
}

// SplitToList drops the trailing ';' again, so ["x","y"] gives "x;y;" and splits back into the
// same two items.
std::string JoinList(const std::vector<std::string>& List) {
    std::string text;
    for (const std::string& item : List)
        text += item + ";";
    return text;
}

// For example, "a=b=12" gives text "a=b" and ID "12", while "abc" gives text "abc" and an empty
// ID.
void SplitListItem(const std::string& Item, std::string& Text, std::string& Id) {
    const std::size_t eq = Item.rfind('=');
    Text = eq == std::string::npos ? Item : Item.substr(0, eq);
    Id = eq == std::string::npos ? std::string() : Item.substr(eq + 1);
}

std::string MakeListItem(const std::string& Text, const std::string& Id) {
    return Text + "=" + Id;
}

// Commas on both sides keep "1" from matching inside ",17,"; a Checked string without its leading
// and trailing comma misses its first and last IDs.
bool IsTicked(const std::string& Checked, const std::string& Id) {
    return Checked.find("," + Id + ",") != std::string::npos;
}

std::string AppVersionText(const TAppInfo& Info) {
    return std::to_string(Info.Major) + "." + std::to_string(Info.Minor) + "." +
           std::to_string(Info.Release) + "." + std::to_string(Info.Build);
}

// SetupVer, once the installation check has recorded one, wins over the compiled version.
std::string ShownVersionText(const TAppConfig& Config) {
    return Config.SetupVer.empty() ? AppVersionText(Config.AppInfo) : Config.SetupVer;
}
