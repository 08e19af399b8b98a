// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/bitmaploader.h"
#include "core/text.h"

#include "core/filereader.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace zoravek {

namespace {

    const char* const kStreamReadError = "Stream read error";
    const char* const kNotValid = "Bitmap image is not valid";

    constexpr std::int64_t kFileHeaderSize = 14;
    // Information header forms: OS/2 1.x, Windows 3, the two with masks, OS/2 2.x, Windows 4 and 5.
    constexpr std::array<std::uint32_t, 7> kInfoHeaderSizes { 12, 40, 52, 56, 64, 108, 124 };
    constexpr std::uint32_t kBitFields = 3;
    constexpr std::uint32_t kAlphaBitFields = 6;
    constexpr std::uint32_t kRle8 = 1;
    constexpr std::uint32_t kRle4 = 2;

    FileIdentity IdentityOf(const struct stat& st)
    {
        const auto ns
            = [](const timespec& t) { return std::int64_t { t.tv_sec } * 1000000000 + t.tv_nsec; };
        return FileIdentity { static_cast<std::uint64_t>(st.st_dev),
            static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
            ns(st.st_mtim), ns(st.st_ctim) };
    }

    [[noreturn]] void Fail(const std::string& message)
    {
        throw EMapLoadError(message);
    }

    std::uint32_t U16(const QByteArray& b, std::int64_t at)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
        return std::uint32_t { p[0] } | std::uint32_t { p[1] } << 8;
    }

    std::uint32_t U32(const QByteArray& b, std::int64_t at)
    {
        return U16(b, at) | U16(b, at + 2) << 16;
    }

    std::int32_t I32(const QByteArray& b, std::int64_t at)
    {
        return static_cast<std::int32_t>(U32(b, at));
    }

    struct BitmapHeader
    {
        std::int64_t width = 0;
        std::int64_t height = 0; // rows, whatever the row order
        std::uint32_t bitCount = 0;
        std::uint32_t compression = 0;
    };

    // The checks the Qt reader does not make, or makes with other messages: the file header, the
    // information header and the colour table must all be in the file, and the picture must fit in
    // memory before anything is allocated for it. Every offset is 64-bit and checked against the
    // file's length before it is read.
    BitmapHeader CheckHeaders(const QByteArray& bytes)
    {
        const std::int64_t size = bytes.size();
        if (size < kFileHeaderSize)
            Fail(kStreamReadError);
        if (bytes[0] != 'B' || bytes[1] != 'M')
            Fail(kNotValid);
        if (size < kFileHeaderSize + 4)
            Fail(kStreamReadError);
        const std::uint32_t infoSize = U32(bytes, kFileHeaderSize);
        if (std::find(kInfoHeaderSizes.begin(), kInfoHeaderSizes.end(), infoSize)
            == kInfoHeaderSizes.end())
            Fail(kNotValid);
        if (size < kFileHeaderSize + std::int64_t { infoSize })
            Fail(kStreamReadError);

        const std::int64_t info = kFileHeaderSize;
        BitmapHeader h;
        std::uint32_t planes = 0;
        std::uint32_t colorsUsed = 0;
        if (infoSize == 12) {
            h.width = U16(bytes, info + 4);
            h.height = U16(bytes, info + 6);
            planes = U16(bytes, info + 8);
            h.bitCount = U16(bytes, info + 10);
        } else {
            h.width = I32(bytes, info + 4);
            h.height = I32(bytes, info + 8);
            planes = U16(bytes, info + 12);
            h.bitCount = U16(bytes, info + 14);
            h.compression = U32(bytes, info + 16);
            colorsUsed = U32(bytes, info + 32);
        }
        if (planes != 1)
            Fail(kNotValid);

        // The colour masks follow a Windows 3 header; the longer headers hold them inside.
        std::int64_t masks = 0;
        if (infoSize == 40 && h.compression == kBitFields)
            masks = 12;
        else if (infoSize == 40 && h.compression == kAlphaBitFields)
            masks = 16;
        const std::int64_t colors = colorsUsed != 0
            ? colorsUsed
            : (h.bitCount <= 8 ? std::int64_t { 1 } << h.bitCount : 0);
        const std::int64_t entrySize = infoSize == 12 ? 3 : 4;
        if (kFileHeaderSize + infoSize + masks + colors * entrySize > size)
            Fail(kStreamReadError);

        if (h.height < 0)
            h.height = -h.height; // rows stored top-down
        if (h.width <= 0 || h.height <= 0 || h.width * h.height > kMaxMapBytes / 4)
            Fail(kNotValid);
        return h;
    }

    QImage Allocate(QSize size, QImage::Format format)
    {
        QImage image(size, format);
        if (image.isNull())
            Fail(SystemErrorText(ENOMEM));
        // Pixels that a short file or broken run-length data never reach stay this colour.
        if (image.depth() == 32)
            image.fill(qRgb(0, 0, 0));
        else
            image.fill(0u);
        return image;
    }

    // Qt's reader for one decode of the bytes. It is always the BMP reader: the file's name or
    // content never picks another one.
    struct BmpReader
    {
        explicit BmpReader(const QByteArray& bytes)
        {
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            reader.setDevice(&buffer);
            reader.setFormat("bmp");
            reader.setAutoDetectImageFormat(false);
        }
        QBuffer buffer;
        QImageReader reader;
    };

} // namespace

void AllowLargeMaps()
{
    // Where Qt allocates the image itself (it settles on another format than it announced), its
    // default allocation limit would refuse ordinary large maps (6000 by 6000 at 24 bits); our own
    // header check already refuses anything over kMaxMapBytes, so let Qt go that far too.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxMapBytes >> 20));
}

std::string SystemErrorText(int code)
{
    return "System Error.  Code: " + std::to_string(code) + ".\n" + std::strerror(code);
}

LoadedBitmap DecodeBitmap(const QByteArray& bytes)
{
    const BitmapHeader header = CheckHeaders(bytes);

    // Run-length data cut off after a run's count makes Qt use a pixel byte it never read; two
    // zero bytes past the end end such a run cleanly and then the bitmap.
    QByteArray data = bytes;
    if (header.compression == kRle8 || header.compression == kRle4)
        data.append(2, '\0');

    const QSize size(static_cast<int>(header.width), static_cast<int>(header.height));
    QImage::Format format = QImage::Format_Invalid;
    {
        BmpReader probe(data);
        format = probe.reader.imageFormat();
    }
    if (format == QImage::Format_Invalid)
        Fail(kNotValid);

    // Qt reads into an image of the same size and format without allocating another (see
    // QImageReader::read(QImage*)), so pixels it never writes keep our fill and the same file
    // always gives the same picture. Should the reader settle on another format after all, read
    // again into a filled image of that one.
    QImage image;
    for (int attempt = 0; attempt < 2; ++attempt) {
        image = QImage(); // a map may take up to a gigabyte: never hold two at once
        image = Allocate(size, format);
        BmpReader bmp(data);
        if (!bmp.reader.read(&image))
            Fail(kNotValid);
        if (image.size() == size && image.format() == format)
            break;
        if (attempt == 1)
            Fail(kNotValid);
        format = image.format();
    }

    LoadedBitmap result;
    result.oneBit = header.bitCount == 1;
    // In place where Qt can (32-bit with alpha), so the largest maps are not held twice.
    image.convertTo(QImage::Format_RGB32);
    result.image = std::move(image);
    if (result.image.isNull() || result.image.format() != QImage::Format_RGB32)
        Fail(SystemErrorText(ENOMEM));
    return result;
}

std::optional<FileIdentity> ExamineFile(const std::string& path)
{
    struct stat st
    {
    };
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return IdentityOf(st);
}

LoadedBitmap LoadBitmapFile(const std::string& path)
{
    const std::string cannotOpen = "Cannot open file " + path;
    if (path.empty())
        Fail(cannotOpen);
    // A file longer than the largest map we decode plus its headers is no map of ours; do not read
    // gigabytes to find that out. Only a plain file is a map: a folder cannot be read, and a
    // device or a pipe might never end.
    constexpr std::int64_t kMaxFileBytes = kMaxMapBytes + (std::int64_t { 1 } << 20);
    QByteArray bytes;
    const FileRead read = ReadWholeFile(path, kMaxFileBytes, bytes);
    if (read.fault == FileFault::TooBig)
        Fail(Text::tr("Файл карты %1 больше %2: такую карту программа не загружает", path,
            ByteCountText(kMaxFileBytes)));
    if (!read.Ok())
        Fail(cannotOpen);
    LoadedBitmap map = DecodeBitmap(bytes);
    map.file = IdentityOf(read.opened);
    return map;
}

} // namespace zoravek
