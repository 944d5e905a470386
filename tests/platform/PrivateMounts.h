// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <cstring>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

/// What a test body run in a private mount namespace reported.
struct TPrivateMountsRun {
    bool Skipped = false; ///< mounting is not allowed here; Message says why
    std::string Message;  ///< the failures the body reported, empty when it passed
};

/// Runs Body in a forked child with its own mount namespace, so that the tmpfs and bind
/// mounts it makes vanish with it and nobody else sees them. Body returns its failures as
/// text, empty for none; the child hands them back through a pipe.
inline TPrivateMountsRun InPrivateMounts(const std::function<std::string()>& Body) {
    TPrivateMountsRun run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        run.Message = "pipe failed";
        return run;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string message;
        int code = 0;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            message = std::string("no private mount namespace: ") + std::strerror(errno);
            code = 77;
        } else {
            try {
                message = Body();
            } catch (const std::exception& e) {
                message = std::string("exception: ") + e.what();
            }
            code = message.empty() ? 0 : 1;
        }
        std::size_t done = 0;
        while (done < message.size()) {
            const ssize_t n = ::write(pipeFds[1], message.data() + done, message.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.Message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        run.Message += " (the child did not end normally)";
        return run;
    }
    run.Skipped = WEXITSTATUS(status) == 77;
    if (WEXITSTATUS(status) == 1 && run.Message.empty())
        run.Message = "the child failed without a message";
    return run;
}

/// Collects failures inside a child, where gtest's assertions would go unseen.
class TChildChecks {
public:
    bool Check(bool Condition, const std::string& What) {
        if (!Condition)
            FText += What + "\n";
        return Condition;
    }
    template <typename A, typename B>
    bool Equal(const A& Actual, const B& Expected, const std::string& What) {
        if (Actual == Expected)
            return true;
        FText += What + ": got \"" + ToText(Actual) + "\", expected \"" + ToText(Expected) + "\"\n";
        return false;
    }
    const std::string& Text() const { return FText; }

private:
    static std::string ToText(const std::string& Value) { return Value; }
    static std::string ToText(const char* Value) { return Value; }
    template <typename T> static std::string ToText(const T& Value) {
        return std::to_string(Value);
    }
    std::string FText;
};

/// Mounts a fresh tmpfs at Folder (inside a private namespace only); false with errno.
inline bool MountTmpfs(const std::string& Folder, const char* Options = "mode=0755") {
    return ::mount("tarnwick-test", Folder.c_str(), "tmpfs", 0, Options) == 0;
}

/// Bind-mounts Source at Target, read-only when asked.
inline bool BindMount(const std::string& Source, const std::string& Target, bool ReadOnly = false) {
    if (::mount(Source.c_str(), Target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    return !ReadOnly || ::mount(nullptr, Target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                                nullptr) == 0;
}
