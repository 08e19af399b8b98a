// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/geometry.h"
#include "mapmaker/bmpfile.h"
#include "mapmaker/georef.h"
#include "mapmaker/mapmaker.h"
#include "mapmaker/worlddata.h"

#include "tests/support/files.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mm = zoravek::mapmaker;
using zoravek::GeoPoint;
using zoravek::LocatorCentre;
namespace fs = std::filesystem;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

struct Place
{
    const char* name;
    double lat;
    double lon;
};

// Stations far apart: one near the North Pole, one (Beijing) whose antipode is in the Argentine
// pampas, Perth, Moscow and Connecticut.
const Place kStations[] = {
    { "KO85ts", 0, 0 },
    { "JR05", 0, 0 },
    { "OM89", 0, 0 },
    { "OF78", 0, 0 },
    { "FN31pr", 0, 0 },
};

const Place kCities[] = {
    { "London", 51.5074, -0.1278 },
    { "NewYork", 40.7128, -74.0060 },
    { "Tokyo", 35.6762, 139.6503 },
    { "Sydney", -33.8688, 151.2093 },
    { "RioDeJaneiro", -22.9068, -43.1729 },
    { "CapeTown", -33.9249, 18.4241 },
    { "LosAngeles", 34.0522, -118.2437 },
    { "Singapore", 1.3521, 103.8198 },
    { "Nairobi", -1.2921, 36.8219 },
    { "Anchorage", 61.2181, -149.9003 },
    { "BuenosAires", -34.6037, -58.3816 },
    { "Reykjavik", 64.1466, -21.9426 },
    { "McMurdo", -77.8419, 166.6863 },
    { "Honolulu", 21.3069, -157.8583 },
};

QRgb Pixel(const QImage& image, double x, double y)
{
    return image.pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

bool Dark(QRgb c)
{
    return qRed(c) < 160 && qGreen(c) < 160 && qBlue(c) < 170;
}

// The part of the antialiased coastline: clearly nearer its colour than the sea's or the land's.
bool CoastlineAround(const QImage& image, double x, double y, int reach)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QRgb c = Pixel(image, x + dx, y + dy);
            if (Near(c, mm::colours::kCoast, 70) && qBlue(c) > qRed(c) + 30)
                return true;
        }
    return false;
}

// The bearing that the map shows for a place: project it, take the pixel it falls on, and ask the
// click geometry for that pixel's azimuth; it must be the geodesic's initial bearing, give or take
// the pixel grid (a pixel is at most 0.71 pixels from the exact point) and the truncation to whole
// degrees.
void ExpectBearings(int size)
{
    const GeographicLib::Geodesic earth(
        GeographicLib::Constants::WGS84_a(), GeographicLib::Constants::WGS84_f());
    for (const Place& s : kStations) {
        const GeoPoint station = LocatorCentre(s.name);
        const mm::MapProjection projection(station, size, mm::kWholeWorldKm);
        const zoravek::MapPoint centre = zoravek::MapCentre(size, size);
        for (const Place& city : kCities) {
            SCOPED_TRACE(std::string(s.name) + " to " + city.name + " on " + std::to_string(size));
            const auto at = projection.Project(GeoPoint { city.lat, city.lon }).at;
            const float px = static_cast<float>(std::lround(at.x));
            const float py = static_cast<float>(std::lround(at.y));
            const double r = std::hypot(px - centre.x, py - centre.y);
            ASSERT_GT(r, 1.0) << "too near the station to have a direction";
            ASSERT_LE(r, projection.RimPixels() + 1);
            const auto shown = zoravek::AzimuthFromPoint({ px, py }, centre);
            ASSERT_TRUE(shown.has_value());
            double s12 = 0, azi1 = 0, azi2 = 0;
            earth.Inverse(station.lat, station.lon, city.lat, city.lon, s12, azi1, azi2);
            const double grid = std::atan(0.7 / r) / kDeg;
            const double diff = std::remainder(*shown - azi1, 360.0);
            EXPECT_GE(diff, -1.0 - grid - 1e-6) << "geodesic " << azi1 << ", map " << *shown;
            EXPECT_LE(diff, grid + 1e-6) << "geodesic " << azi1 << ", map " << *shown;
            // The distance from the centre is the geodesic's length on the map's scale.
            EXPECT_NEAR(
                std::hypot(at.x - centre.x, at.y - centre.y), s12 * projection.Scale(), 1e-6);
        }
    }
}

TEST(MapBearings, AreGeodesicBearingsOnA400PixelMap)
{
    ExpectBearings(400);
}

TEST(MapBearings, AreGeodesicBearingsOnA2000PixelMap)
{
    ExpectBearings(2000);
}

TEST(MapBearings, StationSitsOnTheClickGeometrysCentre)
{
    for (int size : { 200, 400, 401, 2000 }) {
        const mm::MapProjection p(LocatorCentre("KO85ts"), size, mm::kWholeWorldKm);
        const auto at = p.Project(LocatorCentre("KO85ts")).at;
        const zoravek::MapPoint c = zoravek::MapCentre(size, size);
        EXPECT_NEAR(at.x, c.x, 1e-9) << size;
        EXPECT_NEAR(at.y, c.y, 1e-9) << size;
    }
}

TEST(MapFixtures, BeijingsAntipodeIsOnLand)
{
    const GeoPoint b = LocatorCentre("OM89");
    EXPECT_TRUE(mm::BuiltInWorld().land.IsLand(-b.lat, b.lon - 180.0));
    EXPECT_TRUE(mm::BuiltInWorld().land.IsLand(b.lat, b.lon));
}

class MapPixels : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        world400 = new QImage(mm::MakeMap({ "KO85ts", 400, mm::kWholeWorldKm }));
        world2000 = new QImage(mm::MakeMap({ "KO85ts", 2000, mm::kWholeWorldKm }));
    }
    static void TearDownTestSuite()
    {
        delete world400;
        delete world2000;
    }
    static QImage* world400;
    static QImage* world2000;
};

QImage* MapPixels::world400 = nullptr;
QImage* MapPixels::world2000 = nullptr;

TEST_F(MapPixels, CoastlinesRunThroughKnownCapes)
{
    const Place capes[] = {
        { "GoodHope", -34.3568, 18.4740 },
        { "Horn", -55.9833, -67.2667 },
        { "CaboDaRoca", 38.7806, -9.5003 },
        { "NorthCape", 71.1685, 25.7838 },
        { "CapeYork", -10.6869, 142.5312 },
    };
    const mm::MapProjection p(LocatorCentre("KO85ts"), 2000, mm::kWholeWorldKm);
    for (const Place& cape : capes) {
        const auto at = p.Project(GeoPoint { cape.lat, cape.lon }).at;
        EXPECT_TRUE(CoastlineAround(*world2000, at.x, at.y, 2)) << cape.name;
    }
    // And none far out at sea, so the check above means something.
    for (const Place& sea :
        { Place { "MidAtlantic", 10.0, -35.0 }, Place { "MidPacific", 10.0, -140.0 } }) {
        const auto at = p.Project(GeoPoint { sea.lat, sea.lon }).at;
        EXPECT_FALSE(CoastlineAround(*world2000, at.x, at.y, 2)) << sea.name;
        EXPECT_EQ(Pixel(*world2000, at.x, at.y), mm::colours::kSea) << sea.name;
    }
    const auto sahara = p.Project(GeoPoint { 23.0, 12.0 }).at;
    EXPECT_EQ(Pixel(*world2000, sahara.x, sahara.y), mm::colours::kLand);
}

TEST_F(MapPixels, StationCrossIsOnTheCentre)
{
    for (const QImage* image : { world400, world2000 }) {
        const zoravek::MapPoint c = zoravek::MapCentre(image->width(), image->height());
        EXPECT_EQ(image->pixel(int(c.x), int(c.y)), mm::colours::kInk) << image->width();
        EXPECT_EQ(image->pixel(int(c.x) + 2, int(c.y)), mm::colours::kInk) << image->width();
        EXPECT_EQ(image->pixel(int(c.x), int(c.y) - 2), mm::colours::kInk) << image->width();
    }
}

TEST_F(MapPixels, RimIsWhereTheScaleEnds)
{
    for (const QImage* image : { world400, world2000 }) {
        const int size = image->width();
        const mm::MapProjection p(LocatorCentre("KO85ts"), size, mm::kWholeWorldKm);
        const double rim = p.RimPixels();
        const int s = p.TextScale();
        // Between the bearing ticks: dark on the rim, background just outside, map just inside.
        for (double bearing : { 5.0, 95.0, 185.0, 275.0, 225.0 }) {
            SCOPED_TRACE(std::to_string(size) + " at " + std::to_string(bearing));
            const double ux = std::sin(bearing * kDeg), uy = -std::cos(bearing * kDeg);
            const auto at = [&](double r) {
                return Pixel(*image, p.Centre().x + ux * r, p.Centre().y + uy * r);
            };
            EXPECT_TRUE(Dark(at(rim)));
            EXPECT_EQ(at(rim + s + 2), mm::colours::kBackground);
            EXPECT_NE(at(rim - s - 2), mm::colours::kBackground);
        }
        // The see-through colour of the map view is the background.
        EXPECT_EQ(image->pixel(0, size - 1), mm::colours::kBackground);
    }
}

TEST(MapClipping, NothingIsDrawnBeyondTheRimOfANearMap)
{
    const mm::MapRequest request { "KO85ts", 400, 1500 };
    const QImage image = mm::MakeMap(request);
    const mm::MapProjection p(LocatorCentre("KO85ts"), 400, 1500);
    const double rim = p.RimPixels();
    int checked = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            const double dx = x - p.Centre().x, dy = y - p.Centre().y;
            const double r = std::hypot(dx, dy);
            if (r < rim + 1.5 || r > rim + 2.5)
                continue;
            // Leave out the bearing ticks.
            const double bearing = std::atan2(dx, -dy) / kDeg;
            if (std::abs(std::remainder(bearing, 10.0)) < 2.0)
                continue;
            ++checked;
            EXPECT_EQ(image.pixel(x, y), mm::colours::kBackground) << x << "," << y;
        }
    EXPECT_GT(checked, 500);
}

TEST(MapFile, SameRequestGivesTheSameBytes)
{
    const mm::MapRequest request { "in80do", 400, mm::kWholeWorldKm };
    const auto first = mm::EncodeBmp24(mm::MakeMap(request));
    const auto second = mm::EncodeBmp24(mm::MakeMap(request));
    EXPECT_EQ(first, second);

    const zoravek::testing::TempFolder folder("same-request");
    const fs::path path = folder.Path() / mm::MapFileName(request);
    EXPECT_EQ(mm::MakeMapFile(request, path.string()), "");
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> written(
        (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, first);
}

} // namespace

namespace zoravek::mapmaker {
void PrintTo(const MapRequest& r, std::ostream* os)
{
    *os << r.locator << ", " << r.size << " px, " << r.radiusKm << " km";
}
} // namespace zoravek::mapmaker

namespace {

// The map made on every core, with whole blocks of land or sea coloured at once, against one
// painter placing every pixel: stations by a pole, on the date line, near and far, and sizes whose
// rows do not share out evenly.
class SharedWork : public testing::TestWithParam<mm::MapRequest>
{
};

TEST_P(SharedWork, MakesTheSameBytesAsThePlainWay)
{
    const QImage shared = mm::MakeMap(GetParam(), mm::MapWork::Shared);
    const QImage plain = mm::MakeMap(GetParam(), mm::MapWork::Plain);
    ASSERT_EQ(shared.size(), plain.size());
    int differ = 0, first = -1;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (shared.pixel(x, y) != plain.pixel(x, y) && differ++ == 0)
                first = y * plain.width() + x;
    EXPECT_EQ(differ, 0) << "first at (" << first % plain.width() << ", " << first / plain.width()
                         << ")";
}

INSTANTIATE_TEST_SUITE_P(Maps, SharedWork,
    testing::Values(mm::MapRequest { "KO85ts", 400, mm::kWholeWorldKm },
        mm::MapRequest { "AR09", 601, mm::kWholeWorldKm },
        mm::MapRequest { "RR73", 802, mm::kWholeWorldKm }, mm::MapRequest { "FN31pr", 1000, 3000 },
        mm::MapRequest { "JJ00", 333, 10000 }, mm::MapRequest { "AA00", 300, 100 }),
    [](const auto& info) {
        return info.param.locator + "_" + std::to_string(info.param.size) + "_"
            + std::to_string(info.param.radiusKm);
    });

TEST(MapFile, IsAStandard24BitBitmap)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    image.setPixel(2, 1, qRgb(4, 5, 6));
    const auto b = mm::EncodeBmp24(image);
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
            | std::uint32_t(b[at + 3]) << 24;
    };
    ASSERT_EQ(b.size(), 54u + 2 * 12); // rows of 9 bytes padded to 12
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(2), b.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 3u);
    EXPECT_EQ(u32(22), 2u);
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(u32(30), 0u);
    // Bottom row first, blue-green-red: (2, 1) is the third pixel of the first row.
    EXPECT_EQ(b[54 + 6], 6);
    EXPECT_EQ(b[54 + 8], 4);
    EXPECT_EQ(b[54 + 12], 3);
    EXPECT_EQ(b[54 + 14], 1);
}

TEST(MapFile, NamesSayLocatorSizeAndNearRadius)
{
    EXPECT_EQ(mm::MapFileName({ "ko85TS", 400, mm::kWholeWorldKm }), "KO85ts-400.bmp");
    EXPECT_EQ(mm::MapFileName({ "JN58", 2000, 3000 }), "JN58-2000-3000km.bmp");
}

struct BadRequest
{
    const char* name;
    mm::MapRequest request;
    const char* message;
};

void PrintTo(const BadRequest& r, std::ostream* os)
{
    *os << r.name;
}

class BadRequestTest : public testing::TestWithParam<BadRequest>
{
};

TEST_P(BadRequestTest, WritesNoFile)
{
    // A folder of this test's own: the cases run side by side.
    const zoravek::testing::TempFolder folder("bad-request");
    const fs::path& dir = folder.Path();
    const fs::path path = dir / "map.bmp";
    try {
        static_cast<void>(mm::MakeMapFile(GetParam().request, path.string()));
        ADD_FAILURE() << "made a map";
    } catch (const zoravek::Exception& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

const BadRequest kBadRequests[] = {
    { "bad_locator", { "KO85t", 400, mm::kWholeWorldKm }, "Неверный локатор: KO85t" },
    { "too_small", { "KO85", 199, mm::kWholeWorldKm },
        "Размер карты должен быть от 200 до 2000 точек" },
    { "too_big", { "KO85", 2001, mm::kWholeWorldKm },
        "Размер карты должен быть от 200 до 2000 точек" },
    { "radius_too_short", { "KO85", 400, 99 }, "Радиус карты должен быть от 100 до 20004 км" },
    { "radius_too_long", { "KO85", 400, 20005 }, "Радиус карты должен быть от 100 до 20004 км" },
};

INSTANTIATE_TEST_SUITE_P(Requests, BadRequestTest, testing::ValuesIn(kBadRequests),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapFile, AFolderThatIsNotThereLeavesNothingBehind)
{
    const zoravek::testing::TempFolder folder("no-folder");
    const fs::path path = folder.Path() / "no-such-folder" / "map.bmp";
    try {
        static_cast<void>(mm::MakeMapFile({ "KO85", 200, mm::kWholeWorldKm }, path.string()));
        ADD_FAILURE() << "made a map";
    } catch (const zoravek::Exception& e) {
        EXPECT_EQ(std::string(e.what()),
            "Не удалось записать карту " + path.string() + ": No such file or directory");
    }
    EXPECT_FALSE(fs::exists(path.parent_path()));
}

TEST(MapData, DamagedDataIsRefused)
{
    mm::WorldData world;
    world.coastlines = { { { 10, 20 }, { 11, 21 } } };
    world.land = { 4, 2, { 0, 1, 1, 0, 1, 1, 1, 1 } };
    const auto bytes = mm::EncodeWorld(world);
    const auto back = mm::DecodeWorld(bytes);
    EXPECT_EQ(back.coastlines, world.coastlines);
    EXPECT_EQ(back.land.land, world.land.land);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_THROW(mm::DecodeWorld(std::span(bytes.data(), cut)), zoravek::Exception) << cut;
}

} // namespace
