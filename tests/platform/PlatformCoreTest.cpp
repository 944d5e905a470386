// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSystems.h"
#include "platform/KnownFolders.h"
#include "platform/LocalTime.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

// IsTrashFolder also accepts paths inside a trash folder, as the "/files" and trailing-slash cases
// show. "$RECYCLE.BIN" counts only in capitals. ".Trash" and ".Trash-1000" count, but ".Trash-",
// ".Trash-x", ".trash" and "x.Trash" do not.
TEST(FileSystems, TrashFoldersAreRecognisedByNameCaseSensitively) {
    struct Case {
        const char* path;
        bool trash;
    } cases[] = {
        {"/mnt/d/$RECYCLE.BIN", true},
        {"/mnt/d/$Recycle.Bin", false},
        {"/mnt/d/.Trash-1000", true},
        {"/mnt/d/.Trash-1000/files", true},
        {"/mnt/d/.Trash-1000/", true},
        {"/mnt/d/.Trash", true},
        {"/mnt/d/.Trash-", false},
        {"/mnt/d/.Trash-x", false},
        {"/mnt/d/.trash", false},
        {"/mnt/d/x.Trash", false},
        {"/data/Trashcan", false},
        {"/", false},
        // the home trash goes by its path (NeverSearchedFolders), not by its name
        {"/home/u/.local/share/Trash", false},
    };
    // The path is streamed into the failure message, so a failing case names itself among the
    // thirteen.
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsTrashFolder(c.path), c.trash) << c.path;
}

TEST(FileSystems, NeverSearchedFoldersAreTheFixedOnesAndTheHomeTrash) {
    // XDG_DATA_HOME is saved, set for the one call and put back right after it, unset again if it
    // was absent. The home trash is expected to follow it as "/srv/u/data/Trash".
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string before = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/srv/u/data", 1);
    const std::vector<std::string> folders = platform::NeverSearchedFolders();
    if (saved)
        setenv("XDG_DATA_HOME", before.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    // The set compares membership without regard to order. The size check below then catches
    // duplicates, which the set would have folded into one.
    const std::set<std::string> unique(folders.begin(), folders.end());
    EXPECT_EQ(unique, (std::set<std::string>{"/usr", "/opt", "/var/lib", "/proc", "/sys", "/dev",
                                             "/run", "/boot", "/etc", "/srv/u/data/Trash"}));
    // One entry per folder, each written the one way the walk compares.
    EXPECT_EQ(unique.size(), folders.size());
}

TEST(FileSystems, MountTableKeepsLocalDisksRootFirst) {
    // Only "/", "/home" and "/mnt/my data" survive. /proc and /tmp are not disk file systems,
    // /mnt/usb is on the device the predicate accepts, 35 mounts "/sub" rather than a device root,
    // and the garbage line is skipped. The "\040" escape becomes a space, and every path but the
    // root gains a trailing slash.
    const std::string mountinfo = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                  "30 22 0:5 / /proc rw - proc proc rw\n"
                                  "31 22 8:17 / /mnt/usb rw - vfat /dev/sdb1 rw\n"
                                  "32 22 8:2 / /home rw - xfs /dev/sda2 rw\n"
                                  "33 22 0:40 / /tmp rw - tmpfs tmpfs rw\n"
                                  "34 22 8:3 / /mnt/my\\040data rw - ext4 /dev/sda3 rw\n"
                                  "35 22 8:2 /sub /srv/bind rw - xfs /dev/sda2 rw\n"
                                  "garbage line\n";
    // The predicate returns true only for /dev/sdb1, and the /mnt/usb mount on that device is the
    // one left out.
    const auto mounts = platform::ParseLocalDiskMounts(
        mountinfo, [](const std::string& dev) { return dev == "/dev/sdb1"; });
    std::vector<std::string> paths;
    for (const auto& m : mounts)
        paths.push_back(m.Path);
    // 35 is a bind mount of a sub-tree of /home: its files are listed under /home already.
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "/home/", "/mnt/my data/"}));
}

TEST(SpecialFolders, UserDirsComeFromTheXdgFileWithFallbacks) {
    namespace fs = std::filesystem;
    // A private config folder holds a user-dirs.dirs with one line in the $HOME form and one
    // absolute path with a trailing slash.
    const fs::path config = fs::temp_directory_path() / "tarnwick-xdg-test";
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs")
        << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
           "XDG_MUSIC_DIR=\"/srv/music/\"\n";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("HOME", "/home/u", 1);
    // $HOME in the file is expanded from the HOME set just above.
    EXPECT_EQ(platform::SpecialFolderPath(0), "/home/u/Schreibtisch");
    // The trailing slash of "/srv/music/" is dropped.
    EXPECT_EQ(platform::SpecialFolderPath(13), "/srv/music");
    // Id 12 has no line in the file, so the fallback under HOME is used.
    EXPECT_EQ(platform::SpecialFolderPath(12), "/home/u/Documents");
    // Id 26 yields XDG_CONFIG_HOME itself.
    EXPECT_EQ(platform::SpecialFolderPath(26), config.string());
    EXPECT_EQ(platform::SpecialFolderPath(3), ""); // no path for virtual folders
    fs::remove_all(config);
}

TEST(LocalTime, ConvertsToDaysSince1899InLocalTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    // Unix time 0 maps to day 25569. Adding 86400 + 43200 seconds, that is 1.5 days, gives
    // 25570.5, so the fraction carries the time of day.
    EXPECT_DOUBLE_EQ(platform::UnixToLocalDateTime(0, 0), 25569.0);
    EXPECT_DOUBLE_EQ(platform::UnixToLocalDateTime(86400 + 43200, 0), 25570.5);
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // 2024-07-01 12:00 UTC is 14:00 in summer time; the cache must not mix offsets.
    const std::int64_t summer = 1719835200, winter = 1704110400;
    // EXPECT_NEAR is used because 14/24 and 13/24 have no exact binary form.
    EXPECT_NEAR(platform::UnixToLocalDateTime(summer, 0), 45474.0 + 14.0 / 24, 1e-9);
    EXPECT_NEAR(platform::UnixToLocalDateTime(winter, 0), 45292.0 + 13.0 / 24, 1e-9);
    // Unsetting TZ and calling tzset again returns later tests to the system zone.
    unsetenv("TZ");
    tzset();
}
