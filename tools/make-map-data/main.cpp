// SPDX-License-Identifier: GPL-3.0-or-later
// Turns Natural Earth's 1:50 m coastlines, country borders and land, as Marble ships them (its
// ".pn2" files), into the map maker's compact data file.
//
// A .pn2 file is big-endian: a version byte (2), a polygon count (4 bytes), a "has colour index"
// byte; then records of a kind byte (0 line, 1 ring, 2 outer boundary, 3 inner boundary, 4 group),
// a 4-byte feature id, a colour byte when the file has them (not on inner boundaries), and either a
// member count byte (group, members follow without colour) or a 4-byte count of absolute nodes.
// An absolute node is latitude, longitude (2 bytes each, 1/120 degree) and a 2-byte count of
// relative nodes that follow it, each a 1-byte latitude and longitude offset from that node.

#include "core/filereader.h"
#include "mapmaker/worlddata.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

using zoravek::mapmaker::GridPoint;
using zoravek::mapmaker::Polyline;

namespace {

// The land raster's cells per degree: about 11 km, a pixel of a whole-world map of 2000 pixels.
constexpr int kLandCellsPerDegree = 10;

class Pn2Reader
{
public:
    explicit Pn2Reader(const std::string& path)
        : path_(path)
    {
        // Natural Earth's largest .pn2 is some tens of megabytes.
        constexpr std::size_t kMaxPn2Bytes = std::size_t { 1 } << 30;
        if (!zoravek::ReadWholeFile(path, kMaxPn2Bytes, bytes_).Ok())
            throw std::runtime_error("cannot read " + path);
    }

    std::vector<Polyline> ReadAll()
    {
        if (U8() != 2)
            throw std::runtime_error(path_ + ": not a version 2 .pn2 file");
        U32(); // the count of polygons; the records run to the end of the file
        hasColour_ = U8() != 0;
        std::vector<Polyline> lines;
        while (pos_ < bytes_.size())
            Record(lines, false);
        return lines;
    }

private:
    void Record(std::vector<Polyline>& lines, bool member)
    {
        const unsigned kind = U8();
        U32(); // feature id
        if (hasColour_ && !member && kind != 3)
            U8();
        if (kind == 4) {
            const unsigned members = U8();
            for (unsigned i = 0; i < members; ++i)
                Record(lines, true);
            return;
        }
        if (kind > 3)
            throw std::runtime_error(path_ + ": unknown record kind");
        Polyline line;
        const std::uint32_t absolute = U32();
        for (std::uint32_t i = 0; i < absolute; ++i) {
            const GridPoint node { S16(), S16() };
            const int relative = S16();
            line.push_back(node);
            for (int j = 0; j < relative; ++j) {
                const std::int32_t dlat = S8();
                const std::int32_t dlon = S8();
                line.push_back(GridPoint { node.lat + dlat, node.lon + dlon });
            }
        }
        // Rings and boundaries are closed in the drawing even when the file leaves out the last
        // node.
        if (kind != 0 && !line.empty() && line.front() != line.back())
            line.push_back(line.front());
        if (line.size() >= 2)
            lines.push_back(std::move(line));
    }

    std::uint8_t U8()
    {
        if (pos_ >= bytes_.size())
            throw std::runtime_error(path_ + ": cut short");
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }
    std::uint32_t U32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | U8();
        return v;
    }
    std::int32_t S16()
    {
        const std::uint16_t hi = U8();
        const std::uint16_t v = static_cast<std::uint16_t>((hi << 8) | U8());
        return static_cast<std::int16_t>(v);
    }
    std::int32_t S8() { return static_cast<std::int8_t>(U8()); }

    std::string path_;
    std::string bytes_;
    std::size_t pos_ = 0;
    bool hasColour_ = false;
};

// Land cells are those whose centre lies inside the land polygons (even-odd, so lakes cut out).
zoravek::mapmaker::LandRaster RasteriseLand(const std::vector<Polyline>& rings)
{
    const int width = 360 * kLandCellsPerDegree;
    const int height = 180 * kLandCellsPerDegree;
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const double k = double(kLandCellsPerDegree) / zoravek::mapmaker::kUnitsPerDegree;
    for (const Polyline& ring : rings) {
        QPolygonF polygon;
        for (const GridPoint& p : ring)
            polygon << QPointF((p.lon + 180.0 * zoravek::mapmaker::kUnitsPerDegree) * k,
                (90.0 * zoravek::mapmaker::kUnitsPerDegree - p.lat) * k);
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(path, Qt::white);
    }
    zoravek::mapmaker::LandRaster land;
    land.width = width;
    land.height = height;
    land.land.resize(static_cast<std::size_t>(width) * height);
    for (int r = 0; r < height; ++r) {
        const uchar* row = image.constScanLine(r);
        for (int c = 0; c < width; ++c)
            land.land[static_cast<std::size_t>(r) * width + c] = row[c] >= 128 ? 1 : 0;
    }
    return land;
}

std::size_t Points(const std::vector<Polyline>& lines)
{
    std::size_t n = 0;
    for (const Polyline& l : lines)
        n += l.size();
    return n;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-map-data NATURALEARTH_FOLDER OUT.zmap\n");
        return 2;
    }
    try {
        const std::string folder = argv[1];
        zoravek::mapmaker::WorldData world;
        world.coastlines = Pn2Reader(folder + "/ne_50m_coastline.pn2").ReadAll();
        world.borders = Pn2Reader(folder + "/ne_50m_admin_0_boundary_lines_land.pn2").ReadAll();
        world.land = RasteriseLand(Pn2Reader(folder + "/ne_50m_land.pn2").ReadAll());
        const std::vector<std::uint8_t> bytes = zoravek::mapmaker::EncodeWorld(world);
        // Read back what was written, so a faulty file never reaches the repository.
        const auto check = zoravek::mapmaker::DecodeWorld(bytes);
        if (check.coastlines != world.coastlines || check.borders != world.borders
            || check.land.land != world.land.land)
            throw std::runtime_error("the data file does not read back as written");
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
        std::printf(
            "%zu coastlines (%zu points), %zu borders (%zu points), land %dx%d: %zu bytes\n",
            world.coastlines.size(), Points(world.coastlines), world.borders.size(),
            Points(world.borders), world.land.width, world.land.height, bytes.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-map-data: %s\n", e.what());
        return 1;
    }
    return 0;
}
