// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapmaker/bmpfile.h"

#include "core/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zoravek::mapmaker {

namespace {

    void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }

    void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        Put16(out, v & 0xffff);
        Put16(out, v >> 16);
    }

    [[noreturn]] void Fail(const std::string& path, int error)
    {
        throw Exception("Не удалось записать карту " + path + ": " + std::strerror(error));
    }

} // namespace

std::vector<std::uint8_t> EncodeBmp24(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    const std::uint32_t stride = (width * 3 + 3) & ~3u;
    const std::uint32_t dataSize = stride * height;
    constexpr std::uint32_t kHeaders = 14 + 40;

    std::vector<std::uint8_t> out;
    out.reserve(kHeaders + dataSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, kHeaders + dataSize);
    Put32(out, 0); // reserved
    Put32(out, kHeaders);
    Put32(out, 40);
    Put32(out, width);
    Put32(out, height); // positive: rows bottom-up
    Put16(out, 1); // planes
    Put16(out, 24);
    Put32(out, 0); // BI_RGB
    Put32(out, dataSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (std::uint32_t row = height; row-- > 0;) {
        const auto* line
            = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(row)));
        for (std::uint32_t x = 0; x < width; ++x) {
            out.push_back(static_cast<std::uint8_t>(qBlue(line[x])));
            out.push_back(static_cast<std::uint8_t>(qGreen(line[x])));
            out.push_back(static_cast<std::uint8_t>(qRed(line[x])));
        }
        out.resize(out.size() + (stride - width * 3), 0);
    }
    return out;
}

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        Fail(path, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            close(fd);
            unlink(temporary.c_str());
            Fail(path, error);
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file readable by its owner alone; a map is an ordinary file.
    if (fchmod(fd, 0644) != 0 || fsync(fd) != 0) {
        const int error = errno;
        close(fd);
        unlink(temporary.c_str());
        Fail(path, error);
    }
    if (close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        Fail(path, error);
    }
}

} // namespace zoravek::mapmaker
