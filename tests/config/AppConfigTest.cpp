// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/AppConfig.h"

#include "../common/TempFolder.h"
#include "engine/EnvironmentStrings.h"
#include "engine/WildcardMask.h"
#include "platform/KnownFolders.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace {

// Fixed value returned by the Now hook, so a test can tell a LastUpdate taken from the clock apart
// from one read back from the file.
constexpr double kNow = 46000.25;

// Points the configuration at a fresh temporary folder and replaces the clock, language detection
// and language switch with hooks, so every load and save in a test works only on files the test
// controls.
class AppConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitEnvStrings();
        // Loading builds DataPath as this folder plus "/Tarnwick/", as the first-start test
        // checks, so every file the loader or saver touches lands inside the temporary folder.
        Setup.AppDataFolder = Folder.Path();
        // A dot lets LastUpdate be written and read back with the same separator;
        // LastUpdateNeedsTheCurrentDecimalSeparator changes it to a comma to show that the value
        // depends on it.
        Setup.DecimalSeparator = ".";
        Setup.Now = [] { return kNow; };
        // Stands in for system language detection; with no language stored, the first-start test
        // expects exactly this name in Lang.
        Setup.DetectLanguage = [] { return std::string("Detected"); };
        // Records every language the loader switches to, in call order, so a test can check that
        // one load switches exactly once and to which name.
        Setup.SetLanguage = [this](const std::string& name) { LanguagesSet.push_back(name); };
    }

    // Writes raw bytes to the path the loader reads, so tests can feed hand-made content,
    // including UTF-16 and damaged bytes.
    void WriteConfig(const std::string& bytes) const { Folder.Write("Tarnwick/Config.ini", bytes); }
    // Returns the saved file as raw bytes, so tests can check its exact encoding, line ends and
    // untouched lines.
    std::string ConfigBytes() const { return Folder.Read("Tarnwick/Config.ini"); }
    // Each call starts from a fresh TAppConfig, so nothing carries over between two loads except
    // the file on disk and Setup.
    TAppConfig Load() const {
        TAppConfig config;
        LoadConfig(config, Setup);
        return config;
    }

    TTempFolder Folder;
    TConfigSetup Setup;
    std::vector<std::string> LanguagesSet;
};

// With no config file, Load must create the data and log folders and fill in the built-in
// defaults, but leave the config file itself to the first SaveConfig.
TEST_F(AppConfigTest, FirstStartCreatesFoldersAndTakesDefaults) {
    const TAppConfig config = Load();
    EXPECT_EQ(config.DataPath, Folder.Path() + "/Tarnwick/");
    EXPECT_EQ(config.ConfigFile, config.DataPath + "Config.ini");
    EXPECT_TRUE(std::filesystem::is_directory(config.LogPath));
    EXPECT_EQ(config.Lang, "Detected");
    EXPECT_EQ(LanguagesSet, std::vector<std::string>{"Detected"});
    EXPECT_TRUE(config.bCheckNews);
    EXPECT_TRUE(config.RecycleDelete);
    EXPECT_TRUE(config.ShowDeleteNotice);
    EXPECT_TRUE(config.AutoBackup);
    EXPECT_TRUE(config.VerifyBeforeDelete);
    EXPECT_EQ(config.backPath, config.DataPath); // no data folder named: the old place
    // With nothing stored, LastUpdate takes the value of the Now hook.
    EXPECT_EQ(config.LastUpdate, kNow);
    EXPECT_EQ(config.GroupColor1, 15461355u);
    EXPECT_EQ(config.GroupColor2, 16711422u);
    EXPECT_EQ(config.CompareMode, 0);
    // Both size bounds default to -1, the same value the damaged-file test expects when MinSize
    // cannot be read.
    EXPECT_EQ(config.MinSize, -1);
    EXPECT_EQ(config.MaxSize, -1);
    EXPECT_TRUE(config.includePath.empty());
    EXPECT_TRUE(config.includeKeywords.empty());
    EXPECT_EQ(config.AppInfo.Major, 1);
    EXPECT_FALSE(std::filesystem::exists(config.ConfigFile)); // written by the first save
}

// The seven default exclusions must come out in this order, each ticked, with IDs 7 to 13 in
// CheckedExcludes, one ID per folder.
TEST_F(AppConfigTest, DefaultExclusionsAreLinuxFoldersAllTicked) {
    const TAppConfig config = Load();
    // The expected paths come from the same platform helpers, so the check follows whatever
    // environment the test runs in.
    const std::vector<std::string> expected = {"/usr",
                                               platform::ConfigHome(),
                                               platform::HomeFolder() + "/.var/app",
                                               platform::CacheHome() + "/",
                                               "/var/lib",
                                               platform::DataHome() + "/flatpak",
                                               "/opt"};
    EXPECT_EQ(config.excludePath, expected);
    ASSERT_EQ(config.excludePathCustom.size(), 7u);
    // Each custom entry is the folder, "=" and its ID; custom IDs start at 7, after the built-in
    // pattern lists 0 to 6 checked in FileTypePatternsTest.
    EXPECT_EQ(config.excludePathCustom[0], "/usr=7");
    EXPECT_EQ(config.excludePathCustom[6], "/opt=13");
    // The list is wrapped in commas on both sides, so a lookup for ",7," cannot match a 7 inside
    // another number.
    EXPECT_EQ(config.CheckedExcludes, ",7,8,9,10,11,12,13,");
    // Each default must be a finished path with no '%' left in it.
    for (const std::string& folder : config.excludePath)
        EXPECT_EQ(folder.find('%'), std::string::npos) << folder;
}

// InCheck ticks 1, 11 and 9: built-in list 1 gives its patterns first, then the custom lines with
// ID 11 (two of them) and the ID-less "*.tmp" line, which gets 9, follow in file order; "*.a=10"
// and "*.jpg;*.png=12" stay out.
TEST_F(AppConfigTest, TickedIdsSelectBuiltInAndCustomPatterns) {
    WriteConfig("[General]\nInCheck=,1,11,9,\nExCheck=,6,8,\n"
                "[InKey]\n*.a=10\n*.b=11\n*.tmp=\n*.jpg;*.png=12\na;;b=11\n"
                "[ExPath]\n/x;/y=8\n/skip=7\n"
                "[ExKey]\n*.log=8\n");
    const TAppConfig config = Load();
    std::vector<std::string> expected;
    SplitToList(FileTypePatterns[1], expected, ';'); // ',1,' ticks 1 and not 11's neighbours
    // "a;;b" splits into three pieces with an empty middle one, the same rule ListTextTest checks
    // for SplitToList.
    expected.insert(expected.end(), {"*.b", "*.tmp", "a", "", "b"});
    EXPECT_EQ(config.includeKeywords, expected);
    EXPECT_EQ(config.includeKeywordsCustom[2], "*.tmp=9"); // third line without ID: 2 + 7
    // ExCheck ticks built-in list 6 and custom ID 8; ID 8 ticks lines in both ExPath and ExKey, so
    // the two sections share one ID space.
    EXPECT_EQ(config.excludeKeywords,
              (std::vector<std::string>{"*.pst", "*.eml", "*.mab", "*.mbox", "*.msg", "*.log"}));
    // Once an ExPath section exists, it replaces the seven defaults; "/skip" has the unticked ID
    // 7, so it stays out of excludePath.
    EXPECT_EQ(config.excludePath, (std::vector<std::string>{"/x", "/y"}));
    // The custom list keeps every line as written, ticked or not.
    EXPECT_EQ(config.excludePathCustom, (std::vector<std::string>{"/x;/y=8", "/skip=7"}));
}

namespace {

// True when any mask of built-in list Id matches Name; the list is split at ';' the same way the
// loader splits it.
bool ListMatches(std::size_t Id, const std::string& Name) {
    std::vector<std::string> masks;
    SplitToList(FileTypePatterns[Id], masks, ';');
    for (const std::string& mask : masks)
        if (TWildcardMask(mask).Matches(Name))
            return true;
    return false;
}

} // namespace

// Each built-in list must catch current formats and keep its older ones, and must not reach into
// another list's types; upper-case names like "phone.MOV" expect a match regardless of case.
TEST(FileTypePatternsTest, EachListCatchesTodaysTypesAndKeepsItsOldOnes) {
    struct TCase {
        std::size_t Id;
        std::vector<const char*> Caught;
        std::vector<const char*> NotCaught;
    };
    // Lists may overlap: "film.mkv" is expected in both list 1 and list 3.
    const TCase cases[] = {
        {0,
         {"IMG_0001.HEIC", "a.jpeg", "b.webp", "c.avif", "d.tiff", "old.jpg", "old.bmp"},
         {"song.flac", "x.pdf"}},
        {1, {"film.mkv", "clip.webm", "phone.MOV", "old.rmvb", "old.wav"}, {"a.jpeg"}},
        {2, {"song.flac", "voice.opus", "a.ogg", "b.m4a", "old.mp3", "old.mid"}, {"film.mkv"}},
        {3, {"film.mkv", "clip.webm", "old.mp4"}, {"old.wav", "song.flac"}},
        {4, {"paper.pdf", "book.epub", "letter.odt", "old.docx"}, {"a.zip"}},
        {5, {"src.tar.xz", "b.zst", "disc.iso", "old.7z"}, {"paper.pdf"}},
        {6, {"inbox.mbox", "old.pst"}, {"a.zip"}},
    };
    for (const TCase& c : cases) {
        for (const char* name : c.Caught)
            EXPECT_TRUE(ListMatches(c.Id, name)) << "list " << c.Id << ": " << name;
        for (const char* name : c.NotCaught)
            EXPECT_FALSE(ListMatches(c.Id, name)) << "list " << c.Id << ": " << name;
    }
    // No pattern is empty or doubled: a stray ';' would match every file.
    for (const char* list : FileTypePatterns) {
        std::vector<std::string> masks;
        SplitToList(list, masks, ';');
        // A set drops duplicates, so a size difference shows a mask listed twice.
        std::set<std::string> unique(masks.begin(), masks.end());
        EXPECT_EQ(unique.size(), masks.size()) << list;
        // Each mask must be "*." plus at least one more character, so neither an empty mask nor a
        // bare "*." passes.
        for (const std::string& mask : masks)
            EXPECT_TRUE(mask.size() > 2 && mask.starts_with("*.")) << list;
    }
}

// With no backPath stored, or with the old default (the config folder, with or without its slash),
// backups go to Tarnwick/Backups under DataHomeFolder; any other stored path is kept unchanged and
// nothing is created for it.
TEST_F(AppConfigTest, BackupsGoToThePrivateDataFolderUnlessTheUserChoseOne) {
    namespace fs = std::filesystem;
    Setup.DataHomeFolder = Folder / "data/home";
    const std::string backups = Setup.DataHomeFolder + "/Tarnwick/Backups/";
    const std::string configFolder = Folder.Path() + "/Tarnwick/";
    struct TCase {
        std::optional<std::string> Stored; ///< none: no backPath line
        std::string Expected;
    };
    const TCase cases[] = {
        {std::nullopt, backups},
        // What earlier versions wrote for their default moves, with or without the slash.
        {configFolder, backups},
        {Folder.Path() + "/Tarnwick", backups},
        {"/media/usb/backups/", "/media/usb/backups/"},
        {configFolder + "log/", configFolder + "log/"},
    };
    for (const TCase& c : cases) {
        // Clearing the data folder before each case lets the stat below tell whether this load
        // made the backup folder.
        fs::remove_all(Folder / "data");
        const std::string stored = c.Stored.value_or("(none)");
        // An empty file stands for the case with no backPath line at all.
        WriteConfig(c.Stored ? "[General]\nbackPath=" + *c.Stored + "\n" : "");
        const TAppConfig config = Load();
        EXPECT_EQ(config.backPath, c.Expected) << stored;
        // The folder is made only when it is the default, and then private.
        struct stat st {};
        const bool made = ::stat(backups.c_str(), &st) == 0;
        // The folder must exist exactly when the default was chosen; a path the user chose is
        // never created.
        EXPECT_EQ(made, c.Expected == backups) << stored;
        if (made) {
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            // Masking with 07777 keeps the permission, setuid, setgid and sticky bits, so 0700
            // demands owner-only access and nothing else.
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            // The parent Tarnwick folder must be private as well, not only Backups.
            ASSERT_EQ(::stat((Setup.DataHomeFolder + "/Tarnwick").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
    }
}

// data/Tarnwick is a symlink to another folder; the loader must still report the default path,
// must not create Backups through the link, and MakeDefaultBackupFolder must report failure.
TEST_F(AppConfigTest, TheBackupFolderIsNeverMadeThroughALink) {
    namespace fs = std::filesystem;
    Setup.DataHomeFolder = Folder / "data";
    fs::create_directories(Folder / "data");
    fs::create_directories(Folder / "elsewhere");
    fs::create_symlink(Folder / "elsewhere", Folder / "data/Tarnwick");
    const TAppConfig config = Load();
    EXPECT_EQ(config.backPath, Setup.DataHomeFolder + "/Tarnwick/Backups/");
    EXPECT_FALSE(fs::exists(Folder / "elsewhere/Backups"));
    EXPECT_FALSE(MakeDefaultBackupFolder(Setup.DataHomeFolder));
}

// Round trip: every field set to a non-default value must come back, content the program does not
// know must survive, and a second save must give identical bytes.
TEST_F(AppConfigTest, SaveAndLoadKeepEveryValue) {
    // A leading comment, an unknown key in a known section and an unknown section, all of which
    // SaveConfig must leave in place.
    WriteConfig("; mine\n[General]\nFuture=keep me\n[Plugins]\nx=1\n");
    TAppConfig config = Load();
    config.Lang = "German";
    config.bCheckNews = false;
    config.AutoUpdate = 2;
    config.MsgIds = ",5,7";
    config.SetupVer = "1.0.0.1";
    config.RecycleDelete = false;
    config.AutoBackup = false;
    config.VerifyBeforeDelete = false;
    // Blanks at both ends must survive, although the INI reader drops blanks around plain values,
    // so the writer has to protect them.
    config.backPath = "/backups/ with blank ";
    config.LastUpdate = 45123.456789012345;
    config.GroupColor1 = 0x00FF0000;
    config.CompareMode = 3;
    config.FolderOtherNames = true;
    config.FolderEmpty = true;
    config.MinSize = 0;
    config.Min_str = "0KB";
    // 4294967296 is 2^32 and does not fit in 32 bits; the check at 249 looks for the exact decimal
    // text, so the value must be written whole.
    config.MaxSize = 4294967296;
    config.Max_str = "4GB";
    // Two paths that differ only in case, one with '=' and one with a leading blank; all must come
    // back distinct and unchanged, although INI keys compare without case.
    config.includePath = {"/home/u/Photos", "/home/u/photos", "/data/a=b", " lead"};
    config.includePathCustom = {"/mnt/x"};
    config.CheckedIncludes = ",7,";
    // Items with ';', with two '=' signs and with brackets must read back unchanged.
    config.includeKeywordsCustom = {"*.jpg;*.png=7", "x=y=8", "[odd]=9"};
    config.excludePathCustom = {"/tmp/=10"};
    // A leading ';' would mark a comment line if it were written raw.
    config.excludeKeywordsCustom = {";semi=11"};
    config.CheckedExcludes = ",10,";
    config.ProtectedFolders = {"/home/u/Keep", "/data/a=b"};
    config.HashCache = false;
    config.ShowPreview = true;
    config.ShowDeleteNotice = false;
    config.CompactRows = true;
    ASSERT_TRUE(SaveConfig(config, Setup));
    EXPECT_NE(ConfigBytes().find("MaxSize=4294967296\n"), std::string::npos);

    const TAppConfig loaded = Load();
    EXPECT_EQ(loaded.Lang, "German");
    EXPECT_FALSE(loaded.bCheckNews);
    EXPECT_EQ(loaded.AutoUpdate, 2);
    EXPECT_EQ(loaded.MsgIds, ",5,7");
    EXPECT_EQ(loaded.SetupVer, "1.0.0.1");
    EXPECT_FALSE(loaded.RecycleDelete);
    EXPECT_FALSE(loaded.AutoBackup);
    EXPECT_FALSE(loaded.VerifyBeforeDelete);
    EXPECT_EQ(loaded.backPath, config.backPath);
    // Compared with a tolerance because the value goes through text.
    EXPECT_NEAR(loaded.LastUpdate, config.LastUpdate, 1e-9);
    EXPECT_EQ(loaded.GroupColor1, 0x00FF0000u);
    EXPECT_EQ(loaded.CompareMode, 3);
    EXPECT_TRUE(loaded.FolderOtherNames && loaded.FolderEmpty);
    EXPECT_EQ(loaded.MinSize, 0);
    EXPECT_EQ(loaded.MaxSize, 4294967296);
    EXPECT_EQ(loaded.Max_str, "4GB");
    EXPECT_EQ(loaded.includePath, config.includePath);
    EXPECT_EQ(loaded.includePathCustom, config.includePathCustom);
    EXPECT_EQ(loaded.includeKeywordsCustom, config.includeKeywordsCustom);
    // Only the item with the ticked ID 7 reaches includeKeywords, split at ';'.
    EXPECT_EQ(loaded.includeKeywords, (std::vector<std::string>{"*.jpg", "*.png"}));
    EXPECT_EQ(loaded.excludePathCustom, config.excludePathCustom);
    EXPECT_EQ(loaded.excludePath, std::vector<std::string>{"/tmp/"});
    EXPECT_EQ(loaded.excludeKeywordsCustom, config.excludeKeywordsCustom);
    EXPECT_EQ(loaded.ProtectedFolders, config.ProtectedFolders);
    EXPECT_FALSE(loaded.HashCache);
    EXPECT_TRUE(loaded.ShowPreview);
    EXPECT_FALSE(loaded.ShowDeleteNotice);
    EXPECT_TRUE(loaded.CompactRows);

    const std::string bytes = ConfigBytes();
    // rfind with position 0 checks that the file still starts with its original head, byte for
    // byte.
    EXPECT_EQ(bytes.rfind("; mine\n[General]\nFuture=keep me\n", 0), 0u);
    EXPECT_NE(bytes.find("[Plugins]\nx=1\n"), std::string::npos);
    ASSERT_TRUE(SaveConfig(loaded, Setup));
    EXPECT_EQ(ConfigBytes(), bytes); // twice without changes: same bytes
}

// Every service address starts empty and SaveConfig adds no [Services] section; addresses already
// in the file must still come through a load and a save.
TEST_F(AppConfigTest, ServiceAddressesAreEmptyUnlessSetAndNeverWritten) {
    const TAppConfig fresh = Load();
    for (const std::string* url :
         {&fresh.Services.Help, &fresh.Services.Forum, &fresh.Services.Home,
          &fresh.Services.Contact, &fresh.Services.Update, &fresh.Services.Privacy,
          &fresh.Services.Uninstall, &fresh.Services.License, &fresh.Services.News,
          &fresh.Services.Support, &fresh.Services.Feedback, &fresh.Services.InstallReport})
        EXPECT_TRUE(url->empty()) << *url;
    ASSERT_TRUE(SaveConfig(fresh, Setup));
    EXPECT_EQ(ConfigBytes().find("[Services]"), std::string::npos);

    // Values holding ':', '?' and '=' must read back whole.
    WriteConfig("[Services]\nUpdateUrl=https://updates.example/check\nNewsUrl=http://n.example/\n"
                "InstallReportUrl=https://r.example/x?a=1\n");
    const TAppConfig set = Load();
    EXPECT_EQ(set.Services.Update, "https://updates.example/check");
    EXPECT_EQ(set.Services.News, "http://n.example/");
    EXPECT_EQ(set.Services.InstallReport, "https://r.example/x?a=1");
    EXPECT_TRUE(set.Services.Help.empty());
    ASSERT_TRUE(SaveConfig(set, Setup)); // an address the user set survives a save
    // The save leaves the existing [Services] lines in place, so the address reads back unchanged.
    EXPECT_EQ(Load().Services.Update, "https://updates.example/check");
}

// A file that starts with the UTF-16LE byte-order mark must be saved as UTF-16LE again, keeping
// its header bytes and writing new lines with CR LF.
TEST_F(AppConfigTest, AUtf16ConfigStaysUtf16) {
    WriteConfig(std::string("\xFF\xFE[\0G\0]\0\r\0\n\0", 12)); // "[G]\r\n"
    const TAppConfig config = Load();
    ASSERT_TRUE(SaveConfig(config, Setup));
    const std::string bytes = ConfigBytes();
    EXPECT_EQ(bytes.substr(0, 12), std::string("\xFF\xFE[\0G\0]\0\r\0\n\0", 12));
    // These 30 bytes are "CompareMode=0\r\n" as UTF-16LE, 15 characters of two bytes each; "\0000"
    // is a NUL followed by the digit 0, since an octal escape takes at most three digits.
    EXPECT_NE(bytes.find(std::string("C\0o\0m\0p\0a\0r\0e\0M\0o\0d\0e\0=\0000\0\r\0\n\0", 30)),
              std::string::npos);
}

// LastUpdate is written and read with the separator in Setup: saved with a comma, the file holds
// "45000,5", which loads with a comma but cannot be parsed with a dot.
TEST_F(AppConfigTest, LastUpdateNeedsTheCurrentDecimalSeparator) {
    TAppConfig config = Load();
    config.LastUpdate = 45000.5;
    Setup.DecimalSeparator = ",";
    ASSERT_TRUE(SaveConfig(config, Setup));
    EXPECT_NE(ConfigBytes().find("LastUpdate=45000,5\n"), std::string::npos);
    EXPECT_EQ(Load().LastUpdate, 45000.5);
    Setup.DecimalSeparator = ".";
    EXPECT_EQ(Load().LastUpdate, kNow); // unreadable: the current time
}

TEST_F(AppConfigTest, DamagedFilesGiveDefaultsOrWhatCanBeRead) {
    // In order: binary bytes; a byte-order mark with an odd byte count; a repeated section plus
    // the non-number "12x"; a 100000-digit colour that overflows; a section header with no line
    // end.
    const std::string cases[] = {
        std::string("\x00\xFF\x13garbage\x80\x81", 12),
        "\xFF\xFE[", // BOM with an odd byte count
        "[AdvSettings]\nCompareMode=2\n[AdvSettings]\nCompareMode=3\nMinSize=12x\n",
        "[General]\nColor1=" + std::string(100000, '9') + "\n",
        "[ExPath]", // truncated
    };
    for (const std::string& bytes : cases) {
        WriteConfig(bytes);
        const TAppConfig config = Load();
        EXPECT_EQ(config.MinSize, -1);
        EXPECT_EQ(config.GroupColor1, 15461355u);
        // The empty "[ExPath]" case also keeps all seven defaults, so an ExPath section with no
        // lines does not clear the list.
        EXPECT_EQ(config.excludePath.size(), 7u);
    }
    // Loads the last case, which has no CompareMode line.
    EXPECT_EQ(Load().CompareMode, 0);
    WriteConfig(cases[2]);
    // The first [AdvSettings] block wins, matching the first-one-counts rule in IniFileTest, so
    // the 3 from the repeated block is ignored.
    EXPECT_EQ(Load().CompareMode, 2);
}

TEST_F(AppConfigTest, ANonWritableProfileRunsOnDefaultsAndSavesNothing) {
    // A file where the folder should be: no folder can be made there, even by root.
    Folder.Write("blocked", "");
    // The data folder would have to be made under a plain file, which cannot work.
    Setup.AppDataFolder = Folder / "blocked";
    TAppConfig config = Load();
    EXPECT_EQ(config.CompareMode, 0);
    EXPECT_EQ(config.excludePath.size(), 7u);
    config.CompareMode = 2;
    EXPECT_FALSE(SaveConfig(config, Setup));
    // The file is still empty, so the failed save wrote nothing into it.
    EXPECT_EQ(Folder.Read("blocked"), "");
}

// Empty text gives no piece; a trailing ';' adds no empty piece, but ";" alone gives one empty
// piece and ";;" gives two.
TEST(ListTextTest, SplitAndJoin) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},    {"a", {"a"}},    {"a;;b", {"a", "", "b"}}, {"a;b;", {"a", "b"}},
        {";", {""}}, {";;", {"", ""}}};
    for (const auto& [text, pieces] : cases) {
        // SplitToList appends to the list instead of replacing it; the "kept" entry proves this
        // and is erased before comparing.
        std::vector<std::string> list{"kept"};
        SplitToList(text, list, ';');
        list.erase(list.begin());
        EXPECT_EQ(list, pieces) << text;
    }
    // JoinList ends every item with ';', so splitting the result gives the items back and an empty
    // list joins to "".
    EXPECT_EQ(JoinList({"/", "/data/Photos"}), "/;/data/Photos;");
    EXPECT_EQ(JoinList({}), "");
}

// SplitListItem cuts at the last '=', so text may itself hold '='; with no '=', the ID is empty.
TEST(ListTextTest, ItemsSplitAtTheLastEqualsSign) {
    std::string text, id;
    SplitListItem("a=b=12", text, id);
    EXPECT_EQ(text, "a=b");
    EXPECT_EQ(id, "12");
    SplitListItem("plain", text, id);
    EXPECT_EQ(text, "plain");
    EXPECT_EQ(id, "");
    // IsTicked looks for the ID between commas, so "1" is not found in ",11," and the list ","
    // ticks nothing.
    EXPECT_TRUE(IsTicked(",1,11,", "11"));
    EXPECT_FALSE(IsTicked(",11,", "1"));
    EXPECT_FALSE(IsTicked(",", "0"));
}

} // namespace

// AppVersionText joins the four numbers with dots; ShownVersionText gives SetupVer once it is set,
// otherwise the program's own version.
TEST(VersionTextTest, TheRecordedVersionWinsOverTheProgramsOwn) {
    TAppConfig config;
    config.AppInfo = {2, 10, 0, 305};
    EXPECT_EQ(AppVersionText(config.AppInfo), "2.10.0.305");
    EXPECT_EQ(ShownVersionText(config), "2.10.0.305"); // before the first installation check
    config.SetupVer = "2.9.1.300";
    EXPECT_EQ(ShownVersionText(config), "2.9.1.300");
}
