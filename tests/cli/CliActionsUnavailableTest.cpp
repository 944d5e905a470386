// SPDX-License-Identifier: GPL-3.0-or-later
// The build without Qt lists only: each acting option is refused before anything is read.
#include "../common/TempFolder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

TEST(CliActionsUnavailableTest, ActingOptionsAreRefusedWithAMessage) {
    TTempFolder tree;
    const std::string file = tree.Write("data/a.txt", "same");
    tree.Write("data/b.txt", "same");
    // Each option either acts on files or reads a plan, so each one should be refused in a build
    // that can only list.
    const std::vector<std::string> cases = {"--select newest", "--protect /x", "--delete trash",
                                            "--from-json /x.json"};
    for (const std::string& options : cases) {
        // `--from-json` reads its plan file and takes no location, so the data folder is added
        // only for the other options. `2>&1` sends the refusal on stderr through the same pipe as
        // stdout.
        const std::string command = std::string(TARNWICK_CLI_PATH) + " " + options + " " +
                                    (options.starts_with("--from-json") ? "" : tree / "data") +
                                    " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[256];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        const int status = ::pclose(pipe);
        EXPECT_EQ(WEXITSTATUS(status), 2) << options;
        EXPECT_NE(out.find("only lists duplicates"), std::string::npos) << options << out;
    }
    // The first file keeping its content shows that none of the refused runs touched the tree.
    EXPECT_EQ(tree.Read("data/a.txt"), "same");
}

} // namespace
