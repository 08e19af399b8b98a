// SPDX-License-Identifier: GPL-3.0-or-later
// The station's programs and network control on a station without a window: what WSJT-X and a
// logger name reaches the line as a program's turn, a stop stops, the heading goes back, and a
// rotctld client's P and p are the station's.

#include "net/netcontrol.h"
#include "net/stationprograms.h"
#include "net/udp.h"
#include "station/station.h"

#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/qtwait.h"
#include "tests/support/station_fakes.h"
#include "tests/support/wsjtx_datagram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;
using namespace std::chrono_literals;

namespace {

// Members are built in the order they stand and torn down in reverse, so the programs go before
// the station they were given, and the station goes before its listener, map and line.
class Programs : public ::testing::Test
{
protected:
    // The port is picked in the constructor body, when all members exist, so a program started
    // later already has a line to turn on.
    Programs() { station.PickPort(line.SlavePath()); }
    std::string Start(const std::string& network)
    {
        const fs::path path = folder.Path() / "options.ini";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path goes to TIniFile.
        std::ofstream(path) << "[Network]\n" << network;
        const TIniFile settings(path.string());
        // This stands in for the bearing calculation: it notes the call and answers 60 for
        // whatever locator it is given. It is set before Start so that the first datagram already
        // finds it.
        programs.Plan = [this](const std::string& call, const std::string&) {
            planned.push_back(call);
            return 60;
        };
        return programs.Start(settings);
    }
    // Each call opens its own socket and closes it on return. The datagram then waits at the
    // receiving socket until the station's events run, which is why tests follow it with LineGets.
    void Send(std::uint16_t port, const std::string& datagram)
    {
        const rotctl::ListenAddress to { "127.0.0.1", port };
        const UniqueFd sender = stationnet::OpenUdpSender(to);
        stationnet::SendDatagram(sender.Get(), to, datagram);
    }
    // What reaches the line while the station's events run.
    std::string LineGets(std::size_t bytes)
    {
        std::string sent;
        // Pieces are gathered until `bytes` have come. If time runs out the partial text is still
        // returned, so the caller's comparison shows what did arrive.
        WaitFor([&] {
            sent += line.Received(1, 20ms);
            return sent.size() >= bytes;
        });
        return sent;
    }

    TempFolder folder { "programs" };
    FakeController line;
    ToldListener notices;
    DrawnMap map;
    Station station { notices, map, [] { return MapPoint { 200, 200 }; } };
    StationPrograms programs { station };
    std::vector<std::string> planned;
};

TEST_F(Programs, ALoggerTurnsAndStopsItsRotorAndHearsTheHeading)
{
    // Port 0 lets the system choose a free one. The chosen number goes into the settings below as
    // the place the heading is sent to.
    const UniqueFd logger = stationnet::ListenUdp({ "127.0.0.1", 0 });
    ASSERT_EQ(Start("N1mm=127.0.0.1:0\nN1mmRotor=mast\nN1mmHeading=127.0.0.1:"
                  + std::to_string(stationnet::LocalPort(logger.Get())) + "\n"),
        "");
    const std::uint16_t port = programs.N1mmPort();
    ASSERT_NE(port, 0);

    Send(port, "<N1MMRotor><rotor>mast</rotor><goazi>200.0</goazi></N1MMRotor>");
    EXPECT_EQ(LineGets(4), "200\r");
    EXPECT_EQ(notices.aimed, (std::vector<std::string> { "N1MM: mast → 200°" }));
    EXPECT_EQ(station.Tracking().targetAzimuth, 200);
    Send(port, "<N1MMRotor><stop><rotor>mast</rotor></stop></N1MMRotor>");
    EXPECT_EQ(LineGets(1), "\r");
    EXPECT_EQ(station.Tracking().moving, 0);

    // The reported 190° comes back to the logger in tenths, as 1900.
    line.Send("190\r");
    std::string heading;
    ASSERT_TRUE(WaitFor([&] {
        heading = stationnet::ReceiveDatagram(logger.Get(), 64).value_or("");
        return heading == "mast @ 1900";
    })) << heading;
}

TEST_F(Programs, WsjtxsDxStationIsFollowedOnceSettled)
{
    ASSERT_EQ(Start("Wsjtx=127.0.0.1:0\n"), "");
    const std::uint16_t port = programs.WsjtxPort();
    ASSERT_NE(port, 0);
    Send(port, WsjtxStatusDatagram(2, "JA1ABC", "PM95"));
    EXPECT_EQ(LineGets(4), "060\r");
    // One Status asked for one plan, so the 060 on the line comes from the stub's 60.
    EXPECT_EQ(planned, (std::vector<std::string> { "JA1ABC" }));
    EXPECT_EQ(notices.aimed, (std::vector<std::string> { "WSJT-X: JA1ABC PM95 → 60°" }));

    // Resumed following turns for the next Status even when it names the same station.
    programs.SetFollowing(false);
    programs.SetFollowing(true);
    Send(port, WsjtxStatusDatagram(2, "JA1ABC", "PM95"));
    EXPECT_EQ(LineGets(4), "060\r");
    // A second entry shows that the bearing was planned again, not repeated from the first turn.
    EXPECT_EQ(planned.size(), 2u);
}

TEST_F(Programs, ARotctldClientsCommandsAreTheStations)
{
    NetworkControl network(station);
    std::string state;
    network.OnState = [&](const std::string& text) { state = text; };
    const fs::path path = folder.Path() / "network.ini";
    std::ofstream(path) << "[Network]\nListen=127.0.0.1:0\n";
    ASSERT_EQ(network.Start(TIniFile(path.string())), std::nullopt);
    EXPECT_NE(state.find("127.0.0.1"), std::string::npos) << state;

    // The azimuth comes from the controller's reports: it is empty here, and becomes 45 only after
    // the line has sent 045, not when Point is called.
    EXPECT_EQ(network.Azimuth(), std::nullopt) << "nothing reported yet";
    EXPECT_TRUE(network.Point(45, std::nullopt));
    EXPECT_EQ(LineGets(4), "045\r");
    line.Send("045\r");
    ASSERT_TRUE(WaitFor([&] { return network.Azimuth() == 45; }));
    EXPECT_EQ(network.Park(), rotctl::kNotImplemented) << "no park set";
    EXPECT_TRUE(network.Stop());
    EXPECT_EQ(LineGets(1), "\r");
    EXPECT_FALSE(network.Silent());
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's event loop and timers need an application object, so it is made before the tests run
    // and outlives them.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
