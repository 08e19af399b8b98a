// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapmaker/worlddata.h"

#include "core/errors.h"
#include "core/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zoravek::mapmaker {

namespace {

    constexpr std::uint8_t kMagic[] = { 'Z', 'M', 'A', 'P' };
    constexpr std::uint8_t kVersion = 1;

    [[noreturn]] void Damaged()
    {
        throw Exception(Text::tr("Данные карты повреждены"));
    }

    void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t v)
    {
        while (v >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }

    void PutSigned(std::vector<std::uint8_t>& out, std::int64_t v)
    {
        PutVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }

    void PutLines(std::vector<std::uint8_t>& out, const std::vector<Polyline>& lines)
    {
        PutVarint(out, lines.size());
        for (const Polyline& line : lines) {
            PutVarint(out, line.size());
            GridPoint last;
            for (const GridPoint& p : line) {
                PutSigned(out, std::int64_t { p.lat } - last.lat);
                PutSigned(out, std::int64_t { p.lon } - last.lon);
                last = p;
            }
        }
    }

    // Reads the file front to back; any read past its end is a damaged file.
    class Reader
    {
    public:
        explicit Reader(std::span<const std::uint8_t> bytes)
            : bytes_(bytes)
        {
        }

        std::uint8_t Byte()
        {
            if (pos_ >= bytes_.size())
                Damaged();
            return bytes_[pos_++];
        }

        std::uint64_t Varint()
        {
            std::uint64_t v = 0;
            for (int shift = 0; shift < 64; shift += 7) {
                const std::uint8_t b = Byte();
                v |= std::uint64_t { b & 0x7fu } << shift;
                if (!(b & 0x80))
                    return v;
            }
            Damaged();
        }

        // A count that cannot exceed what is left of the file, so a damaged count never allocates.
        std::size_t Count(std::size_t bytesPerItem)
        {
            const std::uint64_t n = Varint();
            if (n > (bytes_.size() - pos_) / bytesPerItem)
                Damaged();
            return static_cast<std::size_t>(n);
        }

        std::int64_t Signed()
        {
            const std::uint64_t v = Varint();
            return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
        }

        bool AtEnd() const { return pos_ == bytes_.size(); }

    private:
        std::span<const std::uint8_t> bytes_;
        std::size_t pos_ = 0;
    };

    std::int32_t Coordinate(std::int64_t v, std::int64_t limitDegrees)
    {
        if (v < -limitDegrees * kUnitsPerDegree || v > limitDegrees * kUnitsPerDegree)
            Damaged();
        return static_cast<std::int32_t>(v);
    }

    std::vector<Polyline> GetLines(Reader& in)
    {
        std::vector<Polyline> lines(in.Count(1));
        for (Polyline& line : lines) {
            line.resize(in.Count(2));
            GridPoint last;
            for (GridPoint& p : line) {
                p.lat = Coordinate(last.lat + in.Signed(), 90);
                p.lon = Coordinate(last.lon + in.Signed(), 180);
                last = p;
            }
        }
        return lines;
    }

} // namespace

bool LandRaster::IsLand(double latDeg, double lonDeg) const
{
    if (width <= 0 || height <= 0)
        return false;
    const double col = (lonDeg + 180.0) * width / 360.0;
    const double row = (90.0 - latDeg) * height / 180.0;
    const int c = std::clamp(static_cast<int>(col), 0, width - 1);
    const int r = std::clamp(static_cast<int>(row), 0, height - 1);
    return land[static_cast<std::size_t>(r) * static_cast<std::size_t>(width)
               + static_cast<std::size_t>(c)]
        != 0;
}

std::vector<std::uint8_t> EncodeWorld(const WorldData& world)
{
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    out.push_back(kVersion);
    PutLines(out, world.coastlines);
    PutLines(out, world.borders);
    const LandRaster& land = world.land;
    PutVarint(out, static_cast<std::uint64_t>(land.width));
    PutVarint(out, static_cast<std::uint64_t>(land.height));
    for (int r = 0; r < land.height; ++r) {
        const std::uint8_t* row = land.land.data() + static_cast<std::size_t>(r) * land.width;
        std::uint8_t kind = 0;
        int c = 0;
        while (c < land.width) {
            int run = 0;
            while (c + run < land.width && (row[c + run] != 0) == (kind != 0))
                ++run;
            PutVarint(out, static_cast<std::uint64_t>(run));
            c += run;
            kind ^= 1;
        }
    }
    return out;
}

WorldData DecodeWorld(std::span<const std::uint8_t> bytes)
{
    Reader in(bytes);
    for (std::uint8_t m : kMagic)
        if (in.Byte() != m)
            Damaged();
    if (in.Byte() != kVersion)
        Damaged();
    WorldData world;
    world.coastlines = GetLines(in);
    world.borders = GetLines(in);
    const std::uint64_t width = in.Varint();
    const std::uint64_t height = in.Varint();
    // The raster is at most one cell per data unit.
    if (width > 360u * kUnitsPerDegree || height > 180u * kUnitsPerDegree)
        Damaged();
    LandRaster& land = world.land;
    land.width = static_cast<int>(width);
    land.height = static_cast<int>(height);
    land.land.assign(static_cast<std::size_t>(width * height), 0);
    for (std::uint64_t r = 0; r < height; ++r) {
        std::uint8_t kind = 0;
        std::uint64_t c = 0;
        while (c < width) {
            const std::uint64_t run = in.Varint();
            if (run > width - c)
                Damaged();
            if (kind)
                std::fill_n(land.land.begin() + static_cast<std::ptrdiff_t>(r * width + c),
                    static_cast<std::ptrdiff_t>(run), std::uint8_t { 1 });
            c += run;
            kind ^= 1;
        }
    }
    if (!in.AtEnd())
        Damaged();
    return world;
}

} // namespace zoravek::mapmaker
