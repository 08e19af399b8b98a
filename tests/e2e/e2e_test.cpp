// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window against the simulated rotator controller, as an operator uses it.

#include "ui/errorbox.h"
#include "ui/form1.h"

#include "tests/support/qtwait.h"
#include "tests/support/simulator.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;

namespace {

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link = (dir / "rotator").string();
        map = (dir / "map.bmp").string();
        SavePlainMap(map, QColor(200, 220, 240));
        std::ofstream(dir / "options.ini")
            << "[ComPort]\nComPort1=" << link << "\n[Image]\nImage1=" << map << "\n";
    }
    void TearDown() override
    {
        form.reset();
        sim.reset();
    }

    TForm1& Start(std::vector<std::string> simArgs)
    {
        sim = std::make_unique<Simulator>(simArgs, link);
        EXPECT_TRUE(sim->Ready());
        settings = std::make_unique<TIniFile>((dir / "options.ini").string());
        form = std::make_unique<TForm1>(*settings, tracking, WithNoHostPorts());
        auto handle = View().Port().OnRxFlag;
        View().Port().OnRxFlag = [this, handle](TComPort& port) {
            handle(port);
            ++handOvers;
        };
        form->show();
        return *form;
    }

    // The antenna has come to rest: its azimuth the same over several reports.
    bool Resting()
    {
        return WaitForSteady([&] { return handOvers; }, [&] { return tracking.currentAzimuth; });
    }

    WindowView View() const { return WindowView(*form); }
    std::string Label1() const { return View().Label1(); }
    QColor Pixel(int x, int y) const { return View().Pixel(x, y); }

    TempFolder folder { "e2e" };
    const fs::path& dir = folder.Path();
    ErrorBoxes errorBoxes;
    std::vector<std::string>& boxes = errorBoxes.messages;
    std::string link;
    std::string map;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<TIniFile> settings;
    TrackingState tracking;
    std::unique_ptr<TForm1> form;
    long handOvers = 0; // reports the port has handed over to the window
};

TEST_F(EndToEnd, ClickTurnsTheAntennaAndTheLinesFollow)
{
    Start({ "--start", "180", "--speed", "60", "--interval", "40" });
    ASSERT_TRUE(View().PortOpen()) << (boxes.empty() ? "" : boxes.front());
    ASSERT_TRUE(WaitFor([&] { return Label1() == "Азимут: 180"; }));
    EXPECT_EQ(Pixel(200, 300), QColor(255, 0, 0)) << "red line toward 180";

    // Up and to the right: azimuth 45, the blue line reaching past the bearing radius.
    View().ClickMap(399, 1);
    EXPECT_EQ(tracking.targetAzimuth, 45);
    ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth < 170 && tracking.moving == 1; }));
    EXPECT_EQ(Pixel(390, 10), QColor(0, 0, 255)) << "blue line stays while turning";

    ASSERT_TRUE(WaitFor([&] { return tracking.moving == 0; }));
    EXPECT_LE(std::abs(tracking.currentAzimuth - 45), 5);
    EXPECT_EQ(Pixel(390, 10), QColor(200, 220, 240)) << "arrival clears the blue line";

    // Toward 270, then stop half-way: the antenna stays where it stopped.
    View().ClickMap(0, 200);
    ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth > 100; }));
    View().PressStop();
    EXPECT_EQ(tracking.moving, 0);
    ASSERT_TRUE(Resting()) << "still turning after the stop, at " << tracking.currentAzimuth;
    EXPECT_LT(tracking.currentAzimuth, 265);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace
