// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom on made maps: the steps and their bounds, and maps drawn again on a thread of their own
// coming back to the window thread.

#include "ui/mapviewport.h"
#include "ui/mapzoom.h"

#include "tests/support/qtwait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

using namespace zoravek;
using namespace zoravek::testing;

namespace {

std::vector<int> StepsIn(MapZoom& zoom)
{
    std::vector<int> radii;
    while (zoom.In())
        radii.push_back(zoom.RadiusKm());
    return radii;
}

std::vector<int> StepsOut(MapZoom& zoom)
{
    std::vector<int> radii;
    while (zoom.Out())
        radii.push_back(zoom.RadiusKm());
    return radii;
}

TEST(MapZoom, StepsBySquareRootOfTwoBetweenTheWholeEarthAndAbout500Km)
{
    MapZoom zoom;
    zoom.SetHome(20004);
    EXPECT_FALSE(zoom.Out()) << "the whole Earth is as far out as it goes";
    EXPECT_EQ(StepsIn(zoom),
        (std::vector<int> { 14145, 10002, 7072, 5001, 3536, 2501, 1768, 1250, 884, 625, 500 }));
    EXPECT_EQ(zoom.RadiusKm(), MapZoom::kClosestKm);
    EXPECT_EQ(StepsOut(zoom),
        (std::vector<int> { 625, 884, 1250, 1768, 2501, 3536, 5001, 7072, 10002, 14145, 20004 }))
        << "out again through the very radii";
    EXPECT_TRUE(zoom.AtHome());
    EXPECT_FALSE(zoom.Home()) << "at home already";

    struct Case
    {
        const char* name;
        int home;
        std::vector<int> in, out;
    };
    const Case cases[] = {
        { "a map made of Europe goes out to the whole Earth", 2500, { 1768, 1250, 884, 625, 500 },
            { 3536, 5000, 7071, 10000, 14142, 20000, 20004 } },
        { "a map made closer than the bound zooms in no further", 100, {},
            { 141, 200, 283, 400, 566 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zoom.SetHome(c.home);
        EXPECT_EQ(StepsIn(zoom), c.in);
        zoom.Home();
        EXPECT_EQ(zoom.RadiusKm(), c.home) << "Home is the map as made";
        const std::vector<int> out = StepsOut(zoom);
        EXPECT_EQ(
            std::vector<int>(out.begin(), out.begin() + std::min(out.size(), c.out.size())), c.out);
        EXPECT_EQ(out.back(), 20004);
        while (zoom.In()) { }
        EXPECT_EQ(zoom.RadiusKm(), std::min(c.home, MapZoom::kClosestKm));
    }
}

TEST(MapZoom, TheMapIsDrawnAtTheViewsShorterSideWithinWhatTheMapMakerDraws)
{
    EXPECT_EQ(MapSideFor(QSize(400, 400)), 400);
    EXPECT_EQ(MapSideFor(QSize(1600, 1000)), 1000);
    EXPECT_EQ(MapSideFor(QSize(120, 900)), 200);
    EXPECT_EQ(MapSideFor(QSize(3840, 2160)), 2000);
    EXPECT_EQ(MapSideFor(QSize(1001, 1001)), 1000) << "even: the station on the antenna";
}

TEST(MapRedrawer, HandsTheNewestMapToTheWindowThread)
{
    std::vector<mapmaker::RenderedMap> drawn;
    std::vector<QThread*> on;
    MapRedrawer redrawer(nullptr, [](const mapmaker::MapRequest& request, std::stop_token) {
        return QImage(request.size, request.size, QImage::Format_RGB32);
    });
    redrawer.OnDrawn = [&](mapmaker::RenderedMap map) {
        drawn.push_back(std::move(map));
        on.push_back(QThread::currentThread());
    };
    redrawer.Request(mapmaker::MapRequest { "KO85ts", 300, 5000 });
    const std::uint64_t newest = redrawer.Request(mapmaker::MapRequest { "KO85ts", 320, 2500 });
    ASSERT_TRUE(WaitFor([&] { return !drawn.empty() && drawn.back().ticket == newest; }));
    EXPECT_EQ(drawn.back().request.radiusKm, 2500);
    EXPECT_EQ(drawn.back().image.size(), QSize(320, 320));
    for (QThread* thread : on)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

// Maps drawn at once, each of one colour, with what was asked for kept.
struct QuickDraw
{
    std::mutex lock;
    std::vector<mapmaker::MapRequest> asked;

    mapmaker::MapRenderer::Draw Draw()
    {
        return [this](const mapmaker::MapRequest& request, std::stop_token) {
            {
                const std::lock_guard guard(lock);
                asked.push_back(request);
            }
            QImage image(request.size, request.size, QImage::Format_RGB32);
            image.fill(qRgb(request.radiusKm % 256, 100, 100));
            return image;
        };
    }
    std::size_t Count()
    {
        const std::lock_guard guard(lock);
        return asked.size();
    }
};

const mapmaker::MapRequest kMade { "KO85ts", 400, 20004 };

QImage FilePicture(int size = 400)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    return image;
}

class MapZoomerTest : public ::testing::Test
{
protected:
    QuickDraw draw;
    MapZoomer zoomer { nullptr, draw.Draw() };
    int changes = 0;

    void SetUp() override
    {
        zoomer.OnChanged = [this] { ++changes; };
    }

    void Load(const mapmaker::MapRequest& made = kMade, QSize view = QSize(400, 400))
    {
        zoomer.SetView(view);
        zoomer.SetMap(FilePicture(made.size), mapmaker::GeorefOf(made));
    }
    bool WaitSharp()
    {
        return WaitFor([&] { return zoomer.Sharp(); });
    }
    // The antenna's pixel of the picture shown stands at the view's centre.
    void ExpectAntennaCentred(QSize view)
    {
        const MapViewport viewport(QSize(400, 400), view, zoomer.Picture().size(), zoomer.Scale());
        const mapmaker::PixelPoint c = zoomer.Georef().centre;
        EXPECT_EQ(viewport.MapToView(QPointF(c.x, c.y)), QPointF(viewport.ViewAntenna()));
    }
};

TEST_F(MapZoomerTest, AStepScalesTheMapShownAtOnceThenShowsItDrawnAgainSharp)
{
    Load();
    ASSERT_TRUE(zoomer.Zoomable());
    EXPECT_TRUE(zoomer.Sharp());
    EXPECT_EQ(zoomer.Picture(), FilePicture()) << "the map file's own picture at the design size";
    EXPECT_EQ(zoomer.Scale(), 1.0);
    EXPECT_EQ(draw.Count(), 0u);

    ASSERT_TRUE(zoomer.In());
    EXPECT_FALSE(zoomer.Sharp());
    EXPECT_EQ(zoomer.Picture(), FilePicture()) << "the old map, scaled, until the new one is drawn";
    EXPECT_NEAR(zoomer.Scale(), 20004.0 / 14145.0, 1e-9);
    ExpectAntennaCentred(QSize(400, 400));

    ASSERT_TRUE(WaitSharp());
    EXPECT_EQ(zoomer.RadiusKm(), 14145);
    EXPECT_EQ(zoomer.Picture().size(), QSize(400, 400));
    EXPECT_EQ(zoomer.Scale(), 1.0);
    const mapmaker::MapGeoref drawn
        = mapmaker::GeorefOf(mapmaker::MapRequest { "KO85ts", 400, 14145 });
    EXPECT_EQ(zoomer.Georef().metresPerPixel, drawn.metresPerPixel)
        << "distances are read on the map drawn";
    ExpectAntennaCentred(QSize(400, 400));
    ASSERT_EQ(draw.Count(), 1u);
    EXPECT_EQ(draw.asked[0], (mapmaker::MapRequest { "KO85ts", 400, 14145 }));

    // Two steps before the first is drawn: the second is what is shown, scaled from the last
    // map drawn in the meantime.
    ASSERT_TRUE(zoomer.In());
    ASSERT_TRUE(zoomer.In());
    EXPECT_NEAR(zoomer.Scale(), 2.0, 0.001);
    ASSERT_TRUE(WaitSharp());
    EXPECT_EQ(zoomer.RadiusKm(), 7072);
    EXPECT_EQ(zoomer.Georef().metresPerPixel,
        mapmaker::GeorefOf(mapmaker::MapRequest { "KO85ts", 400, 7072 }).metresPerPixel);
}

TEST_F(MapZoomerTest, HomeShowsTheMapFileAgainWithoutDrawing)
{
    Load();
    ASSERT_TRUE(zoomer.In());
    ASSERT_TRUE(WaitSharp());
    const std::size_t drawn = draw.Count();
    ASSERT_TRUE(zoomer.Home());
    EXPECT_TRUE(zoomer.Sharp());
    EXPECT_EQ(zoomer.Picture(), FilePicture());
    EXPECT_EQ(zoomer.Scale(), 1.0);
    EXPECT_EQ(zoomer.Georef().metresPerPixel, mapmaker::GeorefOf(kMade).metresPerPixel);
    EXPECT_FALSE(zoomer.Home()) << "at home already";
    EXPECT_TRUE(RunQueued());
    EXPECT_EQ(draw.Count(), drawn);
}

TEST_F(MapZoomerTest, StopsAtTheWholeEarthAndAt500Km)
{
    Load();
    EXPECT_FALSE(zoomer.Out());
    int steps = 0;
    while (zoomer.In())
        ++steps;
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(zoomer.RadiusKm(), 500);
    ASSERT_TRUE(WaitSharp());
    EXPECT_EQ(zoomer.Georef().metresPerPixel,
        mapmaker::GeorefOf(mapmaker::MapRequest { "KO85ts", 400, 500 }).metresPerPixel);
    EXPECT_LT(draw.Count(), 11u) << "steps between were replaced before they were drawn";
}

TEST_F(MapZoomerTest, AWiderViewGetsAMapOfItsShorterSide)
{
    Load(kMade, QSize(1000, 800));
    EXPECT_FALSE(zoomer.Sharp());
    // The labels' margin outside the rim does not grow with the map: the rim of the 400-pixel
    // map (174 pixels from the antenna) is scaled to where the 800-pixel one has it (374).
    EXPECT_NEAR(zoomer.Scale(), 374.0 / 174.0, 1e-9)
        << "the 400-pixel map scaled to the view until drawn again";
    ASSERT_TRUE(WaitSharp());
    EXPECT_EQ(zoomer.Picture().size(), QSize(800, 800));
    EXPECT_EQ(zoomer.Scale(), 1.0);
    ExpectAntennaCentred(QSize(1000, 800));
    zoomer.SetView(QSize(400, 400));
    EXPECT_TRUE(zoomer.Sharp()) << "back at the map file's size: its own picture";
    EXPECT_EQ(zoomer.Picture(), FilePicture());
}

TEST_F(MapZoomerTest, APictureNotMadeFromALocatorIsNotZoomed)
{
    mapmaker::MapGeoref scaled = mapmaker::GeorefOf(kMade);
    scaled.metresPerPixel *= 1.5;
    const std::optional<mapmaker::MapGeoref> placings[] = { std::nullopt, scaled };
    for (const auto& georef : placings) {
        zoomer.SetView(QSize(800, 800));
        zoomer.SetMap(FilePicture(), georef);
        EXPECT_FALSE(zoomer.Zoomable());
        EXPECT_FALSE(zoomer.In());
        EXPECT_FALSE(zoomer.Out());
    }
    // Nor one whose picture is not the size its side files were written for.
    zoomer.SetMap(FilePicture(500), mapmaker::GeorefOf(kMade));
    EXPECT_FALSE(zoomer.Zoomable());
    EXPECT_TRUE(RunQueued());
    EXPECT_EQ(draw.Count(), 0u);
}

} // namespace
