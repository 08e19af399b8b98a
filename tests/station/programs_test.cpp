// SPDX-License-Identifier: GPL-3.0-or-later
// The station's programs and network control on a station without a window: what WSJT-X and a
// logger name reaches the line as a program's turn, a stop stops, the heading goes back, and a
// rotctld client's P and p are the station's.

#include "net/netcontrol.h"
#include "net/stationprograms.h"
#include "net/udp.h"
#include "station/station.h"

#include "core/errors.h"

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

class Programs : public ::testing::Test
{
protected:
    Programs() { station.PickPort(line.SlavePath()); }
    std::string Start(const std::string& network)
    {
        const fs::path path = folder.Path() / "options.ini";
        std::ofstream(path) << "[Network]\n" << network;
        const TIniFile settings(path.string());
        programs.Plan = [this](const std::string& call, const std::string&) {
            planned.push_back(call);
            return 60;
        };
        return programs.Start(settings);
    }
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
    EXPECT_EQ(planned, (std::vector<std::string> { "JA1ABC" }));
    EXPECT_EQ(notices.aimed, (std::vector<std::string> { "WSJT-X: JA1ABC PM95 → 60°" }));

    // Resumed following turns for the next Status even when it names the same station.
    programs.SetFollowing(false);
    programs.SetFollowing(true);
    Send(port, WsjtxStatusDatagram(2, "JA1ABC", "PM95"));
    EXPECT_EQ(LineGets(4), "060\r");
    EXPECT_EQ(planned.size(), 2u);
}

// PstRotator's clients (GridTracker, SatDump, QLog): a turn, a stop and a park reach the line as
// a program's, what is broken or too long turns nothing, and a question is answered one port above
// the one it came from.
TEST_F(Programs, PstRotatorsCommandsAndQuestions)
{
    ASSERT_EQ(Start("Pst=127.0.0.1:0\n"), "");
    const std::uint16_t port = programs.PstPort();
    ASSERT_NE(port, 0);
    EXPECT_NE(programs.State().find("PstRotator"), std::string::npos) << programs.State();

    Send(port, "<PST><TRACK>0</TRACK><AZIMUTH>123.0</AZIMUTH><ELEVATION>10.0</ELEVATION></PST>");
    EXPECT_EQ(LineGets(4), "123\r");
    EXPECT_EQ(notices.aimed, (std::vector<std::string> { "PstRotator → 123°" }));
    Send(
        port, "<PST><AZIMUTH>200</AZIMUTH></PST>" + std::string(stationnet::kLargestDatagram, ' '));
    Send(port, "<PST><AZIMUTH>north</AZIMUTH></PST>");
    Send(port, "<PST><STOP>1</STOP></PST>");
    EXPECT_EQ(LineGets(1), "\r") << "nothing broken went before the stop";
    EXPECT_EQ(station.Tracking().moving, 0);

    std::string trouble;
    programs.OnTrouble = [&](const std::string& text) { trouble = text; };
    Send(port, "<PST><PARK>1</PARK></PST>");
    ASSERT_TRUE(WaitFor([&] { return !trouble.empty(); }));
    EXPECT_EQ(trouble, "PstRotator: парковка не задана ([Rotator] Park)");
    const fs::path parked = folder.Path() / "park.ini";
    std::ofstream(parked) << "[Rotator]\nPark=225\n";
    ASSERT_EQ(station.ReadPark(TIniFile(parked.string())), std::nullopt);
    Send(port, "<PST><PARK>1</PARK></PST>");
    EXPECT_EQ(LineGets(4), "225\r");
    EXPECT_EQ(notices.aimed.back(), "PstRotator → парковка");

    // The client asks from one port and hears on the next.
    UniqueFd asking, hearing;
    for (int tries = 0; tries < 50 && !asking; ++tries) {
        hearing = stationnet::ListenUdp({ "127.0.0.1", 0 });
        const std::uint16_t next = stationnet::LocalPort(hearing.Get());
        try {
            asking = stationnet::ListenUdp({ "127.0.0.1", static_cast<std::uint16_t>(next - 1) });
        } catch (const Exception&) {
        }
    }
    ASSERT_TRUE(asking);
    auto ask = [&](const std::string& question) {
        const rotctl::ListenAddress to { "127.0.0.1", port };
        stationnet::SendDatagram(asking.Get(), to, question);
        std::string answer;
        WaitFor([&] {
            answer = stationnet::ReceiveDatagram(hearing.Get(), 64).value_or("");
            return !answer.empty();
        });
        return answer;
    };
    line.Send("123\r");
    ASSERT_TRUE(WaitFor([&] { return station.ReportedAzimuth() == 123; }));
    EXPECT_EQ(ask("<PST>AZ?</PST>"), "AZ:123");
    EXPECT_EQ(ask("<PST>EL?</PST>"), "EL:0") << "an azimuth-only controller";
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
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
