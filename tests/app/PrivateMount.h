// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

/// The exit code of a child that could not get a private mount: the test is skipped.
inline constexpr int kNoPrivateMount = 77;

/// Runs Body in a child process that has a private mount namespace with a tmpfs of SizeKiB
/// mounted at Folder, a small disk that fills up; nothing of it is seen outside the child.
/// The child's exit code is Body's result (0 for success), kNoPrivateMount when mounting is
/// not allowed here, 128 + the signal when it died of one.
inline int RunOnSmallDisk(const std::string& Folder, int SizeKiB,
                          const std::function<int()>& Body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string options = "size=" + std::to_string(SizeKiB) + "k";
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", Folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            ::_exit(kNoPrivateMount);
        ::_exit(Body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// In a Body: ends it with 1 at the first check that fails, naming the check on stderr.
#define CHILD_CHECK(condition)                                                                     \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition);                   \
            return 1;                                                                              \
        }                                                                                          \
    } while (false)
