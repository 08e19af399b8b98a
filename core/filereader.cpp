// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/filereader.h"

#include "core/text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zoravek {

OpenedFile OpenRegularFile(const std::string& path, std::size_t maxBytes)
{
    OpenedFile file;
    // Non-blocking: opening a pipe with no writer would otherwise wait for one for good.
    file.fd.Reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.fd) {
        file.read.error = errno;
        file.read.fault
            = (errno == ENOENT || errno == ENOTDIR) ? FileFault::Missing : FileFault::Unreadable;
        return file;
    }
    // What was opened, not what the name pointed to a moment before.
    if (::fstat(file.fd.Get(), &file.read.opened) != 0) {
        file.read.error = errno;
        file.read.fault = FileFault::Unreadable;
    } else if (!S_ISREG(file.read.opened.st_mode)) {
        file.read.fault = FileFault::NotRegular;
    } else if (file.read.opened.st_size < 0
        || static_cast<std::size_t>(file.read.opened.st_size) > maxBytes) {
        file.read.fault = FileFault::TooBig;
    }
    if (!file.read.Ok())
        file.fd.Reset();
    return file;
}

long ReadSome(const UniqueFd& fd, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, size);
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

std::string ByteCountText(std::size_t bytes)
{
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kMiB = kKiB * 1024;
    constexpr std::size_t kGiB = kMiB * 1024;
    if (bytes >= kGiB && bytes % kGiB == 0)
        return Text::tr("%1 ГиБ", bytes / kGiB);
    if (bytes >= kMiB && bytes % kMiB == 0)
        return Text::tr("%1 МиБ", bytes / kMiB);
    if (bytes >= kKiB && bytes % kKiB == 0)
        return Text::tr("%1 КиБ", bytes / kKiB);
    return Text::tr("%1 байт", bytes);
}

} // namespace zoravek
