// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// Version of the running program: major, minor, release, build.
struct TAppInfo {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Release = 0;
    std::uint16_t Build = 0;
};

/// Addresses of the online services, [Services] in Config.ini, one key each ("HelpUrl",
/// "ForumUrl" ...). Empty, the default, means the service is off: nothing is ever sent to it,
/// and its menu entry, button or badge stays hidden (help, privacy, uninstall and licence
/// fall back to pages shipped with the program). Only read: the program never writes them.
struct TServiceUrls {
    std::string Help;          ///< the online user guide (F1)
    std::string Forum;         ///< not offered in the regional edition
    std::string Home;          ///< the product's home page
    std::string Contact;       ///< "contact us"
    std::string Update;        ///< the update service asked by the update check
    std::string Privacy;       ///< the privacy policy
    std::string Uninstall;     ///< how to uninstall
    std::string License;       ///< the licence page
    std::string News;          ///< the news messages
    std::string Support;       ///< the support centre's pages
    std::string Feedback;      ///< unread replies and file uploads of the support centre
    std::string InstallReport; ///< the install status report
};

/// Every setting of the program, plus the values computed when they are loaded. Lives once
/// (AppConfig); read and written on the GUI thread only. A scan copies what it needs.
///
/// Lists of 'text=ID' items hold a pattern or folder and its entry ID; use SplitListItem to
/// take one apart, since the text itself may contain "=".
struct TAppConfig {
    TAppInfo AppInfo;
    std::string Lang;
    bool bCheckNews = true;
    std::int32_t AutoUpdate = 0; ///< 0 daily, 1 weekly, 2 monthly, 3 never
    std::string MsgIds;
    std::string SetupVer;
    std::string SetupGUID;
    std::string ConfigFile;               ///< DataPath + "Config.ini"
    std::string DataPath;                 ///< $XDG_CONFIG_HOME/Tarnwick/, with the final '/'
    std::string LogPath;                  ///< DataPath + "log/"
    double LastUpdate = 0;                ///< days since 1899-12-30, local time
    std::uint32_t GroupColor1 = 15461355; ///< 0x00BBGGRR
    std::uint32_t GroupColor2 = 16711422;
    bool RecycleDelete = true;
    bool AutoBackup = true;
    /// Content checks before each deletion in the digest modes; [General] "VerifyBeforeDelete".
    bool VerifyBeforeDelete = true;
    /// Where new backup archives go, with the final '/': by default
    /// $XDG_DATA_HOME/Tarnwick/Backups/; the configuration folder (DataPath) held them before
    /// and the backup manager still lists them there.
    std::string backPath;
    std::int32_t CompareMode = 0;
    /// The backup check's backup: a folder or a catalogue file; [AdvSettings] "BackupCheck".
    std::string BackupCheckPath;
    /// The folder mode: the same contents under other names match; [AdvSettings]
    /// "FolderOtherNames".
    bool FolderOtherNames = false;
    /// The folder mode: folders that hold no file form groups; [AdvSettings] "FolderEmpty".
    bool FolderEmpty = false;
    /// The similar-pictures mode: how alike, in percent, a group's pictures must be.
    std::int32_t PictureSimilarity = 90;
    std::int64_t MinSize = -1; ///< negative: no lower limit
    std::string Min_str;
    std::int64_t MaxSize = -1; ///< negative: no upper limit
    std::string Max_str;
    std::vector<std::string> includePath;
    std::vector<std::string> includePathCustom;
    std::vector<std::string> includeKeywords;       ///< derived
    std::vector<std::string> includeKeywordsCustom; ///< 'text=ID'
    std::vector<std::string> excludePath;           ///< derived
    std::vector<std::string> excludeKeywords;       ///< derived
    std::vector<std::string> excludePathCustom;     ///< 'folder=ID'
    std::vector<std::string> excludeKeywordsCustom; ///< 'text=ID'
    std::string CheckedIncludes;                    ///< ticked IDs: ",0,3,7,"
    std::string CheckedExcludes;
    /// Folders whose files no rule ticks, no click ticks and no deletion run touches;
    /// [Protected], one folder per line.
    std::vector<std::string> ProtectedFolders;
    /// The persistent digest cache; [General] "HashCache".
    bool HashCache = true;
    /// The results' preview panel; [General] "ShowPreview".
    bool ShowPreview = false;
    /// The question before a deletion to the trash or after a backup; [General]
    /// "ShowDeleteNotice". A deletion with no backup is always asked about.
    bool ShowDeleteNotice = true;
    /// Results rows about half the usual height, for long lists; [General] "CompactRows".
    bool CompactRows = false;
    TServiceUrls Services;
};

/// The process's one configuration record.
extern TAppConfig AppConfig;

/// The built-in file-type pattern lists, by ID. ID 6 is the e-mail list: the filters page
/// does not show it, and custom entries are numbered from FirstCustomEntryId, so ticking a
/// custom entry never brings it in. Each list starts with its historic patterns, so a ticked
/// ID never matches less than it did; today's common types follow.
inline constexpr std::array<const char*, 7> FileTypePatterns = {
    "*.bmp;*.dib;*.gif;*.jpg;*.jpe;*.ico;*.cur;*.png;"
    "*.jpeg;*.tif;*.tiff;*.webp;*.heic;*.heif;*.avif;*.jxl;*.svg;*.dng;*.cr2;*.nef;*.arw",
    "*.mp4;*.mpeg;*.avi;*.swf;*.flv;*.wav;*.wmv;*.rm;*.rmvb;"
    "*.mkv;*.webm;*.mov;*.m4v;*.mpg;*.3gp;*.ogv;*.mts;*.m2ts",
    "*.mp3;*.wav;*.wma;*.mid;"
    "*.flac;*.opus;*.ogg;*.oga;*.m4a;*.aac;*.aif;*.aiff;*.ape;*.midi",
    "*.mp4;*.mpeg;*.avi;*.swf;*.flv;*.wmv;*.rm;*.rmvb;"
    "*.mkv;*.webm;*.mov;*.m4v;*.mpg;*.3gp;*.ogv;*.mts;*.m2ts",
    "*.doc;*.dot;*.xls;*.xlw;*.ppt;*.docx;*.xlsx;*.pptx;"
    "*.pdf;*.epub;*.mobi;*.djvu;*.odt;*.ods;*.odp;*.odg;*.rtf",
    "*.zip;*.rar;*.7z;*.bz2;*.gz;*.tar;*.cab;"
    "*.xz;*.zst;*.lz;*.lzma;*.tgz;*.tbz2;*.txz;*.iso",
    "*.pst;*.eml;*.mab;*.mbox;*.msg"};
inline constexpr int FirstCustomEntryId = 7;

/// The seven default exclusion folders before expansion, IDs 7 to 13, with the Linux meaning
/// of the Windows folders (docs/platform.md explains each).
struct TDefaultExclusion {
    int Id;
    const char* Folder;
};
inline constexpr std::array<TDefaultExclusion, 7> DefaultExclusionFolders = {{
    {7, "%systemroot%"},
    {8, "%appdata%"},
    {9, "%userprofile%/.var/app"},
    {10, "%internet_cache%/"},
    {11, "%programdata%"},
    {12, "%localappdata%/flatpak"},
    {13, "%programfiles%"},
}};

/// What LoadConfig and SaveConfig need from the rest of the program. UserConfigSetup gives
/// the real ones; tests hand in their own folder, separator and clock.
struct TConfigSetup {
    std::string AppDataFolder;    ///< the roaming application-data folder
    std::string DecimalSeparator; ///< for "LastUpdate"
    std::function<double()> Now;  ///< the current local date-time
    std::function<std::string()> DetectLanguage;
    std::function<void(const std::string& BaseName)> SetLanguage;
    /// The installation check that ends loading; none until one is registered.
    std::function<void(TAppConfig& Config)> InstallCheck;
    /// The user's data folder ($XDG_DATA_HOME), home of the default backup folder; empty
    /// keeps backups in the configuration folder.
    std::string DataHomeFolder;
};
TConfigSetup UserConfigSetup();

/// "major.minor.release.build".
std::string AppVersionText(const TAppInfo& Info);
/// The version the windows show: the one the installation check recorded, else (before the
/// first check) the program's own.
std::string ShownVersionText(const TAppConfig& Config);
/// The backup folder that LoadConfig chooses when none was set: "<DataHomeFolder>/Tarnwick/
/// Backups/", or the configuration folder when the setup names no data folder.
std::string DefaultBackupFolder(const TAppConfig& Config, const TConfigSetup& Setup);
/// Creates the default backup folder and its "Tarnwick" parent, each 0700, never through a
/// link on the two names it creates (the data folder itself is the user's and may be one).
/// True when the folder stands at the end.
bool MakeDefaultBackupFolder(const std::string& DataHomeFolder);
/// The installation check that UserConfigSetup hands to LoadConfig (set at start-up).
void SetInstallCheck(std::function<void(TAppConfig& Config)> Check);

/// Fills AppConfig from Config.ini, creating the data and log folders; missing or unreadable
/// values take their defaults, and nothing is reported. GUI thread, once, when the main
/// window is created.
void LoadConfig();
void LoadConfig(TAppConfig& Config, const TConfigSetup& Setup);
/// Writes AppConfig to Config.ini, keeping keys and sections it does not know. A failure
/// (read-only folder, full disk) leaves the old file whole and is reported nowhere.
void SaveConfig();
/// The same for a record of the caller's; true when the file holds the record.
bool SaveConfig(const TAppConfig& Config, const TConfigSetup& Setup);

/// Appends the pieces of Text between separators to List: every piece before a separator,
/// empty or not, and the last piece only when it is not empty.
void SplitToList(const std::string& Text, std::vector<std::string>& List, char Separator);
/// Each item followed by ";".
std::string JoinList(const std::vector<std::string>& List);

/// A 'text=ID' item taken apart at its last "=" (IDs never hold one); an item without "="
/// is all text.
void SplitListItem(const std::string& Item, std::string& Text, std::string& Id);
std::string MakeListItem(const std::string& Text, const std::string& Id);
/// True when ',Id,' occurs in a ticked-ID string.
bool IsTicked(const std::string& Checked, const std::string& Id);
