// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Trash.h"

#include "../common/PrivateDataTree.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

namespace {

// Looks for "\nkey=", so the key must begin a line after the first; the value starts key.size()+2
// bytes past that newline. For "[Trash Info]\nPath=/x\n" and "Path", start is 12, the value begins
// at 18, and "/x" is returned. A missing key gives an empty string, and a value with no trailing
// newline runs to the end.
std::string InfoValue(const std::string& info, const std::string& key) {
    const std::size_t start = info.find("\n" + key + "=");
    if (start == std::string::npos)
        return {};
    const std::size_t value = start + key.size() + 2;
    return info.substr(value, info.find('\n', value) - value);
}

// Seconds between a DeletionDate (local time) and now.
double SecondsSince(const std::string& date) {
    std::tm tm{};
    // An unparsable date gives 1e9 seconds, so the test's 120-second bound then fails instead of
    // passing by accident.
    if (!::strptime(date.c_str(), "%Y-%m-%dT%H:%M:%S", &tm))
        return 1e9;
    // Lets mktime decide daylight saving; the zeroed tm would otherwise claim standard time and
    // put summer dates an hour off.
    tm.tm_isdst = -1;
    return std::difftime(std::time(nullptr), std::mktime(&tm));
}

TEST(TrashTest, HomeTrashGetsTheFileAndAnInfoFileManagersRead) {
    TPrivateDataTree tree;
    // The name mixes a space, a percent sign and the two UTF-8 bytes of an accented letter, so the
    // Path line must show each kind of escaping.
    const std::string path = tree.Write("dir/my file 100%\xC3\xA9.txt", "content");
    ASSERT_FALSE(Exists(tree / "xdg/data")); // the data folder is created on first use

    const platform::TTrashResult result = platform::MoveToTrash(path);
    ASSERT_TRUE(result.Ok) << std::strerror(result.Error);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(result.TrashedFile, tree.TrashFolder() + "/files/my file 100%\xC3\xA9.txt");
    EXPECT_EQ(ReadFile(result.TrashedFile), "content");

    const std::string info =
        ReadFile(tree.TrashFolder() + "/info/my file 100%\xC3\xA9.txt.trashinfo");
    EXPECT_TRUE(info.starts_with("[Trash Info]\n"));
    char real[PATH_MAX];
    // The tree's folder may sit behind links, and the recorded Path is expected to use the
    // resolved folder.
    ASSERT_TRUE(::realpath(tree.Path().c_str(), real));
    // The space becomes %20, the percent sign becomes %25, and each byte of the accented letter is
    // escaped on its own as %C3%A9.
    EXPECT_EQ(InfoValue(info, "Path"), std::string(real) + "/dir/my%20file%20100%25%C3%A9.txt");
    const std::string date = InfoValue(info, "DeletionDate");
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"))) << date;
    // The absolute value allows the recorded time to be up to two minutes either side of now.
    EXPECT_LT(std::abs(SecondsSince(date)), 120);
}

TEST(TrashTest, SameNamesGetTheirOwnEntries) {
    TPrivateDataTree tree;
    const std::string first = tree.Write("a/same.txt", "one");
    const std::string second = tree.Write("b/same.txt", "two");
    const platform::TTrashResult one = platform::MoveToTrash(first);
    const platform::TTrashResult two = platform::MoveToTrash(second);
    ASSERT_TRUE(one.Ok && two.Ok);
    EXPECT_NE(one.TrashedFile, two.TrashedFile);
    EXPECT_EQ(ReadFile(one.TrashedFile), "one");
    EXPECT_EQ(ReadFile(two.TrashedFile), "two");
    EXPECT_TRUE(Exists(one.InfoFile) && Exists(two.InfoFile));
    // The info file takes the trashed file's final name plus ".trashinfo", in the info folder
    // beside the files folder that holds it.
    EXPECT_EQ(two.InfoFile, two.TrashedFile.substr(0, two.TrashedFile.rfind("/files/")) + "/info/" +
                                two.TrashedFile.substr(two.TrashedFile.rfind('/') + 1) +
                                ".trashinfo");
}

TEST(TrashTest, AMissingFileFailsAndLeavesNoInfo) {
    TPrivateDataTree tree;
    const platform::TTrashResult result = platform::MoveToTrash(tree / "missing.txt");
    EXPECT_FALSE(result.Ok);
    // The failure reports the system error of the missing source, and the check below expects no
    // info file left behind.
    EXPECT_EQ(result.Error, ENOENT);
    EXPECT_FALSE(Exists(tree.TrashFolder() + "/info/missing.txt.trashinfo"));
}

// A file on another file system goes to that file system's own trash, with a path relative
// to its top folder; /dev/shm is a separate tmpfs on most machines.
TEST(TrashTest, AnotherMountUsesItsTopFolderTrash) {
    TPrivateDataTree tree;
    struct stat shm {
    }, tmp{};
    // Skips unless both stats work, /dev/shm is on a different device from the tree, and it is
    // writable.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(tree.Path().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable second file system at /dev/shm";
    const std::string ownTrash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    // The per-user trash folder is removed at the end only if this test was the one that created
    // it.
    const bool hadTrash = Exists(ownTrash);
    const TTempFolder shmFolder("/dev/shm");
    const std::string folder = shmFolder.Path();
    const std::string path = folder + "/other mount.bin";
    std::ofstream(path) << "x";

    const platform::TTrashResult result = platform::MoveToTrash(path);
    EXPECT_TRUE(result.Ok) << std::strerror(result.Error);
    EXPECT_TRUE(result.TrashedFile.starts_with("/dev/shm/.Trash")) << result.TrashedFile;
    // Strips the "/dev/shm/" prefix, so the Path line is expected relative to that mount's top
    // folder.
    const std::string relative = folder.substr(std::string("/dev/shm/").size());
    EXPECT_EQ(InfoValue(ReadFile(result.InfoFile), "Path"), relative + "/other%20mount.bin");
    EXPECT_FALSE(Exists(tree.TrashFolder() + "/files/other mount.bin"));

    // The error_code overloads keep cleanup failures from throwing after the checks have run.
    std::error_code ec;
    std::filesystem::remove(result.TrashedFile, ec);
    std::filesystem::remove(result.InfoFile, ec);
    if (!hadTrash)
        std::filesystem::remove_all(ownTrash, ec);
}

// By path, a link goes to the trash as a link, and folders above the file may be links: the
// file is trashed in the folder they lead to, recorded under its real path.
TEST(TrashTest, ByPathALinkIsTrashedItselfAndLinkedFoldersAreFollowed) {
    TPrivateDataTree tree;
    const std::string target = tree.Write("real/target.txt", "target");
    const std::string link = tree / "real/link.txt";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    const platform::TTrashResult linkResult = platform::MoveToTrash(link);
    ASSERT_TRUE(linkResult.Ok) << std::strerror(linkResult.Error);
    EXPECT_FALSE(Exists(link));
    EXPECT_EQ(ReadFile(target), "target");
    char pointsAt[PATH_MAX] = {};
    // readlink adds no terminator; the zeroed buffer and the size minus one leave the last byte as
    // zero.
    EXPECT_GT(::readlink(linkResult.TrashedFile.c_str(), pointsAt, sizeof pointsAt - 1), 0);
    EXPECT_EQ(std::string(pointsAt), target);

    // "via" leads to "real", so the next path reaches the target through a linked folder.
    ASSERT_EQ(::symlink((tree / "real").c_str(), (tree / "via").c_str()), 0);
    const platform::TTrashResult viaResult = platform::MoveToTrash(tree / "via/target.txt");
    ASSERT_TRUE(viaResult.Ok) << std::strerror(viaResult.Error);
    EXPECT_FALSE(Exists(target));
    char real[PATH_MAX];
    ASSERT_TRUE(::realpath(tree.Path().c_str(), real));
    EXPECT_EQ(InfoValue(ReadFile(viaResult.InfoFile), "Path"),
              std::string(real) + "/real/target.txt");
}

TEST(TrashTest, PathEncodingKeepsOnlyUnreservedBytes) {
    // Letters, digits, "-", "_", ".", "~" and "/" pass through; every other byte becomes "%" and
    // two uppercase hex digits.
    EXPECT_EQ(platform::TrashPathEncode("/a-b_c.d~e/f g#?&=+"), "/a-b_c.d~e/f%20g%23%3F%26%3D%2B");
    // High and control bytes are escaped byte by byte as well.
    EXPECT_EQ(platform::TrashPathEncode("/\xFF\x01"), "/%FF%01");
}

// A trashed file whose removal turns out unsafe comes back to its name with its info gone;
// when another file took the name meanwhile it stays in the trash, restorable.
TEST(TrashTest, ATrashedFileIsTakenBackOnlyToAFreeName) {
    TPrivateDataTree tree;
    // The first pass finds the name free on the way back; the second puts a newcomer at that name
    // first.
    for (const bool taken : {false, true}) {
        const std::string path = tree.Write("dir/file.txt", "content");
        char real[PATH_MAX];
        ASSERT_TRUE(::realpath(path.c_str(), real));
        // The file is pinned by its resolved path, and that same path is passed to MoveToTrash
        // with the pin.
        const platform::TPinnedFile pinned = platform::PinFile(real);
        ASSERT_TRUE(pinned.Ok());
        const platform::TTrashResult result = platform::MoveToTrash(pinned, real);
        ASSERT_TRUE(result.Ok) << std::strerror(result.Error);
        ASSERT_TRUE(result.Trashed.Ok());
        // Equal identities show that the entry in the trash is the pinned file itself.
        EXPECT_EQ(platform::IdentityOf(result.Trashed.Stat), platform::IdentityOf(pinned.Stat));
        if (taken)
            tree.Write("dir/file.txt", "newcomer");
        // A free name gives 0 and the file returns with its info removed; a taken name gives
        // EEXIST and both trash entries stay.
        EXPECT_EQ(platform::TakeBackFromTrash(result, pinned), taken ? EEXIST : 0);
        EXPECT_EQ(ReadFile(path), taken ? "newcomer" : "content");
        EXPECT_EQ(Exists(result.TrashedFile), taken);
        EXPECT_EQ(Exists(result.InfoFile), taken);
        // Clears the name so the next pass writes a fresh file there.
        std::filesystem::remove(path);
    }
}

} // namespace
