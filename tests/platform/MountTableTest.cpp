// SPDX-License-Identifier: GPL-3.0-or-later
#include "../common/TempFolder.h"
#include "PrivateMounts.h"
#include "platform/FileSystems.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Each line follows the mountinfo layout: id, parent id, major:minor, root, mount point, options,
// optional fields closed by "-", then type and source; spaces, backslashes and tabs in paths are
// written as octal escapes.
TEST(MountTableTest, MountInfoLinesParseWithEscapesAndOptionalFields) {
    const std::string text =
        "36 35 98:0 /mnt1 /mnt/two\\040words rw,noatime master:1 shared:7 - ext3 /dev/root rw\n"
        "37 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "38 1 0:40 /a\\134b /tab\\011here rw - tmpfs none rw\n"
        "39 1 8:2 / /nodash rw ext4 /dev/sda2 rw\n"
        "x 1 8:2 / /badid rw - ext4 /dev/sda2 rw\n"
        "short line\n"
        "\n";
    const std::vector<platform::TMountEntry> entries = platform::ParseMountInfo(text);
    // Seven lines go in and three come out: the line without the "-" separator, the one whose id
    // is not a number, the short line and the blank line are all dropped rather than failing the
    // parse.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Id, 36u);
    EXPECT_EQ(entries[0].Root, "/mnt1");
    // The two optional fields before "-" are skipped, and \040 in the point decodes to a space.
    EXPECT_EQ(entries[0].Point, "/mnt/two words");
    EXPECT_EQ(entries[0].Type, "ext3");
    EXPECT_EQ(entries[0].Source, "/dev/root");
    EXPECT_EQ(entries[1].Point, "/");
    EXPECT_EQ(entries[2].Root, "/a\\b");
    EXPECT_EQ(entries[2].Point, "/tab\there");
}

// Which mounts the drive list offers: only whole local disks that the search enters.
TEST(MountTableTest, DriveListOffersOnlyWholeDisksTheSearchEnters) {
    // Each case is one mountinfo line; an offered path ends in a slash, except for the root, which
    // is "/" alone.
    struct Case {
        const char* Line;
        const char* Offered; ///< the entry expected, null when left out
    } cases[] = {
        {"22 1 8:1 / / rw - ext4 /dev/sda1 rw", "/"},
        {"23 22 8:2 / /home rw - xfs /dev/sda2 rw", "/home/"},
        {"24 22 8:3 / /boot rw - ext4 /dev/sda3 rw", nullptr},
        {"25 24 8:4 / /boot/efi rw - vfat /dev/sda4 rw", nullptr},
        {"26 22 8:5 / /bootstrap rw - ext4 /dev/sda5 rw", "/bootstrap/"},
        {"27 22 8:2 /u/data /srv/data rw - xfs /dev/sda2 rw", nullptr},       // bind of a sub-tree
        {"28 22 8:2 /u/notes.txt /srv/notes rw - xfs /dev/sda2 rw", nullptr}, // bind of a file
        {"29 22 8:6 / /run/media/disk rw - ext4 /dev/sda6 rw", nullptr},
        {"30 22 8:7 / /opt rw - ext4 /dev/sda7 rw", nullptr},
        {"31 22 8:8 / /opt/games rw - ext4 /dev/sda8 rw", "/opt/games/"},
        {"32 22 8:9 / /var/lib rw - ext4 /dev/sda9 rw", nullptr},
        {"33 22 8:10 / /usr rw - ext4 /dev/sda10 rw", nullptr},
        {"34 22 8:11 / /mnt/my\\040data rw - ext4 /dev/sda11 rw", "/mnt/my data/"},
        {"35 22 8:17 / /mnt/usb rw - vfat /dev/sdb1 rw", nullptr}, // removable
        {"36 22 0:40 / /tmp rw - tmpfs tmpfs rw", nullptr},
        {"37 22 0:5 / /proc rw - proc proc rw", nullptr},
        {"38 22 0:41 / /srv/share rw - nfs server:/share rw", nullptr},
    };
    // All lines are joined into one table, so children such as /boot/efi are parsed together with
    // their parent mount.
    std::string text;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        text += std::string(c.Line) + "\n";
        if (c.Offered)
            expected.push_back(c.Offered);
    }
    // Expected paths are sorted because the returned list is compared in order, so
    // ParseLocalDiskMounts must hand its entries back sorted.
    std::sort(expected.begin(), expected.end());
    // The callback reports /dev/sdb1 as removable, which leaves out /mnt/usb; /bootstrap is
    // offered while /boot is not, so the exclusions match whole path components rather than string
    // prefixes.
    const auto mounts = platform::ParseLocalDiskMounts(
        text, [](const std::string& device) { return device == "/dev/sdb1"; });
    std::vector<std::string> offered;
    for (const platform::TMountPoint& mount : mounts)
        offered.push_back(mount.Path);
    EXPECT_EQ(offered, expected);
}

// On the live table: a bind mount of a sub-tree or of a file is never offered, the whole
// disk it comes from is.
TEST(MountTableTest, LiveDriveListLeavesOutBindMounts) {
    // The lambda reads the live table anew on every call, so calls made after the binds below see
    // them.
    const auto offered = [] {
        std::vector<std::string> paths;
        for (const platform::TMountPoint& mount : platform::LocalDiskMountPoints())
            paths.push_back(mount.Path);
        return paths;
    };
    const std::vector<std::string> before = offered();
    // The last check made inside the run needs "/" as the first offered entry, so without it the
    // test cannot tell anything.
    if (before.empty() || before.front() != "/")
        GTEST_SKIP() << "the root folder is on no local disk here";
    TTempFolder tree;
    fs::create_directories(tree / "source/sub");
    fs::create_directories(tree / "tree");
    tree.Write("source/file", "x");
    tree.Write("filepoint", "");
    // The lambda's return value ends up in run.Message, which must be empty: every check that
    // fails adds its text.
    const TPrivateMountsRun run = InPrivateMounts([&] {
        TChildChecks checks;
        checks.Check(BindMount(tree / "source/sub", tree / "tree"), "bind of a folder failed");
        checks.Check(BindMount(tree / "source/file", tree / "filepoint"), "bind of a file failed");
        // No offered path may lie inside the temporary tree, whether the bind there is of a folder
        // or of a single file.
        for (const std::string& path : offered())
            checks.Check(path.find(tree.Path()) == std::string::npos, "offered " + path);
        checks.Check(!offered().empty() && offered().front() == "/", "\"/\" not offered");
        return checks.Text();
    });
    // A skipped run passes its message on as the reason for the skip.
    if (run.Skipped)
        GTEST_SKIP() << run.Message;
    EXPECT_EQ(run.Message, "");
}

} // namespace
