// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapmaker/bmpfile.h"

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

} // namespace zoravek::mapmaker
