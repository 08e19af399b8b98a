// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zoravek::testing {

// The user that root's tests drop to, so that file permissions bind them.
constexpr uid_t kUnprivilegedId = 65534;

// Runs body as a user whom file permissions bind: in this process when the tests already run as
// such a user; as root (CI), in a child process that drops to kUnprivilegedId first. Gives the
// body's result (0 for success), or none when this machine does not let the child drop root.
inline std::optional<int> AsUnprivilegedUser(const std::function<int()>& body)
{
    if (::geteuid() != 0)
        return body();
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0
            || ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0
            || ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0)
            ::_exit(125);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    if (!WIFEXITED(status))
        return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 125)
        return std::nullopt;
    return WEXITSTATUS(status);
}

// Lets the unprivileged user own a folder it must write in (nothing to do when it is us).
inline bool GiveToUnprivilegedUser(const char* path)
{
    return ::geteuid() != 0 || ::chown(path, kUnprivilegedId, kUnprivilegedId) == 0;
}

} // namespace zoravek::testing
