// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "../common/TempFolder.h"

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

/// Starts the built tarnwick-cli in a child process that sees only Tree's own home, settings,
/// data and cache folders and Runtime as its runtime folder (where the deletion lock lives),
/// works in Tree, and writes its standard output and error into Out and Err. Env sets more
/// variables, an empty value unsetting one. The child's ID.
inline pid_t StartCli(const TTempFolder& Tree, const std::string& Runtime,
                      std::vector<std::string> Args, const std::string& Out, const std::string& Err,
                      const std::vector<std::pair<std::string, std::string>>& Env = {}) {
    std::vector<char*> argv{const_cast<char*>(TARNWICK_CLI_PATH)};
    for (auto& arg : Args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        ::setenv("HOME", (Tree / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (Tree / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Tree / "share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (Tree / "cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
        for (const auto& [name, value] : Env)
            value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
        const int o = open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (chdir(Tree.Path().c_str()) != 0 || o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

/// The exit status of the child Pid once it has ended; -1 when a signal ended it.
inline int WaitForExit(pid_t Pid) {
    int status = 0;
    waitpid(Pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
