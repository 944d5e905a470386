// SPDX-License-Identifier: GPL-3.0-or-later
#include "../common/TempFolder.h"
#include "PrivateMounts.h"
#include "platform/Trash.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

/// Points the home trash into the test's own tree for the test's life.
class TDataHome {
public:
    // The constructor records whether XDG_DATA_HOME was set and what it held, then points it at
    // Folder. The destructor restores exactly that.
    explicit TDataHome(const std::string& Folder) {
        const char* old = std::getenv("XDG_DATA_HOME");
        FHad = old != nullptr;
        FOld = old ? old : "";
        ::setenv("XDG_DATA_HOME", Folder.c_str(), 1);
    }
    ~TDataHome() {
        if (FHad)
            ::setenv("XDG_DATA_HOME", FOld.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    // Copying is refused so that the variable is restored once, when the single owner leaves
    // scope.
    TDataHome(const TDataHome&) = delete;
    TDataHome& operator=(const TDataHome&) = delete;

private:
    // FHad tells an unset variable apart from one set to empty text, which FOld alone cannot.
    bool FHad = false;
    std::string FOld;
};

// lstat does not follow links, so a symbolic link counts as existing even when its target does
// not.
bool Exists(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0;
}

std::string ReadAll(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& Path, const std::string& Bytes) {
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// The value of the Path= line is taken from the text after its newline, so it is never matched at
// the very start of the file. The 6 is the length of "\nPath=". When no newline follows, find
// returns npos and substr takes the rest of the text.
std::string InfoPath(const std::string& InfoFile) {
    const std::string info = ReadAll(InfoFile);
    const std::size_t start = info.find("\nPath=");
    if (start == std::string::npos)
        return {};
    return info.substr(start + 6, info.find('\n', start + 6) - start - 6);
}

// The error_code overloads keep an unreadable folder from throwing, and a missing folder counts as
// empty.
bool EmptyOrMissing(const std::string& Folder) {
    std::error_code ec;
    return !fs::exists(Folder, ec) || fs::is_empty(Folder, ec);
}

// The user id as decimal text, from which the ".Trash-<uid>" and ".Trash/<uid>" names below are
// built.
const std::string kUid = std::to_string(::getuid());

// Root passes every permission check; without these it is held to the mode bits like anyone.
bool DropFileCapabilities() {
    // This reads both 32-bit words of capability data (version 3 has two). It clears only the
    // effective bits of the three permission overrides and writes the sets back. cap / 32 picks
    // the word and cap % 32 the bit, so a capability numbered 33 would be word 1, bit 1.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// After the pin, another file is renamed over the same name. MoveToTrash must notice that the name
// now holds a different file and refuse with tfFileChanged and ESTALE. The newcomer stays in place
// and nothing appears in the home trash.
TEST(PinnedTrashTest, ANameHoldingAnotherFileIsNotTrashed) {
    TTempFolder tree;
    const TDataHome home(tree / "data");
    const std::string path = tree / "dir/scanned.txt";
    WriteFile(path, "scanned");
    const platform::TPinnedFile pinned = platform::PinFile(path);
    ASSERT_TRUE(pinned.Ok());
    WriteFile(tree / "dir/newcomer", "newcomer");
    // rename replaces the name in one step, so the path is unchanged while the file behind it is
    // not.
    ASSERT_EQ(::rename((tree / "dir/newcomer").c_str(), path.c_str()), 0);

    const platform::TTrashResult result = platform::MoveToTrash(pinned, path);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Failure, platform::tfFileChanged);
    EXPECT_EQ(result.Error, ESTALE);
    EXPECT_EQ(ReadAll(path), "newcomer");
    EXPECT_TRUE(EmptyOrMissing(tree / "data/Trash/files"));
    EXPECT_TRUE(EmptyOrMissing(tree / "data/Trash/info"));
}

// The folder was renamed away and a link put in its place after the scan: the file that was
// scanned goes to the trash, and nothing the link leads to is touched.
TEST(PinnedTrashTest, AFolderSwappedForALinkStillTrashesTheScannedFile) {
    TTempFolder tree;
    const TDataHome home(tree / "data");
    const std::string path = tree / "dir/a.txt";
    WriteFile(path, "scanned");
    WriteFile(tree / "elsewhere/a.txt", "bystander");
    const platform::TPinnedFile pinned = platform::PinFile(path);
    ASSERT_TRUE(pinned.Ok());
    // "dir" now leads through a link to another a.txt. The trashed content must still be "scanned"
    // and "moved/a.txt" must be gone, which shows the move followed the pinned file and not the
    // path.
    fs::rename(tree / "dir", tree / "moved");
    fs::create_directory_symlink(tree / "elsewhere", tree / "dir");

    const platform::TTrashResult result = platform::MoveToTrash(pinned, path);
    ASSERT_TRUE(result.Ok) << std::strerror(result.Error);
    EXPECT_EQ(ReadAll(result.TrashedFile), "scanned");
    EXPECT_FALSE(Exists(tree / "moved/a.txt"));
    EXPECT_EQ(ReadAll(tree / "elsewhere/a.txt"), "bystander");
}

TEST(PinnedTrashTest, AFailedPinTrashesNothing) {
    TTempFolder tree;
    const TDataHome home(tree / "data");
    WriteFile(tree / "a.txt", "a");
    // With {1, 1} as its second argument, PinFile reports peReplaced for an otherwise untouched
    // file.
    const platform::TPinnedFile pinned = platform::PinFile(tree / "a.txt", {1, 1});
    ASSERT_EQ(pinned.Failure, platform::peReplaced);
    const platform::TTrashResult result = platform::MoveToTrash(pinned, tree / "a.txt");
    // A failed pin counts as a changed file. Not even the home trash folder is created.
    EXPECT_EQ(result.Failure, platform::tfFileChanged);
    EXPECT_TRUE(Exists(tree / "a.txt"));
    EXPECT_FALSE(Exists(tree / "data/Trash"));
}

// A bind mount shares its device number with its source, so only the mount ID tells that a
// rename from it into the home trash on the source's mount would fail.
TEST(TrashMountTest, ABindMountedFolderUsesItsOwnTopFolderTrash) {
    TTempFolder tree;
    const std::string disk = tree / "disk", bind = tree / "bind";
    fs::create_directories(disk);
    fs::create_directories(bind);
    // Everything that mounts runs in the forked child, so the tmpfs on "disk" and the bind of
    // "disk/sub" at "bind" vanish when the child exits.
    const TPrivateMountsRun run = InPrivateMounts([&] {
        TChildChecks checks;
        if (!checks.Check(MountTmpfs(disk), "tmpfs mount failed"))
            return checks.Text();
        fs::create_directories(disk + "/home/data");
        fs::create_directories(disk + "/sub/inner");
        if (!checks.Check(BindMount(disk + "/sub", bind), "bind mount failed"))
            return checks.Text();
        // The home trash is placed on the same tmpfs, so a plain device-number comparison would
        // call the bound file local to it.
        const TDataHome home(disk + "/home/data");
        const std::string path = bind + "/inner/bound file.txt";
        WriteFile(path, "bound");
        struct stat file {
        }, data{};
        ::stat(path.c_str(), &file);
        ::stat((disk + "/home/data").c_str(), &data);
        // This is only a check of the setup: if st_dev differed, the test would not be exercising
        // the mount-ID case.
        checks.Check(file.st_dev == data.st_dev, "bind mount and source differ in st_dev");

        const platform::TTrashResult result = platform::MoveToTrash(platform::PinFile(path), path);
        checks.Check(result.Ok,
                     std::string("bound file not trashed: ") + std::strerror(result.Error));
        const std::string trash = bind + "/.Trash-" + kUid;
        checks.Equal(result.TrashedFile, trash + "/files/bound file.txt", "trashed file");
        checks.Equal(result.InfoFile, trash + "/info/bound file.txt.trashinfo", "info file");
        checks.Equal(ReadAll(result.TrashedFile), std::string("bound"), "trashed content");
        // In a top-folder trash, Path is relative to that top folder, here the bind mount, and the
        // space is percent-encoded as %20.
        checks.Equal(InfoPath(result.InfoFile), std::string("inner/bound%20file.txt"),
                     "Path relative to the bind mount's top folder");
        checks.Check(!Exists(path), "bound file still in place");
        checks.Check(!Exists(disk + "/home/data/Trash/files/bound file.txt"),
                     "bound file in the home trash");

        // The source's own mount holds the home trash.
        const std::string direct = disk + "/sub/direct.txt";
        WriteFile(direct, "direct");
        // This is the one-argument form, without a pin. A file on the tmpfs itself goes to the
        // home trash, whose Path is absolute.
        const platform::TTrashResult second = platform::MoveToTrash(direct);
        checks.Equal(second.TrashedFile, disk + "/home/data/Trash/files/direct.txt",
                     "file on the source mount");
        checks.Equal(InfoPath(second.InfoFile), direct, "absolute Path in the home trash");
        return checks.Text();
    });
    // The child exits with 77 when a private mount namespace cannot be made, and the test is then
    // skipped rather than failed.
    if (run.Skipped)
        GTEST_SKIP() << run.Message;
    EXPECT_EQ(run.Message, "");
}

// Which trash a top folder offers, and that a top folder without a usable one leaves the
// file where it is with a reason of its own.
struct TTopFolderCase {
    // Also serves as the test name through the instantiation's naming lambda.
    const char* Name;
    void (*Prepare)(const std::string& Top); ///< after the mount, before the file is trashed
    bool ReadOnly;                           ///< the file system is remounted read-only
    bool DropCapabilities;                   ///< act like an ordinary user
    const char* TrashFolder;                 ///< under the top folder; null when none is usable
};

void NoPreparation(const std::string&) {}
// The mode is set with chmod after creation because creating the folder applies the umask and sets
// no sticky bit.
void StickySharedTrash(const std::string& Top) {
    fs::create_directory(Top + "/.Trash");
    ::chmod((Top + "/.Trash").c_str(), 01777);
}
// World-writable without the sticky bit, so the shared trash must be passed over for the user's
// own one.
void SharedTrashNotSticky(const std::string& Top) {
    fs::create_directory(Top + "/.Trash");
    ::chmod((Top + "/.Trash").c_str(), 0777);
}
// The target is sticky and world-writable, yet the shared trash is still passed over because
// .Trash itself is a link.
void SharedTrashIsALink(const std::string& Top) {
    fs::create_directory(Top + "/target");
    ::chmod((Top + "/target").c_str(), 01777);
    fs::create_directory_symlink(Top + "/target", Top + "/.Trash");
}
// A link as the user's own trash leads to refusal. There is no fallback to the shared or home
// trash.
void OwnTrashIsALink(const std::string& Top) {
    fs::create_directory(Top + "/target");
    fs::create_directory_symlink(Top + "/target", Top + "/.Trash-" + kUid);
}
// This is paired with dropped capabilities, because root would otherwise still create
// ".Trash-<uid>" in a 0555 folder.
void TopNotWritable(const std::string& Top) {
    ::chmod(Top.c_str(), 0555);
}

class TopFolderTrashTest : public ::testing::TestWithParam<TTopFolderCase> {};

TEST_P(TopFolderTrashTest, ChoosesTheTrashOrRefuses) {
    const TTopFolderCase& c = GetParam();
    TTempFolder tree;
    const std::string top = tree / "disk";
    fs::create_directories(top);
    fs::create_directories(tree / "home");
    const TPrivateMountsRun run = InPrivateMounts([&] {
        TChildChecks checks;
        if (!checks.Check(MountTmpfs(top), "tmpfs mount failed"))
            return checks.Text();
        const TDataHome home(tree / "home/data");
        const std::string path = top + "/folder/file.txt";
        // The file is written before Prepare, the read-only remount and the capability drop, since
        // any of these could stop it from being written.
        WriteFile(path, "content");
        c.Prepare(top);
        if (c.ReadOnly && !checks.Check(::mount(nullptr, top.c_str(), nullptr,
                                                MS_REMOUNT | MS_RDONLY, nullptr) == 0,
                                        "read-only remount failed"))
            return checks.Text();
        // Capabilities are dropped only in the forked child, so the test process keeps its own.
        if (c.DropCapabilities && !checks.Check(DropFileCapabilities(), "capset failed"))
            return checks.Text();

        const platform::TTrashResult result = platform::MoveToTrash(platform::PinFile(path), path);
        if (c.TrashFolder) {
            checks.Check(result.Ok, std::string("not trashed: ") + std::strerror(result.Error));
            checks.Equal(result.TrashedFile, top + "/" + c.TrashFolder + "/files/file.txt",
                         "trashed file");
            // The Path in a top-folder trash is relative to the tmpfs, whichever of the two trash
            // folders was chosen.
            checks.Equal(InfoPath(result.InfoFile), std::string("folder/file.txt"), "Path");
        } else {
            checks.Check(!result.Ok, "trashed although no trash is usable");
            checks.Equal(static_cast<int>(result.Failure),
                         static_cast<int>(platform::tfNoTrashOnMount), "failure");
            checks.Equal(ReadAll(path), std::string("content"), "file left in place");
            // "target" exists only in the link cases. In the other cases this check passes because
            // nothing is there.
            checks.Check(EmptyOrMissing(top + "/target"), "something went through a link");
            // A refusal must not fall back to moving or copying the file into the home trash on
            // another file system.
            checks.Check(EmptyOrMissing(tree / "home/data/Trash/files"),
                         "copied or moved into the home trash");
        }
        return checks.Text();
    });
    if (run.Skipped)
        GTEST_SKIP() << run.Message;
    EXPECT_EQ(run.Message, "");
}

// These strings are defined after kUid and before the case table, so they are built before the
// table takes their c_str(). As namespace-scope objects, they keep those pointers valid for the
// whole run.
const std::string kOwnTrash = ".Trash-" + kUid;
const std::string kSharedTrash = ".Trash/" + kUid;

INSTANTIATE_TEST_SUITE_P(
    Cases, TopFolderTrashTest,
    ::testing::Values(
        TTopFolderCase{"OwnTrashMadeWhenMissing", NoPreparation, false, false, kOwnTrash.c_str()},
        TTopFolderCase{"StickySharedTrash", StickySharedTrash, false, false, kSharedTrash.c_str()},
        TTopFolderCase{"SharedTrashWithoutStickyBitIsPassedOver", SharedTrashNotSticky, false,
                       false, kOwnTrash.c_str()},
        TTopFolderCase{"SharedTrashThatIsALinkIsPassedOver", SharedTrashIsALink, false, false,
                       kOwnTrash.c_str()},
        TTopFolderCase{"OwnTrashThatIsALinkRefuses", OwnTrashIsALink, false, false, nullptr},
        TTopFolderCase{"TopFolderNotWritable", TopNotWritable, false, true, nullptr},
        TTopFolderCase{"ReadOnlyFileSystem", NoPreparation, true, false, nullptr}),
    [](const ::testing::TestParamInfo<TTopFolderCase>& testInfo) { return testInfo.param.Name; });

} // namespace
