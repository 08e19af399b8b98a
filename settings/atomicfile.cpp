// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/atomicfile.h"

#include "core/unique_fd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zoravek {

namespace {

    // Writes everything from offset 0 on; false with errno set on a refused write.
    bool WriteAll(int fd, std::string_view data)
    {
        off_t offset = 0;
        while (!data.empty()) {
            const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = EIO;
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(n));
            offset += n;
        }
        return true;
    }

    // The process umask, read without changing it: umask() would set it, racing other threads.
    mode_t CurrentUmask()
    {
        UniqueFd fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
        std::string status;
        char buffer[4096];
        ssize_t n = 0;
        while (
            fd && ((n = ::read(fd.Get(), buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
            status.append(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
        const std::size_t at = status.find("\nUmask:");
        if (at == std::string::npos)
            return 022;
        return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8)) & 0777;
    }

    std::string FolderOf(const std::string& path)
    {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr(0, slash);
    }

    // A file reached through a symbolic link is replaced where the link points.
    std::string ResolveLink(const std::string& path)
    {
        struct stat st
        {
        };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved)
            return path;
        std::string target(resolved);
        std::free(resolved);
        return target;
    }

    // A file is the operator's to write only when its mode lets someone write it and the system
    // lets us: root's write right goes past the mode bits, and a rename past both.
    bool OperatorMayWrite(const std::string& path, const struct stat& st)
    {
        if ((st.st_mode & 0222) == 0)
            return false;
        return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0
            || (errno != EACCES && errno != EPERM);
    }

    bool FolderRefuses(int error)
    {
        return error == EACCES || error == EPERM || error == EROFS;
    }

    // Both ways of WriteFileAtomically: the mode given, or the file's own.
    void ReplaceFile(const std::string& path, std::string_view bytes, std::optional<mode_t> wanted)
    {
        const std::string target = ResolveLink(path);
        struct stat existing
        {
        };
        const bool exists = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
        if (exists && !OperatorMayWrite(target, existing))
            throw FileWriteError(path, EACCES, false, true);
        const mode_t mode = wanted ? *wanted & 07777
            : exists               ? existing.st_mode & 07777
                                   : 0666 & ~CurrentUmask();

        std::string temporary = target + ".XXXXXX";
        UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
        if (!fd) {
            const int error = errno;
            throw FileWriteError(path, error, FolderRefuses(error));
        }
        const auto fail = [&](int error) {
            ::unlink(temporary.c_str());
            throw FileWriteError(path, error, false);
        };
        if (::fchmod(fd.Get(), mode) != 0 || !WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0)
            fail(errno);
        // A delayed write error can surface at close.
        if (!fd.Close() || ::rename(temporary.c_str(), target.c_str()) != 0)
            fail(errno);
        // Makes the rename itself durable; the new file is in place either way.
        UniqueFd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder)
            ::fsync(folder.Get());
    }

} // namespace

FileWriteError::FileWriteError(
    const std::string& path, int error, bool folderRefused, bool fileRefused)
    : Exception(path + ": " + std::strerror(error))
    , error_(error)
    , folderRefused_(folderRefused)
    , fileRefused_(fileRefused)
{
}

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    ReplaceFile(path, bytes, std::optional<mode_t>());
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode)
{
    ReplaceFile(path, bytes, std::optional<mode_t>(mode));
}

void RewriteFileInPlace(const std::string& path, std::string_view bytes)
{
    // Non-blocking so that a FIFO in the file's place cannot hang the caller.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st
    {
    };
    if (!fd || ::fstat(fd.Get(), &st) != 0)
        throw FileWriteError(path, errno, false);
    if (!S_ISREG(st.st_mode))
        throw FileWriteError(path, EINVAL, false);
    if ((st.st_mode & 0222) == 0)
        throw FileWriteError(path, EACCES, false, true);
    if (!WriteAll(fd.Get(), bytes) || ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0
        || ::fsync(fd.Get()) != 0 || !fd.Close())
        throw FileWriteError(path, errno, false);
}

} // namespace zoravek
