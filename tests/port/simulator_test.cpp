// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/protocol.h"
#include "port/comport.h"
#include "tests/support/loop_dispatcher.h"
#include "tests/support/simulator.h"
#include "tests/support/waiting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zoravek {
namespace {

    namespace fs = std::filesystem;
    using testing::kPatience;

    using testing::Simulator;

    bool LinkExists(const std::string& path)
    {
        struct stat st
        {
        };
        return ::lstat(path.c_str(), &st) == 0;
    }

    // The port on the simulator's line, reading every report as the window does.
    class SimulatorTest : public ::testing::Test
    {
    protected:
        void Connect(Simulator& sim)
        {
            ASSERT_TRUE(sim.Ready());
            port.OnRxFlag = [this](TComPort& sender) {
                std::string text;
                sender.ReadStr(text, line::kReportReadCount);
                reports.push_back(text);
                sender.ClearBuffer(true, false);
            };
            port.OnLineLost = [this](TComPort&, const EComPort&) { ++lost; };
            port.SetPort(sim.Link());
            port.Open();
        }

        // Runs the window's side until `more` further reports have come; returns the last.
        std::string Next(std::size_t more = 1)
        {
            const auto wanted = reports.size() + more;
            if (!loop.RunUntil([&] { return reports.size() >= wanted; }, kPatience))
                return "(no report)";
            return reports.back();
        }

        static int Azimuth(const std::string& report)
        {
            if (report.size() != 4 || report[3] != '\r')
                return -1;
            return std::stoi(report.substr(0, 3));
        }

        LoopDispatcher loop;
        TComPort port { loop };
        std::vector<std::string> reports;
        int lost = 0;
    };

    TEST_F(SimulatorTest, TurnsTowardTheCommandAndStopsOnTheStopFrame)
    {
        Simulator sim({ "--start", "180", "--speed", "20", "--interval", "20" });
        Connect(sim);
        ASSERT_TRUE(loop.RunUntil(
            [&] { return !reports.empty() && reports.back() == "180\r"; }, kPatience));

        SendCommandFrame(port, BuildCommandFrame(300));
        ASSERT_TRUE(loop.RunUntil(
            [&] { return !reports.empty() && Azimuth(reports.back()) >= 190; }, kPatience));
        SendStopFrame(port);

        // Reports already on their way may still show it moving; then it stands.
        int stoppedAt = -1;
        int same = 0;
        while (same < 5) {
            const int azimuth = Azimuth(Next());
            ASSERT_GT(azimuth, 0);
            same = azimuth == stoppedAt ? same + 1 : 0;
            stoppedAt = azimuth;
        }
        EXPECT_GE(stoppedAt, 190);
        EXPECT_LT(stoppedAt, 300);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Azimuth(Next()), stoppedAt);

        std::vector<int> azimuths;
        for (const auto& report : reports)
            azimuths.push_back(Azimuth(report));
        EXPECT_TRUE(std::is_sorted(azimuths.begin(), azimuths.end())) << "turned back";
        EXPECT_EQ(lost, 0);
    }

    TEST_F(SimulatorTest, TurnsTheLongWayRoundAndReportsNorthAs360)
    {
        Simulator sim({ "--start", "350", "--speed", "400", "--interval", "10" });
        Connect(sim);
        ASSERT_TRUE(loop.RunUntil(
            [&] { return !reports.empty() && reports.back() == "350\r"; }, kPatience));
        reports.clear();

        // From 350 to 10 the end stop at north sends it back through south.
        SendCommandFrame(port, BuildCommandFrame(10));
        ASSERT_TRUE(loop.RunUntil(
            [&] { return !reports.empty() && reports.back() == "010\r"; }, kPatience));
        std::vector<int> azimuths;
        for (const auto& report : reports)
            azimuths.push_back(Azimuth(report));
        EXPECT_TRUE(std::is_sorted(azimuths.rbegin(), azimuths.rend())) << "wrapped past north";
        EXPECT_TRUE(std::any_of(
            azimuths.begin(), azimuths.end(), [](int a) { return a >= 170 && a <= 190; }));

        SendCommandFrame(port, BuildCommandFrame(0));
        ASSERT_TRUE(loop.RunUntil(
            [&] { return !reports.empty() && reports.back() == "360\r"; }, kPatience));
        EXPECT_EQ(Next(3), "360\r");
        EXPECT_EQ(std::count(reports.begin(), reports.end(), "000\r"), 0);
    }

    TEST_F(SimulatorTest, InjectsMalformedAndShortReports)
    {
        // Reports well apart, so a short one is not joined to the next by the read.
        Simulator sim({ "--start", "45", "--interval", "200", "--malformed", "3", "--short", "2" });
        Connect(sim);
        Next(6);
        EXPECT_NE(std::find(reports.begin(), reports.end(), "x?!\r"), reports.end());
        EXPECT_NE(std::find(reports.begin(), reports.end(), "45\r"), reports.end());
        EXPECT_NE(std::find(reports.begin(), reports.end(), "045\r"), reports.end());
    }

    TEST_F(SimulatorTest, HangingUpLosesTheLineOnceAndRemovesTheLink)
    {
        Simulator sim({ "--interval", "20", "--hangup-after", "20" });
        Connect(sim);
        ASSERT_TRUE(loop.RunUntil([&] { return lost > 0; }, kPatience));
        EXPECT_EQ(sim.Wait(), 0);
        EXPECT_FALSE(LinkExists(sim.Link()));
        loop.RunUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(lost, 1);
    }

    TEST_F(SimulatorTest, StopsOnSignalAndRemovesItsLink)
    {
        Simulator sim({});
        ASSERT_TRUE(sim.Ready());
        EXPECT_EQ(sim.Stop(), 0);
        EXPECT_FALSE(LinkExists(sim.Link()));
    }

} // namespace
} // namespace zoravek
