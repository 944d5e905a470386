// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PinnedFile.h"

#include "../common/TempFolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The tree without links above it, since no link may be on the way at all.
std::string RealRoot(const TTempFolder& Tree) {
    char real[PATH_MAX];
    // Throws, failing the test, when the path cannot be resolved.
    if (!::realpath(Tree.Path().c_str(), real))
        throw std::runtime_error("realpath failed");
    return real;
}

// lstat identifies a link as the link itself, not its target; a path that cannot be stat'ed gives
// a default identity.
platform::TFileIdentity IdentityAt(const std::string& Path) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0)
        return {};
    return platform::IdentityOf(st);
}

// Uses lstat, so a link counts as existing even when its target is missing.
bool Exists(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0;
}

// Creates the parent folders first and writes in binary mode, so the bytes land unchanged.
void WriteFile(const std::string& Path, const std::string& Bytes) {
    fs::create_directories(fs::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Bytes;
}

// Gives an empty string when the file cannot be opened.
std::string ReadAll(const std::string& Path) {
    std::ifstream file(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

using TOpenFolder = TUniqueFd (*)(std::string_view);

// Name becomes the suffix of the test's name; Open is the function being tested.
struct TOpenWay {
    const char* Name;
    TOpenFolder Open;
};

class FolderOpenTest : public ::testing::TestWithParam<TOpenWay> {};

// Both ways of opening must agree: the folder itself when no link is on the way, else a
// failure, never the folder a link leads to.
TEST_P(FolderOpenTest, OpensOnlyPathsWithoutLinks) {
    TTempFolder tree;
    const std::string root = RealRoot(tree);
    fs::create_directories(root + "/real/deep");
    WriteFile(root + "/real/file", "x");
    fs::create_directory_symlink(root + "/real", root + "/link");
    fs::create_directory_symlink(root + "/real/deep", root + "/real/deeplink");

    // Errors lists every errno accepted for a failure, since the two ways may report a link on the
    // path as ELOOP or as ENOTDIR.
    struct Case {
        std::string Path;
        std::string Target; ///< the folder expected, empty for a failure
        std::vector<int> Errors;
    } cases[] = {
        {root + "/real/deep", root + "/real/deep", {}},
        {root + "/real/deep/", root + "/real/deep", {}},
        {root + "//real//deep", root + "/real/deep", {}},
        {"/", "/", {}},
        {root + "/link/deep", "", {ELOOP, ENOTDIR}},
        {root + "/real/deeplink", "", {ELOOP, ENOTDIR}},
        {root + "/real/file", "", {ENOTDIR}},
        {root + "/real/file/below", "", {ENOTDIR}},
        {root + "/missing/deep", "", {ENOENT}},
        {"real/deep", "", {EINVAL}},
        {"", "", {EINVAL}},
        {root + "/real/../real/deep", "", {EINVAL}},
        {root + "/real/./deep", "", {EINVAL}},
    };
    for (const Case& c : cases) {
        // errno is cleared before each call and copied right after it, so the code read belongs to
        // this call only.
        errno = 0;
        const TUniqueFd folder = GetParam().Open(c.Path);
        const int error = errno;
        if (c.Target.empty()) {
            EXPECT_FALSE(folder.Valid()) << c.Path;
            EXPECT_NE(std::find(c.Errors.begin(), c.Errors.end(), error), c.Errors.end())
                << c.Path << ": errno " << error;
            continue;
        }
        struct stat st {};
        ASSERT_TRUE(folder.Valid()) << c.Path << ": errno " << error;
        ASSERT_EQ(::fstat(folder.Get(), &st), 0);
        // Success means the opened descriptor has the same identity as the target folder; no path
        // comparison is made.
        EXPECT_TRUE(platform::IdentityOf(st) == IdentityAt(c.Target)) << c.Path;
    }
}

// Both functions run the same cases, and the lambda names each instantiation after its way.
INSTANTIATE_TEST_SUITE_P(
    Ways, FolderOpenTest,
    ::testing::Values(TOpenWay{"Openat2OrFallback", &platform::OpenFolderNoFollow},
                      TOpenWay{"StepByStep", &platform::OpenFolderStepByStep}),
    [](const ::testing::TestParamInfo<TOpenWay>& testInfo) { return testInfo.param.Name; });

TEST(PinnedFileTest, CreatesMissingFoldersButNeverThroughALink) {
    TTempFolder tree;
    const std::string root = RealRoot(tree);
    // All three missing levels are created in one call.
    const TUniqueFd made = platform::CreateFolderNoFollow(root + "/a/b/c");
    ASSERT_TRUE(made.Valid());
    struct stat st {};
    ASSERT_EQ(::fstat(made.Get(), &st), 0);
    EXPECT_TRUE(platform::IdentityOf(st) == IdentityAt(root + "/a/b/c"));
    // The new folder's permission bits are exactly 0700.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    fs::create_directories(root + "/target");
    fs::create_directory_symlink(root + "/target", root + "/link");
    // A link on the path makes creation fail, and nothing appears in the folder the link points
    // to.
    EXPECT_FALSE(platform::CreateFolderNoFollow(root + "/link/x").Valid());
    EXPECT_FALSE(Exists(root + "/target/x"));
}

// What PinFile answers for what the name holds.
TEST(PinnedFileTest, PinStatesFollowWhatTheNameHolds) {
    TTempFolder tree;
    const std::string root = RealRoot(tree);
    WriteFile(root + "/dir/file", "file");
    WriteFile(root + "/dir/other", "other");
    fs::create_directory(root + "/dir/folder");
    fs::create_symlink(root + "/dir/file", root + "/dir/link");
    fs::create_hard_link(root + "/dir/file", root + "/dir/hardlink");
    fs::create_directory_symlink(root + "/dir", root + "/dirlink");
    const platform::TFileIdentity file = IdentityAt(root + "/dir/file");

    // Expected is the identity the name must still hold; a default identity asks for no identity
    // check.
    struct Case {
        std::string Path;
        platform::TFileIdentity Expected;
        platform::TPinError Failure;
    } cases[] = {
        {root + "/dir/file", {}, platform::peNone},
        {root + "/dir/file", file, platform::peNone},
        {root + "/dir/hardlink", file, platform::peNone}, // another name, the same file
        {root + "/dir/other", file, platform::peReplaced},
        {root + "/dir/link", {}, platform::peReplaced},
        {root + "/dirlink/file", file, platform::peReplaced},
        {root + "/dir/folder", {}, platform::peNotRegular},
        {root + "/dir/missing", {}, platform::peGone},
        {root + "/gone/file", {}, platform::peGone},
        {root + "/dir/file/below", {}, platform::peReplaced},
        {"dir/file", {}, platform::peSystem},
        {root + "/dir/", {}, platform::peSystem},
    };
    // Traces: a hard link passes because it is the same file; another file fails as replaced; a
    // link, last in the path or in the folder part, fails as replaced; a folder fails as not
    // regular; a missing file or folder fails as gone; a path through a file fails as replaced; a
    // relative path or a trailing slash fails as a system error.
    for (const Case& c : cases) {
        const platform::TPinnedFile pinned = platform::PinFile(c.Path, c.Expected);
        EXPECT_EQ(pinned.Failure, c.Failure) << c.Path;
        EXPECT_EQ(pinned.Ok(), c.Failure == platform::peNone) << c.Path;
        if (!pinned.Ok()) {
            // Every failure must also carry a non-zero Error code.
            EXPECT_NE(pinned.Error, 0) << c.Path;
        }
    }
}

// The folder was renamed away after the scan recorded the file, and a link to a folder
// holding a file of the same name took its place.
TEST(PinnedFileTest, AFolderSwappedForALinkFailsThePinAndUnlinksNothing) {
    TTempFolder tree;
    const std::string root = RealRoot(tree);
    WriteFile(root + "/dir/file", "scanned");
    WriteFile(root + "/decoy/file", "decoy");
    const platform::TFileIdentity scanned = IdentityAt(root + "/dir/file");
    fs::rename(root + "/dir", root + "/moved");
    fs::create_directory_symlink(root + "/decoy", root + "/dir");

    // The pin goes through the link to the decoy, whose file is not the scanned one, so it fails
    // as replaced.
    const platform::TPinnedFile pinned = platform::PinFile(root + "/dir/file", scanned);
    EXPECT_EQ(pinned.Failure, platform::peReplaced);
    // UnlinkPinned answers with an error code, 0 on success, and refuses a failed pin; neither
    // file is removed.
    EXPECT_NE(platform::UnlinkPinned(pinned), 0);
    EXPECT_FALSE(platform::OpenPinnedForRead(pinned).Valid());
    EXPECT_EQ(ReadAll(root + "/decoy/file"), "decoy");
    EXPECT_EQ(ReadAll(root + "/moved/file"), "scanned");
}

TEST(PinnedFileTest, ANameReplacedAfterPinningIsNeitherReadNorUnlinked) {
    TTempFolder tree;
    const std::string root = RealRoot(tree);
    WriteFile(root + "/dir/file", "scanned");
    // Pinned without an expected identity; the rename then puts a different file under the same
    // name.
    const platform::TPinnedFile pinned = platform::PinFile(root + "/dir/file");
    ASSERT_TRUE(pinned.Ok());
    WriteFile(root + "/dir/newcomer", "newcomer");
    fs::rename(root + "/dir/newcomer", root + "/dir/file");

    errno = 0;
    EXPECT_FALSE(platform::OpenPinnedForRead(pinned).Valid());
    // The read is refused with ESTALE because the name no longer holds the pinned file.
    EXPECT_EQ(errno, ESTALE);
    EXPECT_EQ(platform::UnlinkPinned(pinned), ESTALE);
    // The refused unlink leaves the newcomer in place.
    EXPECT_EQ(ReadAll(root + "/dir/file"), "newcomer");
}

// The pin holds its folder: a folder moved after pinning still takes the unlink to the file
// that was pinned, wherever it went, and never to what now sits at the old path.
TEST(PinnedFileTest, APinnedFileIsReadAndUnlinkedThroughItsOwnFolder) {
    TTempFolder tree;
    const std::string root = RealRoot(tree);
    WriteFile(root + "/dir/file", "scanned");
    const platform::TPinnedFile pinned =
        platform::PinFile(root + "/dir/file", IdentityAt(root + "/dir/file"));
    ASSERT_TRUE(pinned.Ok());
    // After the rename a new dir holds another file under the old path, while the pin keeps
    // referring to the moved folder.
    fs::rename(root + "/dir", root + "/moved");
    WriteFile(root + "/dir/file", "bystander");

    const TUniqueFd read = platform::OpenPinnedForRead(pinned);
    ASSERT_TRUE(read.Valid());
    char buffer[16] = {};
    // Seven bytes, the length of "scanned"; the buffer is zeroed and larger than that, so it stays
    // NUL-terminated.
    EXPECT_EQ(::read(read.Get(), buffer, sizeof buffer), 7);
    EXPECT_EQ(std::string(buffer), "scanned");
    EXPECT_EQ(platform::UnlinkPinned(pinned), 0);
    EXPECT_FALSE(Exists(root + "/moved/file"));
    EXPECT_EQ(ReadAll(root + "/dir/file"), "bystander");
}

// Moving a file aside is the undoable first step of a removal: only the file in the state it
// was pinned in moves, and it comes back under its name unless another file took it.
struct TAsideCase {
    const char* Name;
    const char* Change; ///< written to the name after pinning: "" none, "append", "replace"
    // 0 when the move succeeds, otherwise an errno value.
    int Moved;          ///< MoveAsidePinned's result
};

class MoveAsideTest : public testing::TestWithParam<TAsideCase> {};

TEST_P(MoveAsideTest, MovesOnlyThePinnedStateAndPutsItBack) {
    const TAsideCase& c = GetParam();
    TTempFolder tree;
    const std::string root = RealRoot(tree);
    const std::string path = root + "/dir/file";
    WriteFile(path, "scanned");
    const platform::TPinnedFile pinned = platform::PinFile(path, IdentityAt(path));
    ASSERT_TRUE(pinned.Ok());
    const std::string change = c.Change;
    // Appending keeps the same file but changes its contents after pinning; replacing puts a
    // different file under the name.
    if (change == "append")
        std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    if (change == "replace") {
        WriteFile(root + "/other", "bystander");
        fs::rename(root + "/other", path);
    }
    // Recorded so a refused move can be shown to leave the name's content as it was.
    const std::string before = ReadAll(path);

    platform::TPinnedFile moved;
    // The prefix and suffix frame a generated middle part, and the moved file's name and state
    // come back in moved.
    ASSERT_EQ(platform::MoveAsidePinned(pinned, ".trk-del-1-", moved, "-file"), c.Moved);
    if (c.Moved != 0) {
        EXPECT_EQ(ReadAll(path), before);
        // After a refused move the folder holds exactly one entry, so no file under a temporary
        // name is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(root + "/dir"), fs::directory_iterator()),
                  1);
        return;
    }
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(moved.Name.starts_with(".trk-del-1-"));
    EXPECT_TRUE(moved.Name.ends_with("-file"));
    // The generated middle part is six characters long.
    EXPECT_EQ(moved.Name.size(), std::string(".trk-del-1-XXXXXX-file").size());
    // The moved entry has the same identity as the pin, so the same file moved and no copy was
    // made.
    EXPECT_EQ(platform::IdentityOf(moved.Stat), platform::IdentityOf(pinned.Stat));
    EXPECT_EQ(ReadAll(root + "/dir/" + moved.Name), "scanned");
    // Put back; a second time the name is its own again, and a taken name is never replaced.
    EXPECT_EQ(platform::PutBackPinned(moved, pinned.Name), 0);
    EXPECT_EQ(ReadAll(path), "scanned");
    platform::TPinnedFile again;
    const platform::TPinnedFile repinned = platform::PinFile(path, IdentityAt(path));
    // The suffix argument can be left out.
    ASSERT_EQ(platform::MoveAsidePinned(repinned, ".trk-del-1-", again), 0);
    WriteFile(path, "newcomer");
    // PutBackPinned returns EEXIST instead of replacing, so the newcomer stays and the moved file
    // keeps its aside name.
    EXPECT_EQ(platform::PutBackPinned(again, pinned.Name), EEXIST);
    EXPECT_EQ(ReadAll(path), "newcomer");
    EXPECT_EQ(ReadAll(root + "/dir/" + again.Name), "scanned");
}

// Any change after pinning, whether the same file appended to or another file put in its place,
// makes the move fail with ESTALE.
INSTANTIATE_TEST_SUITE_P(States, MoveAsideTest,
                         testing::Values(TAsideCase{"Unchanged", "", 0},
                                         TAsideCase{"Appended", "append", ESTALE},
                                         TAsideCase{"Replaced", "replace", ESTALE}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

} // namespace
