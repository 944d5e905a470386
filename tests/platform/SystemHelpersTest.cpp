// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemHelpers.h"

#include "../common/TempFolder.h"
#include "platform/OrliRegistry.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

TEST(SystemHelpersTest, KernelReleaseReadsAsVersion) {
    const std::pair<const char*, const char*> cases[] = {
        {"6.1.0-18-amd64", "6.1.0"},
        {"5.15.153.1-microsoft-standard-WSL2", "5.15.153"},
        {"6.8-rc2", "6.8.0"},
        {"4", "4.0.0"}};
    for (const auto& [release, text] : cases) {
        TOsVersionInfo info;
        ASSERT_TRUE(ParseKernelRelease(release, info)) << release;
        EXPECT_EQ(std::to_string(info.Major) + "." + std::to_string(info.Minor) + "." +
                      std::to_string(info.Build),
                  text);
    }
    TOsVersionInfo info;
    // Text without a leading number is refused.
    EXPECT_FALSE(ParseKernelRelease("", info));
    EXPECT_FALSE(ParseKernelRelease("linux", info));
    // Whatever kernel runs the test, its version text must have exactly three dotted parts.
    const std::string running = OsVersionText();
    EXPECT_EQ(std::count(running.begin(), running.end(), '.'), 2) << running;
}

// Here all four Windows-specific queries report false.
TEST(SystemHelpersTest, NoWow64AndNoRedirection) {
    EXPECT_FALSE(IsWow64());
    EXPECT_FALSE(IsEarly64BitWindows());
    EXPECT_FALSE(DisableFsRedirection());
    EXPECT_FALSE(RevertFsRedirection());
}

// A name without an extension is found as it is or with ".exe" or ".cmd" appended. A name that has
// an extension gets no suffixes, and a folder or empty path never counts.
TEST(SystemHelpersTest, FileExistsAnyViewTriesExecutableSuffixes) {
    TTempFolder folder;
    folder.Write("tool.exe", "");
    folder.Write("setup.cmd", "");
    folder.Write("plain", "");
    std::filesystem::create_directories(folder / "dir");
    EXPECT_TRUE(FileExistsAnyView(folder / "tool"));
    EXPECT_TRUE(FileExistsAnyView(folder / "setup"));
    EXPECT_TRUE(FileExistsAnyView(folder / "plain"));
    EXPECT_FALSE(FileExistsAnyView(folder / "tool.txt")); // has an extension: no suffixes
    EXPECT_FALSE(FileExistsAnyView(folder / "dir"));      // a folder is not a file
    EXPECT_FALSE(FileExistsAnyView(folder / "missing"));
    EXPECT_FALSE(FileExistsAnyView(""));
}

TEST(SystemHelpersTest, OpenUrlHandsTheTextToTheDesktopHandler) {
    // Empty or blank text is refused before any handler runs.
    EXPECT_FALSE(OpenUrl(""));
    EXPECT_FALSE(OpenUrl(" \t "));
    // xdg-open honours $BROWSER without a desktop environment: a stub records what it got.
    TTempFolder folder;
    const std::string log = folder / "opened";
    // The stub writes its first argument, unchanged, to "opened".
    folder.Write("browser", "#!/bin/sh\nprintf '%s' \"$1\" > '" + log + "'\n");
    ::chmod((folder / "browser").c_str(), 0755);
    ::setenv("BROWSER", (folder / "browser").c_str(), 1);
    // The "&" and "$(...)" make the equality check below prove that the address arrived as one
    // argument and was not expanded by a shell.
    const std::string address = "http://127.0.0.1:9/x?a=1&b=$(touch nope)";
    ASSERT_TRUE(OpenUrl(address));
    // OpenUrl may return before the handler has run, so the test polls up to 100 times at 100 ms.
    // It then waits once more so the stub has finished writing.
    for (int i = 0; i < 100 && !std::filesystem::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(folder.Read("opened"), address);
    ::unsetenv("BROWSER");
}

TEST(SystemHelpersTest, BrowserEmulationWritesNothingEvenWithABrowserFile) {
    TTempFolder folder;
    folder.Write("internet explorer/IEXPLORE.EXE", "MZ");
    ::setenv("ProgramFiles", folder.Path().c_str(), 1);
    // An empty in-memory store is made the default so that anything RegisterBrowserEmulation
    // writes would show up in its bytes.
    auto store = TRegistryStore::FromBytes("");
    TRegistryStore::SetDefault(store);
    RegisterBrowserEmulation();
    // The store must still equal a fresh empty one, even though an IEXPLORE.EXE exists under
    // ProgramFiles.
    EXPECT_EQ(store->ToBytes(), TRegistryStore::FromBytes("")->ToBytes());
    // The default store is cleared so later tests do not write into this one.
    TRegistryStore::SetDefault(nullptr);
    ::unsetenv("ProgramFiles");
}

} // namespace
