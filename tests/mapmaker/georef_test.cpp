// SPDX-License-Identifier: GPL-3.0-or-later
// Made maps placed on the Earth: read back by GDAL's own tools, and by our reader.
#include "mapmaker/bmpfile.h"
#include "mapmaker/georef.h"
#include "mapmaker/mapmaker.h"

#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace mm = zoravek::mapmaker;
using zoravek::GeoPoint;
using zoravek::LocatorCentre;
namespace fs = std::filesystem;
using zoravek::testing::ReadFile;

namespace {

std::string Output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command << "\n" << out;
    return out;
}

// gdaltransform on the map: each input point in, "X Y Z" out, one a line.
std::vector<mm::PixelPoint> Transform(
    const std::string& options, const std::string& map, const std::vector<mm::PixelPoint>& in)
{
    std::ostringstream points;
    points.precision(17);
    for (const auto& p : in)
        points << p.x << ' ' << p.y << '\n';
    const std::string input = map + ".points";
    std::ofstream(input) << points.str();
    std::istringstream lines(
        Output("gdaltransform " + options + " '" + map + "' < '" + input + "'"));
    fs::remove(input);
    std::vector<mm::PixelPoint> out;
    double x = 0, y = 0, z = 0;
    while (lines >> x >> y >> z)
        out.push_back({ x, y });
    EXPECT_EQ(out.size(), in.size());
    out.resize(in.size());
    return out;
}

struct MadeMap
{
    mm::MapRequest request;
    std::string path;

    mm::MapProjection Projection() const
    {
        return mm::MapProjection(LocatorCentre(request.locator), request.size, request.radiusKm);
    }
};

// A whole-world map and a regional one on the other side of the Atlantic, made once.
class MadeMaps : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // ctest runs each test in a process of its own, several at once.
        folder_ = new fs::path(
            fs::path(testing::TempDir()) / ("georef-maps-" + std::to_string(getpid())));
        fs::create_directories(*folder_);
        for (MadeMap* map : { &world_, &region_ }) {
            map->path = (*folder_ / mm::MapFileName(map->request)).string();
            ASSERT_EQ(mm::MakeMapFile(map->request, map->path), "");
        }
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*folder_);
        delete folder_;
    }

    static inline fs::path* folder_ = nullptr;
    static inline MadeMap world_ { { "KO85ts", 400, mm::kWholeWorldKm }, {} };
    static inline MadeMap region_ { { "FN31pr", 300, 3000 }, {} };
};

// GDAL counts pixel (i, j) from its top-left corner, so its middle is (i + 0.5, j + 0.5).
mm::PixelPoint ToGdal(mm::PixelPoint p)
{
    return { p.x + 0.5, p.y + 0.5 };
}

TEST_F(MadeMaps, GdalinfoShowsTheProjectionAndTheCorners)
{
    const std::string info = Output("gdalinfo '" + world_.path + "'");
    EXPECT_NE(info.find("Azimuthal Equidistant"), std::string::npos) << info;
    EXPECT_NE(info.find("\"Latitude of natural origin\",55.77083"), std::string::npos) << info;
    EXPECT_NE(info.find("\"Longitude of natural origin\",37.625,"), std::string::npos) << info;
    EXPECT_NE(info.find("ELLIPSOID[\"WGS 84\",6378137,298.257223563"), std::string::npos) << info;
    for (const char* corner :
        { "Upper Left  (", "Lower Left  (", "Upper Right (", "Lower Right (" })
        EXPECT_NE(info.find(corner), std::string::npos) << corner << "\n" << info;
}

TEST_F(MadeMaps, TheCentrePixelIsTheStation)
{
    for (const MadeMap* map : { &world_, &region_ }) {
        const mm::MapProjection projection = map->Projection();
        const auto at = Transform("-t_srs EPSG:4326", map->path, { ToGdal(projection.Centre()) });
        EXPECT_NEAR(at[0].x, projection.Station().lon, 1e-7) << map->path;
        EXPECT_NEAR(at[0].y, projection.Station().lat, 1e-7) << map->path;
    }
}

TEST_F(MadeMaps, ACityIsWithinOnePixelOfWhereTheMapDrawsIt)
{
    struct City
    {
        const char* name;
        GeoPoint at;
    };
    const City cities[] = { { "London", { 51.5074, -0.1278 } }, { "Tokyo", { 35.6762, 139.6503 } },
        { "Sydney", { -33.8688, 151.2093 } }, { "BuenosAires", { -34.6037, -58.3816 } },
        { "Honolulu", { 21.3069, -157.8583 } }, { "Wellington", { -41.2866, 174.7756 } } };
    const mm::MapProjection projection = world_.Projection();
    std::vector<mm::PixelPoint> lonLat;
    for (const City& c : cities)
        lonLat.push_back({ c.at.lon, c.at.lat });
    const auto pixels = Transform("-i -t_srs EPSG:4326", world_.path, lonLat);
    for (std::size_t k = 0; k < std::size(cities); ++k) {
        const mm::PixelPoint drawn = ToGdal(projection.Project(cities[k].at).at);
        EXPECT_LT(std::hypot(pixels[k].x - drawn.x, pixels[k].y - drawn.y), 1.0)
            << cities[k].name << ": GDAL (" << pixels[k].x << ", " << pixels[k].y << "), drawn ("
            << drawn.x << ", " << drawn.y << ")";
    }
}

TEST_F(MadeMaps, TheCornersAreWhereTheProjectionPutsThem)
{
    const mm::MapProjection projection = region_.Projection();
    const double edge = region_.request.size;
    const std::vector<mm::PixelPoint> corners
        = { { 0, 0 }, { edge, 0 }, { 0, edge }, { edge, edge } };
    const auto lonLat = Transform("-t_srs EPSG:4326", region_.path, corners);
    for (std::size_t k = 0; k < corners.size(); ++k) {
        // The corner of the picture is half a pixel beyond the middle of its corner pixel.
        const GeoPoint want = projection.Unproject({ corners[k].x - 0.5, corners[k].y - 0.5 });
        EXPECT_NEAR(lonLat[k].x, want.lon, 1e-6) << "corner " << k;
        EXPECT_NEAR(lonLat[k].y, want.lat, 1e-6) << "corner " << k;
    }
}

TEST_F(MadeMaps, TheReaderGivesBackWhatTheMapWasDrawnWith)
{
    for (const MadeMap* map : { &world_, &region_ }) {
        const mm::MapProjection projection = map->Projection();
        const auto georef = mm::ReadGeoref(map->path);
        ASSERT_TRUE(georef) << map->path;
        EXPECT_EQ(georef->station.lat, projection.Station().lat);
        EXPECT_EQ(georef->station.lon, projection.Station().lon);
        EXPECT_EQ(georef->metresPerPixel, 1.0 / projection.Scale());
        EXPECT_EQ(georef->centre.x, projection.Centre().x);
        EXPECT_EQ(georef->centre.y, projection.Centre().y);
        const GeoPoint corner = mm::PlaceAt(*georef, { 3, 7 });
        const GeoPoint drawn = projection.Unproject({ 3, 7 });
        EXPECT_NEAR(corner.lat, drawn.lat, 1e-9);
        EXPECT_NEAR(corner.lon, drawn.lon, 1e-9);
    }
}

// Sidecars that are not exactly ours: each row spoils one good pair.
struct Spoilt
{
    const char* name;
    std::function<void(const fs::path& bmp)> spoil;
};

void Replace(const fs::path& file, const std::string& from, const std::string& to)
{
    std::string text = ReadFile(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

fs::path World(const fs::path& bmp)
{
    return mm::WorldFilePath(bmp.string());
}

fs::path Aux(const fs::path& bmp)
{
    return mm::AuxXmlPath(bmp.string());
}

const Spoilt kSpoilt[] = {
    { "no_world_file", [](const fs::path& b) { fs::remove(World(b)); } },
    { "no_aux_xml", [](const fs::path& b) { fs::remove(Aux(b)); } },
    { "world_file_rotated", [](const fs::path& b) { Replace(World(b), "\n0\n", "\n0.5\n"); } },
    { "pixels_not_square", [](const fs::path& b) { Replace(World(b), "\n-", "\n-2"); } },
    { "world_file_crlf", [](const fs::path& b) { Replace(World(b), "\n", "\r\n"); } },
    { "world_file_spaces", [](const fs::path& b) { Replace(World(b), "\n0\n", "\n 0\n"); } },
    { "world_file_seventh_line",
        [](const fs::path& b) { std::ofstream(World(b), std::ios::app) << "1\n"; } },
    { "world_file_five_lines",
        [](const fs::path& b) {
            std::string t = ReadFile(World(b));
            t.erase(t.rfind('\n', t.size() - 2) + 1);
            std::ofstream(World(b), std::ios::trunc) << t;
        } },
    { "other_projection",
        [](const fs::path& b) {
            Replace(Aux(b), "Azimuthal_Equidistant", "Transverse_Mercator");
        } },
    { "other_ellipsoid", [](const fs::path& b) { Replace(Aux(b), "298.257223563", "298.3"); } },
    { "latitude_beyond_the_pole",
        [](const fs::path& b) {
            Replace(Aux(b), "latitude_of_center\",", "latitude_of_center\",9");
        } },
    { "latitude_not_a_number",
        [](const fs::path& b) {
            Replace(Aux(b), "latitude_of_center\",", "latitude_of_center\",x");
        } },
    { "statistics_added_by_a_gis",
        [](const fs::path& b) {
            Replace(Aux(b), "</PAMDataset>", "<PAMRasterBand band=\"1\"/></PAMDataset>");
        } },
    { "aux_xml_cut_short",
        [](const fs::path& b) { fs::resize_file(Aux(b), fs::file_size(Aux(b)) / 2); } },
    { "aux_xml_a_folder",
        [](const fs::path& b) {
            fs::remove(Aux(b));
            fs::create_directory(Aux(b));
        } },
    // Pipes and devices named like side files must not stop the window: never waited on.
    { "world_file_a_pipe",
        [](const fs::path& b) {
            fs::remove(World(b));
            ASSERT_EQ(::mkfifo(World(b).c_str(), 0600), 0);
        } },
    { "aux_xml_a_pipe",
        [](const fs::path& b) {
            fs::remove(Aux(b));
            ASSERT_EQ(::mkfifo(Aux(b).c_str(), 0600), 0);
        } },
    { "aux_xml_an_endless_device",
        [](const fs::path& b) {
            fs::remove(Aux(b));
            fs::create_symlink("/dev/zero", Aux(b));
        } },
    { "world_file_huge",
        [](const fs::path& b) {
            std::ofstream(World(b), std::ios::app) << std::string(1 << 20, '\n');
        } },
};

class SpoiltSidecars : public testing::TestWithParam<Spoilt>
{
};

TEST_P(SpoiltSidecars, AreRefusedQuietly)
{
    const zoravek::testing::TempFolder own("spoilt-" + std::string(GetParam().name));
    const fs::path& folder = own.Path();
    const fs::path bmp = folder / "map.bmp";
    const mm::MapGeoref georef { { 55.770833333333336, 37.625 }, 114965.5172413793, { 200, 200 } };
    mm::WriteGeoref(bmp.string(), georef);
    ASSERT_TRUE(mm::ReadGeoref(bmp.string())) << "the good pair is read";
    GetParam().spoil(bmp);
    EXPECT_FALSE(mm::ReadGeoref(bmp.string()));
}

INSTANTIATE_TEST_SUITE_P(Georef, SpoiltSidecars, testing::ValuesIn(kSpoilt),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Georef, OnlyABitmapNameHasSidecars)
{
    EXPECT_EQ(mm::WorldFilePath("/maps/KO85ts-400.bmp"), "/maps/KO85ts-400.bpw");
    EXPECT_EQ(mm::WorldFilePath("/maps/X.BMP"), "/maps/X.bpw");
    EXPECT_EQ(mm::AuxXmlPath("/maps/X.BMP"), "/maps/X.BMP.aux.xml");
    for (const char* name : { "map.bmp", "MAP.BMP", "карта.Bmp", "/a.b/x.bmp" })
        EXPECT_TRUE(mm::HasBmpEnding(name)) << name;
    for (const char* name : { "map.png", "map.bmp.png", ".bmp", "/maps/.bmp", "bmp", "map.bmp/" })
        EXPECT_FALSE(mm::HasBmpEnding(name)) << name;
    EXPECT_FALSE(mm::ReadGeoref("/maps/map.png"));
}

TEST(Georef, ARefusedSidecarLeavesThePictureAndNoStalePair)
{
    const zoravek::testing::TempFolder own("refused-sidecar");
    const fs::path& folder = own.Path();
    const mm::MapRequest request { "JN58", 200, 3000 };
    const fs::path bmp = folder / "map.bmp";
    // An earlier map of the same name left its pair; the new aux.xml cannot replace a folder.
    std::ofstream(World(bmp)) << "1\n0\n0\n-1\n0\n0\n";
    fs::create_directory(Aux(bmp));

    const std::string why = mm::MakeMapFile(request, bmp.string());
    EXPECT_NE(why.find("Карта записана без привязки для ГИС"), std::string::npos) << why;
    EXPECT_NE(why.find(Aux(bmp).string()), std::string::npos) << why;
    const auto picture = mm::EncodeBmp24(mm::MakeMap(request));
    EXPECT_EQ(ReadFile(bmp), std::string(picture.begin(), picture.end()));
    EXPECT_FALSE(fs::exists(World(bmp)));
    EXPECT_FALSE(mm::ReadGeoref(bmp.string()));
}

} // namespace
