// SPDX-License-Identifier: GPL-3.0-or-later
// The station's programs point the antenna through the real window: WSJT-X's Status datagrams and
// a contest logger's rotor packets end as frames on a pseudo-terminal, and the logger hears the
// heading back.

#include "net/stationfollow.h"
#include "net/udp.h"
#include "aim/aim.h"
#include "ui/aimnotice.h"
#include "ui/form1.h"
#include "net/stationprograms.h"

#include "tests/support/pty.h"
#include "tests/support/qtwait.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"
#include "tests/support/wsjtx_datagram.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;

namespace {

constexpr const char* kStation = "KO85ts";

class StationPrograms : public ::testing::Test
{
protected:
    // The window on a line the test plays the controller on, reporting 180.
    TForm1& Start(const std::string& network)
    {
        const std::string map = (dir / "map.bmp").string();
        SavePlainMap(map, QColor(200, 220, 240));
        const fs::path countries = dir / "cty.dat";
        std::ofstream(countries) << "Japan: 25: 45: AS: 36.40: -138.38: -9.0: JA:\n    JA;\n"
                                 << "Fed. Rep. of Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n"
                                 << "    DL;\n";
        const std::string link = (dir / "rotator").string();
        fs::create_symlink(line.SlavePath(), link);
        std::ofstream(dir / "options.ini")
            << "[ComPort]\nComPort1=" << link << "\n[Image]\nImage1=" << map
            << "\n[Network]\nListen=\n"
            << network << "[Station]\nLocator=" << kStation
            << "\nCountryFile=" << countries.string() << "\n";
        settings = std::make_unique<TIniFile>((dir / "options.ini").string());
        form = std::make_unique<TForm1>(*settings, tracking, WithNoHostPorts());
        form->show();
        EXPECT_TRUE(View(*form).PortOpen()) << (boxes.empty() ? "" : boxes.front());
        line.Send("180\r");
        EXPECT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 180; }));
        line.Received(1, std::chrono::milliseconds(50));
        return *form;
    }

    // What reaches the line while the window runs: the bytes wanted, or what came in a second.
    std::string LineGets(std::size_t bytes, int ms = 10000)
    {
        std::string sent;
        WaitFor(
            [&] {
                sent += line.Received(1, std::chrono::milliseconds(20));
                return sent.size() >= bytes;
            },
            ms);
        return sent;
    }

    void Send(std::uint16_t port, const std::string& datagram)
    {
        const rotctl::ListenAddress to { "127.0.0.1", port };
        const UniqueFd sender = stationnet::OpenUdpSender(to);
        stationnet::SendDatagram(sender.Get(), to, datagram);
    }

    static std::string Frame(std::int32_t azimuth)
    {
        char frame[5];
        std::snprintf(frame, sizeof frame, "%03d\r", azimuth);
        return frame;
    }

    static std::int32_t Toward(const std::string& target)
    {
        return PlanAim(target, kStation).azimuth;
    }

    std::string Notice() const
    {
        return View(*form).Notice().isVisible() ? View(*form).NoticeText() : "";
    }

    TempFolder folder { "station" };
    const fs::path& dir = folder.Path();
    ErrorBoxes errorBoxes;
    std::vector<std::string>& boxes = errorBoxes.messages;
    FakeController line;
    std::unique_ptr<TIniFile> settings;
    TrackingState tracking;
    std::unique_ptr<TForm1> form;
};

TEST_F(StationPrograms, WsjtxDxStationTurnsTheAntennaOncePerChange)
{
    TForm1& f = Start("Wsjtx=127.0.0.1:0\n");
    const std::uint16_t port = View(f).Programs().WsjtxPort();
    ASSERT_NE(port, 0) << (boxes.empty() ? "" : boxes.front());

    Send(port, WsjtxStatusDatagram(2, "JA1ABC", "PM95"));
    const std::int32_t japan = Toward("PM95");
    EXPECT_EQ(LineGets(4), Frame(japan));
    EXPECT_EQ(tracking.targetAzimuth, japan);
    EXPECT_EQ(Notice(), "WSJT-X: JA1ABC PM95 → " + std::to_string(japan) + "°");

    // The same status again, and what is no status of ours: nothing turns.
    Send(port, WsjtxStatusDatagram(3, "JA1ABC", "PM95"));
    Send(port, WsjtxStatusDatagram(2, "VK2ABC", "QF56", 0xadbccbdb));
    Send(port, WsjtxStatusDatagram(5, "VK2ABC", "QF56"));
    Send(port, WsjtxStatusDatagram(2, "VK2ABC", "QF56").substr(0, 60));
    EXPECT_EQ(LineGets(1, 600), "");

    // Another DX station, with no grid: its country from the country file.
    Send(port, WsjtxStatusDatagram(3, "DL1ABC", ""));
    const std::int32_t germany = WholeAzimuth(PathsTo(LocatorCentre(kStation), { 51, 10 }).azimuth);
    EXPECT_EQ(LineGets(4), Frame(germany));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(StationPrograms, FollowingStoppedTurnsNothingUntilResumed)
{
    TForm1& f = Start("Wsjtx=127.0.0.1:0\nWsjtxFollow=0\n");
    const std::uint16_t port = View(f).Programs().WsjtxPort();
    Send(port, WsjtxStatusDatagram(2, "JA1ABC", "PM95"));
    EXPECT_EQ(LineGets(1, 600), "");
    QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(View(f).Programs().Following());
    Send(port, WsjtxStatusDatagram(2, "JA1ABC", "PM95"));
    EXPECT_EQ(LineGets(4), Frame(Toward("PM95")));
}

// WSJT-X as its operator types: a Status per key into DX Call, the grid cleared when the call
// changes, an empty grid half way through a six-character one.
TEST_F(StationPrograms, WsjtxIsFollowedOnceTheDxStationIsTypedAndNothingOnTheWay)
{
    TForm1& f = Start("Wsjtx=127.0.0.1:0\n");
    const std::uint16_t port = View(f).Programs().WsjtxPort();
    ASSERT_NE(port, 0) << (boxes.empty() ? "" : boxes.front());
    auto type = [&](const std::string& call, const std::vector<std::string>& grids = {}) {
        for (std::size_t n = 1; n <= call.size(); ++n)
            Send(port, WsjtxStatusDatagram(2, call.substr(0, n), ""));
        for (const std::string& grid : grids)
            Send(port, WsjtxStatusDatagram(2, call, grid));
    };
    const std::int32_t germany = WholeAzimuth(PathsTo(LocatorCentre(kStation), { 51, 10 }).azimuth);

    // "DL1A", "DL1AB" are callsigns in Germany too: still one command, for the call typed.
    type("DL1ABC");
    EXPECT_EQ(LineGets(4), Frame(germany));
    EXPECT_EQ(Notice(), "WSJT-X: DL1ABC → " + std::to_string(germany) + "°");
    EXPECT_EQ(LineGets(1, 600), "");

    // The same call typed over itself ends where the antenna already points.
    type("DL1ABC");
    EXPECT_EQ(LineGets(1, 2 * static_cast<int>(stationnet::kDxSettle.count()) + 600), "");

    // A call with a grid typed after it, the grid blank half way.
    type("VK2ABC", { "Q", "QF", "QF5", "QF56", "", "QF56o", "QF56od" });
    const std::int32_t sydney = Toward("QF56od");
    EXPECT_EQ(LineGets(4), Frame(sydney));
    EXPECT_EQ(Notice(), "WSJT-X: VK2ABC QF56od → " + std::to_string(sydney) + "°");
    EXPECT_EQ(LineGets(1, 600), "");
    EXPECT_EQ(View(f).Label2(), "") << "no country looked up on the way";

    // A grid alone: the notice names the grid alone.
    Send(port, WsjtxStatusDatagram(2, "", "PM95"));
    EXPECT_EQ(LineGets(4), Frame(Toward("PM95")));
    EXPECT_EQ(Notice(), "WSJT-X: PM95 → " + std::to_string(Toward("PM95")) + "°");

    // A DX call is a callsign or nothing: never an azimuth or a position.
    for (const std::string call : { "270", "35.68 139.69" }) {
        Send(port, WsjtxStatusDatagram(2, call, ""));
        EXPECT_TRUE(WaitFor([&] {
            return View(f).Label2() == "WSJT-X: " + call + ": «" + call + "» — не позывной";
        })) << View(f).Label2();
    }
    EXPECT_EQ(LineGets(1, 600), "");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A flood of rotor packets pointing two ways in turn reaches the line a few times a second, the
// newest last.
TEST_F(StationPrograms, AFloodOfLoggerPacketsIsPacedAndTheNewestWins)
{
    TForm1& f = Start("N1mm=127.0.0.1:0\nN1mmRotor=mast\n");
    const std::uint16_t port = View(f).Programs().N1mmPort();
    ASSERT_NE(port, 0) << (boxes.empty() ? "" : boxes.front());
    auto packet = [](int azimuth) {
        return "<N1MMRotor><rotor>mast</rotor><goazi>" + std::to_string(azimuth)
            + "</goazi></N1MMRotor>";
    };
    // For a second, the window reading as it goes; then one last packet to 123.
    const rotctl::ListenAddress to { "127.0.0.1", port };
    const UniqueFd logger = stationnet::OpenUdpSender(to);
    const auto start = std::chrono::steady_clock::now();
    std::string sent;
    int packets = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        stationnet::SendDatagram(logger.Get(), to, packet(packets++ % 2 ? 200 : 10));
        if (packets % 4 == 0)
            QCoreApplication::processEvents();
    }
    stationnet::SendDatagram(logger.Get(), to, packet(123));
    EXPECT_TRUE(WaitFor([&] {
        sent += line.Received(1, std::chrono::milliseconds(20));
        return sent.size() >= 4 && sent.substr(sent.size() - 4) == Frame(123);
    })) << sent;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(sent.substr(0, 4), Frame(10)) << "the first goes at once";
    // However slow the machine, the pace allows one turn per gap after the first.
    EXPECT_LE(sent.size() / 4, 2 + static_cast<std::size_t>(elapsed / stationnet::kTurnGap))
        << sent;
    EXPECT_EQ(LineGets(1, 600), "") << "nothing older after the newest";
    EXPECT_EQ(tracking.targetAzimuth, 123);
    EXPECT_EQ(Notice(), "N1MM: mast → 123°");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(StationPrograms, LoggerTurnsAndStopsItsOwnRotorAndHearsTheHeading)
{
    const UniqueFd logger = stationnet::ListenUdp({ "127.0.0.1", 0 });
    const std::uint16_t headingPort = stationnet::LocalPort(logger.Get());
    TForm1& f = Start("N1mm=127.0.0.1:0\nN1mmRotor=mast\nN1mmHeading=127.0.0.1:"
        + std::to_string(headingPort) + "\n");
    const std::uint16_t port = View(f).Programs().N1mmPort();
    ASSERT_NE(port, 0) << (boxes.empty() ? "" : boxes.front());

    // The heading reported so far reaches the logger.
    std::string heading;
    ASSERT_TRUE(WaitFor([&] {
        heading = stationnet::ReceiveDatagram(logger.Get(), 64).value_or("");
        return !heading.empty();
    }));
    EXPECT_EQ(heading, "mast @ 1800");

    Send(port,
        "<N1MMRotor><rotor>tower</rotor><goazi>90.0</goazi><offset>0.0</offset>"
        "<bidirectional>0</bidirectional><freqband>14.0</freqband></N1MMRotor>");
    EXPECT_EQ(LineGets(1, 600), "") << "another rotor's packet";
    Send(port,
        "<N1MMRotor><rotor>mast</rotor><goazi>200.0</goazi><offset>0.0</offset>"
        "<bidirectional>0</bidirectional><freqband>14.0</freqband></N1MMRotor>");
    EXPECT_EQ(LineGets(4), Frame(200));
    EXPECT_EQ(Notice(), "N1MM: mast → 200°");
    Send(port, "<N1MMRotor><stop><rotor>mast</rotor><freqband>14.0</freqband></stop></N1MMRotor>");
    EXPECT_EQ(LineGets(1), "\r");
    EXPECT_EQ(tracking.moving, 0);

    // A new report is heard back at once.
    line.Send("190\r");
    ASSERT_TRUE(WaitFor([&] {
        heading = stationnet::ReceiveDatagram(logger.Get(), 64).value_or("");
        return heading == "mast @ 1900";
    }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(StationPrograms, AddressesThatDoNotFitAreToldAndTheRestWorks)
{
    TForm1& f = Start("Wsjtx=nowhere\nN1mm=127.0.0.1:0\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.front().find("WSJT-X"), std::string::npos) << boxes.front();
    EXPECT_EQ(View(f).Programs().WsjtxPort(), 0);
    EXPECT_NE(View(f).Programs().N1mmPort(), 0);
}

// A datagram from 198.51.100.7, an address of no computer here, as a host on the network would
// send it; nullopt when the system does not let this process send from another's address.
std::optional<UniqueFd> ForeignSender()
{
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    if (::setsockopt(fd.Get(), SOL_IP, IP_TRANSPARENT, &on, sizeof on) != 0)
        return std::nullopt;
    sockaddr_in from {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, "198.51.100.7", &from.sin_addr);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0)
        return std::nullopt;
    return fd;
}

const std::string kMastTo200 = "<N1MMRotor><rotor>mast</rotor><goazi>200.0</goazi><offset>0.0"
                               "</offset><bidirectional>0</bidirectional><freqband>14.0</freqband>"
                               "</N1MMRotor>";

TEST_F(StationPrograms, AnotherHostSteersNothingAndTheTooltipCountsIt)
{
    auto foreign = ForeignSender();
    if (!foreign)
        GTEST_SKIP() << "sending from another host's address needs CAP_NET_ADMIN";
    TForm1& f = Start("N1mm=0.0.0.0:0\nN1mmRotor=mast\n");
    const rotctl::ListenAddress to { "127.0.0.1", View(f).Programs().N1mmPort() };
    ASSERT_EQ(stationnet::SendDatagram(foreign->Get(), to, kMastTo200), 0);
    EXPECT_TRUE(WaitFor([&] {
        return View(f).StatusLine2().toolTip().toStdString().find(
                   "Отброшено датаграмм с чужих адресов: 1 (другие компьютеры станции — в "
                   "[Network] Senders)")
            != std::string::npos;
    })) << View(f).StatusLine2().toolTip().toStdString();
    EXPECT_NE(View(f).StatusLine2().toolTip().toStdString().find(
                  "N1MM: датаграммы принимаются на 0.0.0.0:0"),
        std::string::npos);
    EXPECT_EQ(LineGets(1, 600), "");
    // This computer's own datagram still turns it.
    Send(to.port, kMastTo200);
    EXPECT_EQ(LineGets(4), Frame(200));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(StationPrograms, ASenderNamedInTheSettingsSteers)
{
    auto foreign = ForeignSender();
    if (!foreign)
        GTEST_SKIP() << "sending from another host's address needs CAP_NET_ADMIN";
    TForm1& f = Start("N1mm=0.0.0.0:0\nN1mmRotor=mast\nSenders=192.168.1.20, 198.51.100.7\n");
    const rotctl::ListenAddress to { "127.0.0.1", View(f).Programs().N1mmPort() };
    ASSERT_EQ(stationnet::SendDatagram(foreign->Get(), to, kMastTo200), 0);
    EXPECT_EQ(LineGets(4), Frame(200));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(StationPrograms, SendersThatAreNoAddressesAreTold)
{
    TForm1& f = Start("N1mm=127.0.0.1:0\nN1mmRotor=mast\nSenders=logger-pc\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(),
        "Станционные программы недоступны:\nневерный адрес «logger-pc» в [Network] Senders: "
        "нужны IP-адреса через запятую, например 192.168.1.20");
    // This computer's programs still steer.
    Send(View(f).Programs().N1mmPort(), kMastTo200);
    EXPECT_EQ(LineGets(4), Frame(200));
}

TEST_F(StationPrograms, AHeadingThatCannotBeSentIsToldOnce)
{
    TForm1& f = Start("N1mmRotor=mast\nN1mmHeading=127.0.0.1:0\n");
    int told = 0;
    const auto show = View(f).Programs().OnTrouble;
    View(f).Programs().OnTrouble = [&](const std::string& text) {
        ++told;
        show(text);
    };
    EXPECT_TRUE(WaitFor([&] { return told > 0; }));
    EXPECT_EQ(View(f).Label2(),
        std::string("N1MM: курс не отправляется на 127.0.0.1:0: ") + std::strerror(EINVAL));
    // New headings fail as well, and are not told again.
    line.Send("190\r");
    EXPECT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 190; }));
    line.Send("200\r");
    EXPECT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 200; }));
    EXPECT_FALSE(WaitFor([&] { return told > 1; }, 1000));
}

} // namespace
