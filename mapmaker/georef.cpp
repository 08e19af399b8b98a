// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapmaker/georef.h"

#include "core/filereader.h"
#include "core/text.h"
#include "settings/atomicfile.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>

#include <array>
#include <vector>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace zoravek::mapmaker {

namespace {

    // The projection as GDAL spells it in WKT1, the station's latitude and longitude in between.
    constexpr std::string_view kAuxHead
        = "<PAMDataset>\n"
          "  <SRS dataAxisToSRSAxisMapping=\"1,2\">"
          "PROJCS[\"Azimuthal Equidistant\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\","
          "SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],"
          "AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
          "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
          "AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Azimuthal_Equidistant\"],"
          "PARAMETER[\"latitude_of_center\",";
    constexpr std::string_view kAuxMiddle = "],PARAMETER[\"longitude_of_center\",";
    constexpr std::string_view kAuxTail
        = "],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],"
          "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],"
          "AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]</SRS>\n"
          "</PAMDataset>\n";

    // Both files are a few hundred bytes; anything much larger is not ours.
    constexpr std::size_t kMaxSidecarBytes = 4096;

    // Shortest text that reads back as the same double, in the C locale.
    std::string Number(double v)
    {
        std::array<char, 32> buffer {};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
        return std::string(buffer.data(), result.ptr);
    }

    std::optional<double> ParseNumber(std::string_view text)
    {
        double v = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
            return std::nullopt;
        return v;
    }

    // Through the one reader: a pipe or a device named like a side file must not stop the window.
    std::optional<std::string> ReadSmallFile(const std::string& path)
    {
        std::string text;
        if (!ReadWholeFile(path, kMaxSidecarBytes, text).Ok())
            return std::nullopt;
        return text;
    }

    // A whole pixel read back as a whole pixel, though C / A need not divide exactly.
    double SnapToPixel(double v)
    {
        const double whole = std::round(v);
        return std::abs(v - whole) < 1e-6 ? whole : v;
    }

    std::optional<GeoPoint> ParseAuxXml(const std::string& text)
    {
        if (text.compare(0, kAuxHead.size(), kAuxHead) != 0)
            return std::nullopt;
        const std::size_t latAt = kAuxHead.size();
        const std::size_t middle = text.find(kAuxMiddle, latAt);
        if (middle == std::string::npos)
            return std::nullopt;
        const std::size_t lonAt = middle + kAuxMiddle.size();
        const std::size_t tail = text.find(kAuxTail, lonAt);
        if (tail == std::string::npos)
            return std::nullopt;
        const auto lat = ParseNumber(std::string_view(text).substr(latAt, middle - latAt));
        const auto lon = ParseNumber(std::string_view(text).substr(lonAt, tail - lonAt));
        if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180)
            return std::nullopt;
        const GeoPoint station { *lat, *lon };
        // Only the very bytes we would write: no other spelling, nothing added after.
        if (text != AuxXmlText(MapGeoref { station, 1, {} }))
            return std::nullopt;
        return station;
    }

    // Pixel size, 0, 0, minus the pixel size, then the top-left pixel's centre, one a line.
    std::optional<std::array<double, 6>> ParseWorldFile(const std::string& text)
    {
        std::array<double, 6> v {};
        std::size_t at = 0;
        for (double& value : v) {
            const std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                return std::nullopt;
            const auto n = ParseNumber(std::string_view(text).substr(at, end - at));
            if (!n)
                return std::nullopt;
            value = *n;
            at = end + 1;
        }
        if (at != text.size() || !(v[0] > 0) || v[1] != 0 || v[2] != 0 || v[3] != -v[0])
            return std::nullopt;
        std::string again;
        for (double value : v)
            again.append(Number(value)).append("\n");
        if (again != text)
            return std::nullopt;
        return v;
    }

} // namespace

bool HasBmpEnding(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view name
        = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() < 5)
        return false;
    std::string ending(name.substr(name.size() - 4));
    for (char& c : ending)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ending == ".bmp";
}

MapGeoref GeorefOf(const MapProjection& projection)
{
    return MapGeoref { projection.Station(), 1.0 / projection.Scale(), projection.Centre() };
}

GeoPoint PlaceAt(const MapGeoref& georef, PixelPoint at)
{
    static const GeographicLib::AzimuthalEquidistant projection(GeographicLib::Geodesic::WGS84());
    double lat = 0, lon = 0, azi = 0, rk = 0;
    projection.Reverse(georef.station.lat, georef.station.lon,
        (at.x - georef.centre.x) * georef.metresPerPixel,
        (georef.centre.y - at.y) * georef.metresPerPixel, lat, lon, azi, rk);
    return GeoPoint { lat, lon };
}

std::string WorldFilePath(const std::string& bmpPath)
{
    return (HasBmpEnding(bmpPath) ? bmpPath.substr(0, bmpPath.size() - 4) : bmpPath) + ".bpw";
}

std::string AuxXmlPath(const std::string& bmpPath)
{
    return bmpPath + ".aux.xml";
}

std::string WorldFileText(const MapGeoref& georef)
{
    const double a = georef.metresPerPixel;
    // Pixel (i, j) is drawn centred on the point (i, j), so the top-left pixel's centre is the
    // point (0, 0): left of and above the station by its pixel position.
    std::string text;
    for (double v : { a, 0.0, 0.0, -a, -georef.centre.x * a, georef.centre.y * a })
        text.append(Number(v)).append("\n");
    return text;
}

std::string AuxXmlText(const MapGeoref& georef)
{
    std::string text(kAuxHead);
    text.append(Number(georef.station.lat)).append(kAuxMiddle);
    text.append(Number(georef.station.lon)).append(kAuxTail);
    return text;
}

void WriteGeoref(const std::string& bmpPath, const MapGeoref& georef)
{
    const std::string world = WorldFilePath(bmpPath), aux = AuxXmlPath(bmpPath);
    try {
        WriteFileAtomically(world, WorldFileText(georef));
        WriteFileAtomically(aux, AuxXmlText(georef));
    } catch (const Exception& e) {
        // A pair left from an earlier map of the same name would place this one wrongly.
        std::remove(world.c_str());
        std::remove(aux.c_str());
        throw Exception(Text::tr("Карта записана без привязки для ГИС: %1", e.what()));
    }
}

std::optional<MapGeoref> ReadGeoref(const std::string& bmpPath)
{
    if (!HasBmpEnding(bmpPath))
        return std::nullopt;
    const auto worldText = ReadSmallFile(WorldFilePath(bmpPath));
    const auto auxText = ReadSmallFile(AuxXmlPath(bmpPath));
    if (!worldText || !auxText)
        return std::nullopt;
    const auto world = ParseWorldFile(*worldText);
    const auto station = ParseAuxXml(*auxText);
    if (!world || !station)
        return std::nullopt;
    const double a = (*world)[0];
    return MapGeoref { *station, a,
        PixelPoint { SnapToPixel(-(*world)[4] / a), SnapToPixel((*world)[5] / a) } };
}

} // namespace zoravek::mapmaker
