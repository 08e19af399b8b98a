// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/unique_fd.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace zoravek {

// Why a file could not be read whole. A caller turns it into its own message.
enum class FileFault {
    None,
    Missing, // no such file, or a folder on the way is missing
    NotRegular, // a folder, a pipe, a device or a socket in the file's place
    TooBig, // more bytes than the caller takes
    Unreadable, // the system refused to open or read it
};

// What one read found; error is the system's code for Missing and Unreadable.
struct FileRead
{
    FileFault fault = FileFault::None;
    int error = 0;
    struct stat opened
    {
    }; // the file as it was opened, when it was opened

    bool Ok() const { return fault == FileFault::None; }
};

// An open regular file of at most maxBytes, ready to read.
struct OpenedFile
{
    UniqueFd fd;
    FileRead read;
};

// Opens for reading without waiting and without taking a terminal: a pipe or a device in a file's
// place must never stop the window, so only a regular file is accepted, and one larger than
// maxBytes is refused before anything is read.
OpenedFile OpenRegularFile(const std::string& path, std::size_t maxBytes);

// Reads the next bytes into buffer; 0 at the end, -1 with errno set on an error (EINTR retried).
long ReadSome(const UniqueFd& fd, char* buffer, std::size_t size);

// The whole file at path appended to bytes (std::string, QByteArray: anything with reserve, size
// and append(data, count)), which is left empty on any fault. A file that grows past maxBytes
// while it is read is TooBig too.
template <typename Bytes>
FileRead ReadWholeFile(const std::string& path, std::size_t maxBytes, Bytes& bytes)
{
    bytes = Bytes();
    OpenedFile file = OpenRegularFile(path, maxBytes);
    if (!file.read.Ok())
        return file.read;
    bytes.reserve(static_cast<decltype(bytes.size())>(file.read.opened.st_size));
    char chunk[65536];
    for (;;) {
        const long n = ReadSome(file.fd, chunk, sizeof chunk);
        if (n == 0)
            return file.read;
        if (n < 0) {
            file.read.fault = FileFault::Unreadable;
            file.read.error = errno;
        } else if (static_cast<std::size_t>(bytes.size()) + static_cast<std::size_t>(n)
            > maxBytes) {
            file.read.fault = FileFault::TooBig;
        } else {
            bytes.append(chunk, static_cast<decltype(bytes.size())>(n));
            continue;
        }
        bytes = Bytes();
        return file.read;
    }
}

// "1 МиБ", "4 КиБ", "100 байт": a cap as the messages name it.
std::string ByteCountText(std::size_t bytes);

} // namespace zoravek
