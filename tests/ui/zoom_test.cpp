// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom on made maps: the steps and their bounds, and maps drawn again on a thread of their own
// coming back to the window thread.

#include "aim/aim.h"
#include "core/geometry.h"
#include "mapmaker/georef.h"
#include "mapmaker/mapmaker.h"
#include "ui/aimentry.h"
#include "ui/beamwedge.h"
#include "ui/form1.h"
#include "ui/mapviewport.h"
#include "ui/mapzoom.h"
#include "ui/pointerreadout.h"

#include "tests/support/files.h"
#include "tests/support/qtwait.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

using namespace zoravek;
using namespace zoravek::testing;
namespace fs = std::filesystem;

namespace {

// Tests zooming in layers: the radius steps of MapZoom, the hand-over of drawn maps by
// MapRedrawer, MapZoomer choosing picture, scale and georeference, and the real window driven by
// keys, wheel and clicks. A step changes the radius and the scale at once, while the picture stays
// the old one until a map drawn on another thread comes back. Tests therefore check the scale
// straight after a step and wait for Sharp() before they look at the new picture or its
// georeference. The helpers StepsIn and StepsOut walk to a bound and list the radii reached,
// without the one they start from.
std::vector<int> StepsIn(MapZoom& zoom)
{
    std::vector<int> radii;
    while (zoom.In())
        radii.push_back(zoom.RadiusKm());
    return radii;
}

// Relies on Out() returning false at the bound; that ends the loop. The last radius listed is thus
// the bound itself.
std::vector<int> StepsOut(MapZoom& zoom)
{
    std::vector<int> radii;
    while (zoom.Out())
        radii.push_back(zoom.RadiusKm());
    return radii;
}

// Each step divides by the square root of two: 20004 gives 14145, then 10002. The step after 625
// would be 442 and is held at 500. The way out from 500 goes to 625, not to 500 × 1.414 = 707, so
// the radii are those of the steps and not worked out from the current one.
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

    // in must match in full, while out holds only the first radii expected. For the home of 100 km
    // it stops at 566 although the steps go on to the whole Earth.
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
        // The same zoom serves all rows, so SetHome must also drop the steps left by the row
        // before.
        zoom.SetHome(c.home);
        EXPECT_EQ(StepsIn(zoom), c.in);
        // The result is not checked: with a home of 100 km no step in was possible, so the zoom is
        // at home already and Home() returns false.
        zoom.Home();
        EXPECT_EQ(zoom.RadiusKm(), c.home) << "Home is the map as made";
        const std::vector<int> out = StepsOut(zoom);
        // The shorter of the two lengths is taken so that a list that is too short fails the
        // comparison instead of being read past its end.
        EXPECT_EQ(
            std::vector<int>(out.begin(), out.begin() + std::min(out.size(), c.out.size())), c.out);
        EXPECT_EQ(out.back(), 20004);
        // From the whole Earth back in as far as it goes. A map made at 100 km ends at its own
        // 100, the one of 2500 at the bound of 500.
        while (zoom.In()) { }
        EXPECT_EQ(zoom.RadiusKm(), std::min(c.home, MapZoom::kClosestKm));
    }
}

// The shorter side is held between 200 and 2000 and made even: 120 becomes 200, 2160 becomes 2000
// and 1001 becomes 1000.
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
    // Both lists are declared before the redrawer and so outlive it, since its callback writes to
    // them by reference.
    std::vector<mapmaker::RenderedMap> drawn;
    std::vector<QThread*> on;
    // Stands in for the real map maker: an image of the size asked for is enough to tell the
    // requests apart, and its pixels are never looked at.
    MapRedrawer redrawer(nullptr, [](const mapmaker::MapRequest& request, std::stop_token) {
        return QImage(request.size, request.size, QImage::Format_RGB32);
    });
    redrawer.OnDrawn = [&](mapmaker::RenderedMap map) {
        drawn.push_back(std::move(map));
        on.push_back(QThread::currentThread());
    };
    redrawer.Request(mapmaker::MapRequest { "KO85ts", 300, 5000 });
    const std::uint64_t newest = redrawer.Request(mapmaker::MapRequest { "KO85ts", 320, 2500 });
    // Whether the first map is delivered too depends on timing, so the wait is for the newest
    // ticket and not for a number of maps.
    ASSERT_TRUE(WaitFor([&] { return !drawn.empty() && drawn.back().ticket == newest; }));
    EXPECT_EQ(drawn.back().request.radiusKm, 2500);
    EXPECT_EQ(drawn.back().image.size(), QSize(320, 320));
    // Holds for each map delivered, not just the last. It is also why the callback can fill the
    // lists without a lock.
    for (QThread* thread : on)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

// Maps drawn at once, each of one colour, with what was asked for kept.
struct QuickDraw
{
    // Guards asked, which the drawing thread appends to while the test thread counts.
    std::mutex lock;
    std::vector<mapmaker::MapRequest> asked;

    mapmaker::MapRenderer::Draw Draw()
    {
        // The function keeps a pointer to this object, so the object must outlive whatever draws
        // with it.
        return [this](const mapmaker::MapRequest& request, std::stop_token) {
            {
                const std::lock_guard guard(lock);
                asked.push_back(request);
            }
            QImage image(request.size, request.size, QImage::Format_RGB32);
            // Green and blue of 100 keep these maps different from FilePicture at any radius. The
            // red follows the radius: 14145 % 256 is 65.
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

// The map file used throughout: 400 pixels a side, which is the design size, and 20004 km, the
// farthest radius the zoom allows. Zooming out from it is therefore refused at once.
const mapmaker::MapRequest kMade { "KO85ts", 400, 20004 };

// One colour that the drawn maps do not have, so comparing pictures tells the file's own from one
// drawn again.
QImage FilePicture(int size = 400)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    return image;
}

// Runs MapZoomer without a window. draw is declared before zoomer because zoomer calls into it
// from its drawing thread and must be destroyed first.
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

    // The view is set before the map, so the size to draw for is known when the map arrives. With
    // the defaults both are 400 pixels and nothing has to be drawn.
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
        // Built from the picture and scale shown at this moment, so the check serves both the old
        // map scaled and the new one at 1:1.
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
    // 20004 / 14145 is about 1.414: the old picture is enlarged by as much as the radius shrank.
    EXPECT_NEAR(zoomer.Scale(), 20004.0 / 14145.0, 1e-9);
    ExpectAntennaCentred(QSize(400, 400));

    ASSERT_TRUE(WaitSharp());
    EXPECT_EQ(zoomer.RadiusKm(), 14145);
    EXPECT_EQ(zoomer.Picture().size(), QSize(400, 400));
    // The new picture already has the new radius, so the scale has to fall back to 1 together with
    // the change of picture. Keeping the old scale would zoom twice.
    EXPECT_EQ(zoomer.Scale(), 1.0);
    const mapmaker::MapGeoref drawn
        = mapmaker::GeorefOf(mapmaker::MapRequest { "KO85ts", 400, 14145 });
    EXPECT_EQ(zoomer.Georef().metresPerPixel, drawn.metresPerPixel)
        << "distances are read on the map drawn";
    ExpectAntennaCentred(QSize(400, 400));
    // Fatal, since the next line takes the first request. Reading it without the lock works here
    // because that one map has been drawn and delivered.
    ASSERT_EQ(draw.Count(), 1u);
    EXPECT_EQ(draw.asked[0], (mapmaker::MapRequest { "KO85ts", 400, 14145 }));

    // Two steps before the first is drawn: the second is what is shown, scaled from the last
    // map drawn in the meantime.
    ASSERT_TRUE(zoomer.In());
    ASSERT_TRUE(zoomer.In());
    // Measured from the last map drawn, 14145 / 7072 = 2.0001, hence the wider tolerance. Measured
    // from the map file it would be about 2.83.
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
    // Counted before going home, so that a drawing started by Home() would show as a difference at
    // the end.
    const std::size_t drawn = draw.Count();
    ASSERT_TRUE(zoomer.Home());
    EXPECT_TRUE(zoomer.Sharp());
    EXPECT_EQ(zoomer.Picture(), FilePicture());
    EXPECT_EQ(zoomer.Scale(), 1.0);
    EXPECT_EQ(zoomer.Georef().metresPerPixel, mapmaker::GeorefOf(kMade).metresPerPixel);
    EXPECT_FALSE(zoomer.Home()) << "at home already";
    // Work queued for the window thread gets its turn before the count is compared.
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
    // The same eleven radii as in the MapZoom test, from 14145 down to 500.
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(zoomer.RadiusKm(), 500);
    ASSERT_TRUE(WaitSharp());
    EXPECT_EQ(zoomer.Georef().metresPerPixel,
        mapmaker::GeorefOf(mapmaker::MapRequest { "KO85ts", 400, 500 }).metresPerPixel);
    // QuickDraw counts only the requests it is called for, so one replaced while it waited leaves
    // no trace in the count.
    EXPECT_LT(draw.Count(), 11u) << "steps between were replaced before they were drawn";
}

TEST_F(MapZoomerTest, AWiderViewGetsAMapOfItsShorterSide)
{
    // The margin is 26 pixels at either size: 200 - 26 = 174 and 400 - 26 = 374. The scale
    // expected is thus about 2.149 and not 800 / 400 = 2.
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
    // A scale that no longer agrees with what the locator, size and radius give, so the map cannot
    // be drawn again to match the picture.
    scaled.metresPerPixel *= 1.5;
    const std::optional<mapmaker::MapGeoref> placings[] = { std::nullopt, scaled };
    for (const auto& georef : placings) {
        // A view larger than the picture would call for a redraw if the map were zoomable, which
        // gives the count of zero at the end its meaning.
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

// The real window with Fit, on a whole-world map made from KO85ts at the design size.
class ZoomWindowTest : public ::testing::Test
{
protected:
    // The map is made once for the whole suite and only read by the tests. MakeMapFile returns the
    // error text, empty when the file was written.
    static void SetUpTestSuite()
    {
        made_ = std::make_unique<TempFolder>("zoom-maps");
        madeMap_ = (made_->Path() / "KO85ts-400.bmp").string();
        ASSERT_EQ(mapmaker::MakeMapFile(kMade, madeMap_), "");
    }
    static void TearDownTestSuite() { made_.reset(); }
    // Closes the window while the settings and the tracking state it was given by reference still
    // exist.
    void TearDown() override { form.reset(); }

    // Writes the options, then opens the window on them. extra lands after the [Image] section, so
    // it has to bring its own section header.
    TForm1& Start(const std::string& map, bool fit = true, const std::string& extra = "")
    {
        std::ofstream(folder.Path() / "options.ini")
            << "[Map]\nFit=" << (fit ? 1 : 0) << "\n[Image]\nImage1=" << map << "\n"
            << extra;
        settings = std::make_unique<TIniFile>((folder.Path() / "options.ini").string());
        FormOptions options;
        options.listPorts = NoHostPorts;
        // A fixed screen of 1920 by 1080, so the window's size and place do not depend on the
        // machine running the tests.
        options.screens = [] {
            return ScreenLayout { { QRect(0, 0, 1920, 1080) }, QRect(0, 0, 1920, 1050) };
        };
        form = std::make_unique<TForm1>(*settings, tracking, options);
        form->show();
        // Not fatal, because the ASSERT macros return without a value and this function has to
        // return the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return *form;
    }
    void Key(int key) { QTest::keyClick(form.get(), static_cast<Qt::Key>(key)); }
    bool WaitSharp()
    {
        return WaitFor([&] { return form->Zoom->Sharp(); });
    }
    // The view as painted, see-through pixels left transparent.
    QImage Painted()
    {
        QImage shown(form->Image1->size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        // Leaving out DrawWindowBackground is what keeps the see-through pixels transparent; the
        // default flags would paint the window behind them.
        form->Image1->render(&shown, {}, {}, QWidget::DrawChildren);
        return shown;
    }
    // Every pixel of the map that is not its see-through white shows at 1:1 in the 400 by 400
    // view; the count of those that do not.
    static int Unlike(const QImage& shown, const QImage& map)
    {
        // The map's pixels are opaque, so the alpha of the painted pixel is set before comparing.
        // Nothing is shifted or scaled here: a map one pixel off its place shows up as a large
        // count.
        int unlike = 0;
        for (int y = 0; y < map.height(); ++y)
            for (int x = 0; x < map.width(); ++x)
                if (map.pixel(x, y) != qRgb(255, 255, 255)
                    && (shown.pixel(x, y) | 0xff000000u) != map.pixel(x, y))
                    ++unlike;
        return unlike;
    }
    // Sends a mouse move to the map and returns the text shown for it, or an empty string when the
    // readout is missing or hidden.
    std::string ReadoutAt(QPoint at)
    {
        QMouseEvent move(QEvent::MouseMove, at, form->Image1->mapToGlobal(at), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form->Image1, &move);
        auto* readout = form->Image1->findChild<PointerReadout*>();
        return readout && readout->isVisible() ? readout->text().toStdString() : std::string();
    }

    static inline std::unique_ptr<TempFolder> made_;
    static inline std::string madeMap_;
    TempFolder folder { "zoom" };
    ErrorBoxes errorBoxes;
    std::unique_ptr<TIniFile> settings;
    TrackingState tracking;
    // Declared last and so destroyed first, ahead of the objects it refers to.
    std::unique_ptr<TForm1> form;
};

TEST_F(ZoomWindowTest, StepsDrawTheMapAgainAroundTheAntennaAndHomeShowsTheFile)
{
    TForm1& f = Start(madeMap_);
    ASSERT_EQ(f.Image1->size(), QSize(400, 400));
    ASSERT_TRUE(f.Zoom->Zoomable());
    EXPECT_FALSE(f.Image1->Zoomed()) << "the whole map at the design size, as without the zoom";
    // Drawn afresh from the request the file was made from, so it serves as the expected content
    // of the file.
    const QImage file = mapmaker::MakeMap(kMade);
    EXPECT_EQ(Unlike(Painted(), file), 0);

    const int radii[] = { 14145, 10002 };
    for (const int radius : radii) {
        Key(Qt::Key_Plus);
        EXPECT_EQ(f.Zoom->RadiusKm(), radius);
        EXPECT_TRUE(f.Image1->Zoomed());
        // At once, before the map is drawn again: clicks, lines and the readout already go by
        // the new scale, the map file's kilometre as long as the new map's.
        EXPECT_NEAR(f.Image1->Viewport().Scale(), 20004.0 / radius, 1e-9);
        ASSERT_TRUE(WaitSharp()) << radius;
        EXPECT_EQ(f.Image1->Sharp().size(), QSize(400, 400));
        // Compared with a map made independently for the same request, which catches a wrong
        // radius as well as a wrong position.
        EXPECT_EQ(
            Unlike(Painted(), mapmaker::MakeMap(mapmaker::MapRequest { "KO85ts", 400, radius })), 0)
            << "the map drawn again shows at 1:1, its station on the antenna, at " << radius;
    }
    Key(Qt::Key_Minus);
    EXPECT_EQ(f.Zoom->RadiusKm(), 14145);
    ASSERT_TRUE(WaitSharp());

    Key(Qt::Key_Home);
    EXPECT_TRUE(f.Zoom->AtHome());
    EXPECT_FALSE(f.Image1->Zoomed());
    EXPECT_TRUE(f.Image1->Sharp().isNull()) << "the map file itself, not drawn again";
    EXPECT_EQ(Unlike(Painted(), file), 0);
    EXPECT_TRUE(errorBoxes.messages.empty());
}

TEST_F(ZoomWindowTest, ALargerWindowGetsTheMapDrawnAtItsSize)
{
    TForm1& f = Start(madeMap_);
    // The part of the window that is not map keeps its height, so adding 400 to the design height
    // makes the view 800 by 800.
    f.resize(800, 800 + TForm1::kClientHeight - 400);
    ASSERT_EQ(f.Image1->size(), QSize(800, 800));
    ASSERT_TRUE(WaitSharp());
    EXPECT_EQ(f.Image1->Sharp().size(), QSize(800, 800));
    EXPECT_EQ(
        Unlike(Painted(), mapmaker::MakeMap(mapmaker::MapRequest { "KO85ts", 800, 20004 })), 0)
        << "the whole Earth drawn again at the view's size, not the 400-pixel file scaled";
    Key(Qt::Key_Plus);
    ASSERT_TRUE(WaitSharp());
    EXPECT_EQ(
        Unlike(Painted(), mapmaker::MakeMap(mapmaker::MapRequest { "KO85ts", 800, 14145 })), 0);

    // Back at the design size, still zoomed: drawn again at that size.
    f.resize(400, TForm1::kClientHeight);
    ASSERT_TRUE(WaitSharp());
    EXPECT_EQ(
        Unlike(Painted(), mapmaker::MakeMap(mapmaker::MapRequest { "KO85ts", 400, 14145 })), 0);
    Key(Qt::Key_Home);
    EXPECT_TRUE(f.Image1->Sharp().isNull());
    EXPECT_FALSE(f.Image1->Zoomed());
}

// Zoomed in a wider window, the map file reaches far past the map drawn for the view: a line and
// the wedge end at the edge of what is drawn, never over the window beside the map.
TEST_F(ZoomWindowTest, LinesOnAZoomedMapEndWhereTheMapDrawnForTheViewEnds)
{
    TForm1& f = Start(madeMap_, true, "[Rotator]\nBeamWidth=40\n");
    // Only the width grows. The shorter side stays 400, so the map drawn for the view is 400
    // pixels wide in the middle of 800.
    f.resize(800, TForm1::kClientHeight);
    ASSERT_EQ(f.Image1->size(), QSize(800, 400));
    const QColor red(255, 0, 0);
    // Given in pixels of the map file: 180 from the antenna at 200. At twice the scale that is 360
    // from the view's centre at 400, hence 760.
    f.Image1->DrawLine(red, QPoint(200, 200), QPoint(380, 200)); // east from the antenna
    auto* wedge = f.Image1->findChild<BeamWedge*>();
    ASSERT_NE(wedge, nullptr);
    wedge->ShowBearing(270); // west, clear of the line
    // Two steps of the square root of two make exactly the factor of 2 that the positions below
    // are worked out with.
    Key(Qt::Key_Plus);
    Key(Qt::Key_Plus);
    ASSERT_TRUE(WaitSharp());
    // Twice the scale: the line reaches x = 760, the map drawn for the view 200..599.
    ASSERT_EQ(f.Image1->PictureArea(), QRect(200, 0, 400, 400));
    const QImage shown = Painted();
    EXPECT_EQ(shown.pixelColor(590, 200), red);
    for (const int x : { 610, 700, 750 })
        EXPECT_NE(shown.pixelColor(x, 200), red) << x;
    // The wedge as well: beside the map, the window as it is away from the wedge.
    EXPECT_EQ(shown.pixel(100, 230), shown.pixel(100, 390)) << "the wedge beside the map";
}

TEST_F(ZoomWindowTest, TheWheelAndTheKeysStopAtTheWholeEarthAndAt500Km)
{
    TForm1& f = Start(madeMap_);
    Key(Qt::Key_Minus);
    EXPECT_EQ(f.Zoom->RadiusKm(), 20004);
    EXPECT_FALSE(View(f).Entry().isVisible()) << "on a made map with Fit, − zooms";
    EXPECT_FALSE(f.Image1->Zoomed());

    // Qt gives the wheel's turn in eighths of a degree, and 120 is one notch of an ordinary mouse.
    const auto wheel = [&](int eighths) {
        const QPointF at(200, 200);
        QWheelEvent event(at, f.Image1->mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.Image1, &event);
    };
    wheel(60);
    EXPECT_EQ(f.Zoom->RadiusKm(), 20004) << "half a notch of a touchpad";
    // The two halves add up to 120 and make one step, so the remainder of the first must be kept
    // between events.
    wheel(60);
    EXPECT_EQ(f.Zoom->RadiusKm(), 14145);
    // Ten steps lead from 14145 to 500, so the last two notches push against the bound.
    for (int i = 0; i < 12; ++i)
        wheel(120);
    EXPECT_EQ(f.Zoom->RadiusKm(), 500);
    Key(Qt::Key_Plus);
    EXPECT_EQ(f.Zoom->RadiusKm(), 500);
    ASSERT_TRUE(WaitSharp());
    EXPECT_EQ(Unlike(Painted(), mapmaker::MakeMap(mapmaker::MapRequest { "KO85ts", 400, 500 })), 0);
}

TEST_F(ZoomWindowTest, AChosenBitmapOrAMapWithoutFitIsNotZoomed)
{
    const std::string plain = (folder.Path() / "plain.bmp").string();
    ASSERT_TRUE(SavePlainMap(plain, QColor(40, 120, 40)));
    // Each row lacks one of the two conditions for zooming: a map made by the program, and Fit.
    const struct
    {
        const char* name;
        std::string map;
        bool fit;
    } rows[] = {
        { "a bitmap of the operator's own, with Fit", plain, true },
        { "a made map without Fit", madeMap_, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The old window goes first, because Start replaces the settings it still refers to.
        form.reset();
        TForm1& f = Start(row.map, row.fit);
        const MapViewport before = f.Image1->Viewport();
        Key(Qt::Key_Plus);
        {
            const QPointF at(200, 200);
            QWheelEvent event(at, f.Image1->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(f.Image1, &event);
        }
        EXPECT_FALSE(f.Image1->Zoomed());
        EXPECT_EQ(f.Image1->Viewport(), before) << "scaled as Fit scales it, or not at all";
        EXPECT_TRUE(f.Image1->Sharp().isNull());
        Key(Qt::Key_Minus);
        // With no zoom to serve, the key falls through to the target entry, unlike on a made map
        // with Fit.
        EXPECT_TRUE(View(f).Entry().isVisible()) << "− opens \"Цель:\" as it always has";
        EXPECT_TRUE(RunQueued());
    }
}

TEST_F(ZoomWindowTest, TheReadoutAndClicksOnAZoomedMapTakeThePointUnderThePointer)
{
    TForm1& f = Start(madeMap_);
    // Read before zooming and used only in the failure message, to show what the unzoomed map says
    // at that point.
    const std::string before = ReadoutAt({ 302, 200 });
    // Four steps make a factor of 4: 20004 / 4 = 5001.
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Plus);
    ASSERT_EQ(f.Zoom->RadiusKm(), 5001);
    // 102 pixels right of the antenna on the map of 5001 km drawn for the view: 25.5 pixels of
    // the whole-Earth map, not the whole pixel a click there stands for.
    const std::string expected = "90°, "
        + Kilometres(
            102 * mapmaker::GeorefOf(mapmaker::MapRequest { "KO85ts", 400, 5001 }).metresPerPixel)
        + ", ";
    // Checks only how the text begins. This first reading is taken without waiting for the redraw,
    // so it has to hold on the scaled old map too.
    EXPECT_EQ(ReadoutAt({ 302, 200 }).rfind(expected, 0), 0u)
        << ReadoutAt({ 302, 200 }) << " (at the whole Earth: " << before << ")";
    ASSERT_TRUE(WaitSharp());
    EXPECT_EQ(ReadoutAt({ 302, 200 }).rfind(expected, 0), 0u) << "the same once drawn again";

    // Four times as close: a click three pixels right of and ten above the antenna aims where
    // one four times as far would at the whole Earth, not at the whole pixel it falls in there.
    View(f).ClickMap(203, 190);
    const auto farther = AzimuthFromPoint(MapPoint { 212, 160 }, MapPoint { 200, 200 });
    ASSERT_TRUE(farther);
    // In the file's pixels the click is 0.75 right and 2.5 above. Times four that is 3 and 10, the
    // same direction as 12 and 40, about 17 degrees; rounding to whole pixels first would turn the
    // bearing.
    EXPECT_EQ(tracking.targetAzimuth, *farther);
    const QImage shown = Painted();
    EXPECT_EQ(shown.pixel(202, 190) | 0xff000000u, qRgb(0, 0, 255))
        << "the blue line reaches the pixel clicked";
    // A line ending on a whole row of the file, 197, would reach row 200 - 3 × 4 = 188, two rows
    // beyond the click.
    EXPECT_NE(shown.pixel(199, 188) | 0xff000000u, qRgb(0, 0, 255))
        << "not the whole design pixel's corner";
    // The degree sign is part of the prefix, so that 17 cannot pass for the start of a longer
    // number such as 175.
    EXPECT_EQ(ReadoutAt({ 203, 190 }).rfind(std::to_string(*farther) + "°", 0), 0u);
}

} // namespace
