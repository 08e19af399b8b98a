// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom on made maps: the steps and their bounds, and maps drawn again on a thread of their own
// coming back to the window thread.

#include "ui/mapzoom.h"

#include "tests/support/qtwait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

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

} // namespace
