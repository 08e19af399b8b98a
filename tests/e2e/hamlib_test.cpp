// SPDX-License-Identifier: GPL-3.0-or-later
// The window on controllers driven through Hamlib: its dummy rotator, a rotctld on the network,
// and a serial controller that never answers.

#include "hamlib/loader.h"
#include "ui/controllerdialog.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "net/rotctl.h"
#include "station/hamlibline.h"
#include "net/netcontrol.h"

#include "tests/support/files.h"
#include "tests/support/pty.h"
#include "tests/support/qtwait.h"
#include "tests/support/simulator.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;

namespace {

// The threads of this process that Qt did not start and name: the window's and the workers'.
std::size_t Threads()
{
    const std::string program = ReadFile("/proc/self/comm");
    std::size_t count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
        count += ReadFile(task.path() / "comm") == program;
    return count;
}

// The line as the kernel leaves a new terminal: canonical, echoing, CR read as LF.
void KernelDefaults(const FakeController& line)
{
    termios t {};
    ::tcgetattr(line.Master(), &t);
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    ::cfsetspeed(&t, B38400);
    ::tcsetattr(line.Master(), TCSANOW, &t);
}

// A controller of the test's own on a device, standing for one that has not let go of it yet.
std::unique_ptr<hamlib::Controller> HoldDevice(const std::string& device)
{
    hamlib::ControllerEvents quiet;
    quiet.waiting = [] {};
    quiet.opened = [](std::optional<hamlib::ElevationRange>) {};
    quiet.failed = [](const hamlib::Failure&) {};
    quiet.position = [](double, double) {};
    quiet.refused = [](const std::string&) {};
    hamlib::OpenSettings held;
    held.model = 603;
    held.port = device;
    held.pollMs = 60000;
    return HamlibPlugin().open(held, quiet);
}

bool HamlibLoaded()
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("libhamlib") != std::string::npos;
}

class HamlibWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HamlibPluginFile = ZORAVEK_HAMLIB_PLUGIN;
        map = (dir / "map.bmp").string();
        SavePlainMap(map, QColor(200, 220, 240));
    }
    void TearDown() override { form.reset(); }

    TForm1& Start(const std::string& port, const std::string& rotator)
    {
        std::ofstream(dir / "options.ini")
            << "[ComPort]\nComPort1=" << port << "\n[Image]\nImage1=" << map << "\n[Rotator]\n"
            << rotator;
        settings = std::make_unique<TIniFile>((dir / "options.ini").string());
        form = std::make_unique<TForm1>(*settings, tracking, WithNoHostPorts());
        auto shown = form->TheStation().Hamlib().OnPosition;
        form->TheStation().Hamlib().OnPosition = [this, shown](double azimuth, double elevation) {
            shown(azimuth, elevation);
            ++reports;
        };
        form->show();
        return *form;
    }

    // The antenna has come to rest: its azimuth the same over several reports.
    bool Resting()
    {
        return WaitForSteady([&] { return reports; }, [&] { return tracking.currentAzimuth; });
    }

    void Click(int x, int y) { View(*form).ClickMap(x, y); }
    std::string Label1() const { return View(*form).Label1(); }
    QColor Pixel(int x, int y) const { return View(*form).Pixel(x, y); }
    std::string File() const { return ReadFile(dir / "options.ini"); }

    // A click toward 45 turns the antenna and the red line follows it there; then toward 270 and
    // a stop on the way leaves it where it stopped.
    void TurnAndStop(TForm1& f)
    {
        ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineConnected(); })) << Said();
        ASSERT_TRUE(WaitFor([&] { return Label1() == "Азимут: 360"; })) << Said();
        Click(399, 1);
        EXPECT_EQ(Pixel(390, 10), QColor(0, 0, 255)) << "the target line at once";
        ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth > 10 && tracking.moving; }));
        ASSERT_TRUE(WaitFor([&] { return tracking.moving == 0; })) << Said();
        EXPECT_LE(std::abs(tracking.currentAzimuth - 45), 5);
        ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 45; }));
        EXPECT_EQ(Pixel(250, 150), QColor(255, 0, 0)) << "the red line toward 45";

        Click(0, 200);
        ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth > 60; }));
        View(f).PressStop();
        ASSERT_TRUE(Resting()) << "still turning after the stop: " << Said();
        EXPECT_LT(tracking.currentAzimuth, 250);
        EXPECT_TRUE(boxes.empty()) << Boxes();
    }

    std::string Boxes() const { return boxes.empty() ? std::string() : boxes.front(); }
    // What the window says, for a failure's message.
    std::string Said() const
    {
        return "«" + Label1() + "» «" + View(*form).Label2() + "» " + Boxes() + " at "
            + std::to_string(tracking.currentAzimuth);
    }

    TempFolder folder { "hamlib" };
    const fs::path& dir = folder.Path();
    ErrorBoxes errorBoxes;
    std::string map;
    std::vector<std::string>& boxes = errorBoxes.messages;
    std::unique_ptr<TIniFile> settings;
    TrackingState tracking;
    std::unique_ptr<TForm1> form;
    long reports = 0; // position reports the window has shown
};

TEST_F(HamlibWindow, DefaultControllerNeverLoadsHamlib)
{
    FakeController line;
    Start(line.SlavePath(), "");
    EXPECT_FALSE(HamlibLoaded());
    EXPECT_EQ(View(*form).DropDown().toolTip().toStdString(), "Контроллер: трёхзначный протокол");
}

TEST_F(HamlibWindow, DummyRotatorFollowsClicksAndStops)
{
    TForm1& f = Start("dummy", "Model=1\nPoll=50\n");
    EXPECT_TRUE(HamlibLoaded());
    EXPECT_EQ(View(f).DropDown().toolTip().toStdString(), "Контроллер: Hamlib 1 (Hamlib Dummy)");
    TurnAndStop(f);
}

// True when the process itself listens on the TCP port of this computer's loopback.
bool ListensOn(pid_t pid, std::uint16_t port)
{
    std::set<std::string> sockets;
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        sockets.insert(fs::read_symlink(fd.path(), error).string());
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid
            >> timeout >> inode;
        if (local == wanted && state == "0A" && sockets.count("socket:[" + inode + "]"))
            return true;
    }
    return false;
}

// Hamlib's own rotctld with its dummy rotator on a free port of this computer, until stopped.
// A port found free may be taken by another test before rotctld binds it, and a rotctld that
// cannot bind ends: then another port is tried, and only a rotctld of this test's own is used.
class Rotctld
{
public:
    Rotctld()
    {
        for (int attempt = 0; attempt < 5 && !up_; ++attempt) {
            const std::uint16_t port = FreePort();
            address_.sin_port = htons(port);
            const std::string number = std::to_string(port);
            pid_ = ::fork();
            if (pid_ == 0) {
                ::execlp("rotctld", "rotctld", "-m", "1", "-T", "127.0.0.1", "-t", number.c_str(),
                    static_cast<char*>(nullptr));
                ::_exit(127);
            }
            bool ended = false;
            WaitFor([&] {
                ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
                up_ = !ended && ListensOn(pid_, port);
                return ended || up_;
            });
            if (ended)
                pid_ = 0;
            else if (!up_)
                Stop();
        }
    }
    ~Rotctld() { Stop(); }
    Rotctld(const Rotctld&) = delete;
    Rotctld& operator=(const Rotctld&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(ntohs(address_.sin_port)); }
    // rotctld listens on its address.
    bool Up() const { return up_; }
    void Stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    std::uint16_t FreePort()
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address_.sin_port = 0;
        socklen_t length = sizeof address_;
        ::bind(probe, reinterpret_cast<sockaddr*>(&address_), length);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address_), &length);
        ::close(probe);
        return ntohs(address_.sin_port);
    }

    sockaddr_in address_ {};
    pid_t pid_ = 0;
    bool up_ = false;
};

// Hamlib's own rotctld with its dummy, on a free port of this computer: a rotator on another one.
TEST_F(HamlibWindow, RotctldOnTheNetwork)
{
    Rotctld rotctld;
    ASSERT_TRUE(rotctld.Up());
    TForm1& f = Start(rotctld.Address(), "Model=2\nPoll=50\n");
    TurnAndStop(f);
}

// A rotctld's azimuth, asked for on a connection of the test's own; nullopt without an answer.
std::optional<double> RotctldAzimuth(const std::string& address)
{
    const auto colon = address.rfind(':');
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1))));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval patience { 2, 0 };
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string reply;
    if (::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0
        && ::send(s, "p\n", 2, MSG_NOSIGNAL) == 2) {
        char chunk[256];
        ssize_t n;
        while (std::count(reply.begin(), reply.end(), '\n') < 2
            && (n = ::recv(s, chunk, sizeof chunk, 0)) > 0)
            reply.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(s);
    if (std::count(reply.begin(), reply.end(), '\n') < 2)
        return std::nullopt;
    return std::strtod(reply.c_str(), nullptr);
}

// A Hamlib controller with a park of its own (a rotctld, whose dummy parks at north) is parked by
// its own command, sent before the worker ends when the window closes; the drop-down shows the
// rotctld's address.
TEST_F(HamlibWindow, ParkOnExitUsesTheControllersOwnPark)
{
    Rotctld rotctld;
    ASSERT_TRUE(rotctld.Up());
    TForm1& f = Start(rotctld.Address(), "Model=2\nPoll=50\nPark=90\nParkOnExit=1\n");
    ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineConnected(); })) << Boxes();
    EXPECT_EQ(View(f).PortShown(), rotctld.Address());
    Click(399, 200);
    // On its way east: past 15, short of 90 (north reads as 360).
    ASSERT_TRUE(WaitFor([&] {
        return tracking.currentAzimuth >= 15 && tracking.currentAzimuth < 90;
    })) << Said();
    View(f).PressExit();
    EXPECT_FALSE(f.isVisible());
    // Past the worker's end the dummy turns back toward its park, never on toward 90.
    const auto before = RotctldAzimuth(rotctld.Address());
    ASSERT_TRUE(before);
    std::optional<double> after;
    EXPECT_TRUE(WaitFor([&] {
        after = RotctldAzimuth(rotctld.Address());
        return after && *after < *before;
    })) << "from "
        << *before << " to " << after.value_or(-1);
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

// A controller on the network has no port to unplug: when its rotctld goes away the status says
// the link is lost, whole beside СТОП.
TEST_F(HamlibWindow, LostRotctldIsNoUnpluggedPort)
{
    Rotctld rotctld;
    ASSERT_TRUE(rotctld.Up());
    TForm1& f = Start(rotctld.Address(), "Model=2\nPoll=50\n");
    ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineConnected(); })) << Boxes();
    ASSERT_TRUE(WaitFor([&] { return Label1() == "Азимут: 360"; })) << Label1();
    rotctld.Stop();
    ASSERT_TRUE(WaitFor([&] { return Label1() == "Нет связи с контроллером, жду"; })) << Label1();
    EXPECT_TRUE(Label1FitsBesideStop(f));
}

// Nobody answers on the line: clicks are taken at once, the controller shows as silent, and
// closing the window does not wait for the line.
TEST_F(HamlibWindow, SilentControllerNeverHoldsTheWindow)
{
    FakeController line;
    TForm1& f = Start(line.SlavePath(), "Model=603\n");
    ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineConnected(); })) << Boxes();
    Click(399, 200);
    EXPECT_EQ(Pixel(300, 200), QColor(0, 0, 255));
    ASSERT_TRUE(WaitFor([&] { return Label1() == "Контроллер не отвечает"; }));
    f.close();
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

// Hamlib's own backends against the simulator speaking each controller's protocol: a click
// reaches it as that protocol's command, and its position reaches the map.
TEST_F(HamlibWindow, RealBackendsOverTheSimulator)
{
    const struct
    {
        const char* protocol;
        const char* rotator;
    } rows[] = {
        { "gs232b", "Model=603\nPoll=100\n" },
        { "rot2prog", "Model=901\nPoll=100\n" },
        { "easycomm", "Model=202\nPoll=100\n" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.protocol);
        const std::string link = (dir / row.protocol).string();
        Simulator sim({ "--protocol", row.protocol, "--start", "180", "--speed", "60" }, link);
        ASSERT_TRUE(sim.Ready());
        TForm1& f = Start(link, row.rotator);
        ASSERT_TRUE(WaitFor([&] { return Label1() == "Азимут: 180"; })) << Label1() << Boxes();
        Click(399, 200);
        ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 90; })) << Label1();
        EXPECT_EQ(tracking.moving, 0);
        EXPECT_EQ(Pixel(250, 200), QColor(255, 0, 0)) << "the red line toward 90";

        Click(0, 200);
        ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth > 130; }));
        View(f).PressStop();
        ASSERT_TRUE(Resting()) << "still turning after the stop: " << Said();
        EXPECT_LT(tracking.currentAzimuth, 250);
        EXPECT_TRUE(boxes.empty()) << Boxes();
        form.reset();
    }
}

// A GS-232B chosen for a controller that speaks the three-digit protocol: what Hamlib makes of
// its answers is said in the window's language, whole in the lower status line.
TEST_F(HamlibWindow, WrongProtocolIsSaidWholeInTheWindowsLanguage)
{
    for (const auto& [language, said] :
        { std::pair { Language::Russian, "Ошибка обмена с контроллером" },
            std::pair { Language::English, "Exchange with the controller failed" } }) {
        SCOPED_TRACE(said);
        const SpokenLanguage spoken(language);
        const std::string link = (dir / "three-digit").string();
        Simulator sim({ "--start", "180" }, link);
        ASSERT_TRUE(sim.Ready());
        TForm1& f = Start(link, "Model=603\nPoll=100\n");
        ASSERT_TRUE(WaitFor([&] { return !View(f).StatusLine2().text().isEmpty(); })) << Boxes();
        EXPECT_EQ(View(f).Label2(), said);
        EXPECT_LE(QFontMetrics(View(f).StatusLine2().font())
                      .horizontalAdvance(View(f).StatusLine2().text()),
            View(f).StatusLine2().width());
        form.reset();
    }
}

// The simulator's link goes away and comes back, as an adapter unplugged and plugged in again:
// the controller is waited for and opened again without the operator.
TEST_F(HamlibWindow, UnpluggedControllerIsWaitedForAndResumes)
{
    const std::string link = (dir / "rotator").string();
    Simulator sim({ "--protocol", "gs232b", "--start", "180", "--speed", "30", "--hangup-after",
                      "15", "--come-back", "300" },
        link);
    ASSERT_TRUE(sim.Ready());
    TForm1& f = Start(link, "Model=603\nPoll=100\n");
    ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineConnected(); })) << Boxes();
    ASSERT_TRUE(WaitFor([&] { return Label1() == "Порт отключён, жду подключения"; }));
    ASSERT_TRUE(WaitFor([&] { return Label1().rfind("Азимут: ", 0) == 0; }));
    Click(399, 200);
    ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth < 170; }));
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_F(HamlibWindow, ChoicesThatCannotWorkSayWhyAndChangeNothingStored)
{
    const struct
    {
        const char* rotator;
        const char* box;
    } rows[] = {
        { "Model=99999\n", "Модели контроллера 99999 нет в Hamlib." },
        { "Model=603\nSpeed=115200\n",
            "Скорость 115200 бит/с не подходит модели Yaesu GS-232B: от 1200 до 9600 бит/с." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rotator);
        boxes.clear();
        FakeController line;
        Start(line.SlavePath(), row.rotator);
        const std::string before = File();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], row.box);
        EXPECT_EQ(Label1(), "Измените порт");
        EXPECT_FALSE(form->TheStation().LineConnected());
        form.reset();
        EXPECT_EQ(File(), before);
    }
}

TEST_F(HamlibWindow, MissingDeviceIsNamedWithTheHamlibModel)
{
    const std::string port = (dir / "no-such-port").string();
    Start(port, "Model=603\n");
    ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0],
        "Hamlib 603 (Yaesu GS-232B): Нет связи с контроллером\nПорт " + port
            + " не найден: проверьте, что адаптер подключён.");
    EXPECT_EQ(Label1(), "Порт отключён, жду подключения");
}

// The controller is switched while the line is silent and the worker is inside Hamlib's calls:
// the old worker lets go before the new one opens, so its close never puts back the settings it
// found (the kernel's) over the live line, and no worker is left behind.
TEST_F(HamlibWindow, SwitchingASilentControllerLeavesTheLineRawAndReadable)
{
    FakeController line;
    KernelDefaults(line);
    TForm1& f = Start(line.SlavePath(), "Model=603\nPoll=50\n");
    ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineConnected(); })) << Boxes();
    const std::size_t threads = Threads();
    // A click while the worker waits out a position read: it then takes the target and reads
    // the elevation first. The switch comes inside that read, with a position read to follow.
    ASSERT_EQ(line.ReadUntil('\r'), "C2\r");
    Click(399, 200);
    ASSERT_EQ(line.ReadUntil('\r'), "C2\r");
    View(f).OpenControllerDialog();
    auto* dialog = f.findChild<ControllerDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->Poll->setValue(60);
    dialog->accept();
    ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineConnected(); })) << Boxes();
    // The old worker's thread has ended, so its close is behind us.
    ASSERT_TRUE(WaitFor([&] { return Threads() <= threads; })) << "workers left behind";
    termios t {};
    ASSERT_EQ(::tcgetattr(line.Master(), &t), 0);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "canonical or echoing again";
    EXPECT_EQ(t.c_iflag & ICRNL, 0u) << "CR read as LF again";
    EXPECT_TRUE(WaitFor([&] {
        if (line.Received(1, std::chrono::milliseconds(5)).find("C2") != std::string::npos)
            line.Send("AZ=123  EL=000\r\n");
        return Label1() == "Азимут: 123";
    })) << Label1();
    EXPECT_LE(Threads(), threads) << "workers left behind";
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

// The device is still held (here by a controller of the test's own): the window's controller is
// opening. It says so, a station program's target is refused at once, and a click made then is
// not sent when it has grown old by the time the controller opens.
TEST_F(HamlibWindow, CommandsWhileTheControllerOpensAreNeverSentLate)
{
    FakeController line;
    auto holder = HoldDevice(line.SlavePath());
    TForm1& f = Start(line.SlavePath(), "Model=603\nPoll=50\n");
    EXPECT_EQ(Label1(), "Контроллер открывается…");
    ASSERT_TRUE(WaitFor([&] { return Label1() == "Порт ещё занят…"; })) << Label1();
    EXPECT_TRUE(f.TheStation().LineOpening());
    EXPECT_FALSE(View(f).Network().Point(90, std::nullopt)) << "the station program is told";
    Click(399, 200);
    // The age of the click is what is tested: it grows older than a target may wait (3 s).
    QTest::qWait(3500);
    holder.reset();
    ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineConnected(); })) << Boxes();
    EXPECT_EQ(Label1(), "");
    std::string sent;
    ASSERT_TRUE(WaitFor([&] {
        sent += line.Received(1, std::chrono::milliseconds(5));
        std::size_t polls = 0;
        for (auto at = sent.find("C2"); at != std::string::npos; at = sent.find("C2", at + 1))
            ++polls;
        return polls >= 5;
    })) << sent;
    EXPECT_EQ(sent.find('W'), std::string::npos) << "the old target went out: " << sent;
    EXPECT_TRUE(boxes.empty()) << Boxes();
}

// A lost controller is being opened again when the operator picks another port: the pick's own
// failure is shown, not taken for the device still coming back.
TEST_F(HamlibWindow, APickWhileALostControllerReopensShowsItsOwnFailure)
{
    FakeController line;
    const std::string link = (dir / "rotator").string();
    TForm1& f = Start(link, "Model=603\n");
    ASSERT_TRUE(WaitFor([&] { return Label1() == "Порт отключён, жду подключения"; }));
    boxes.clear();
    auto holder = HoldDevice(line.SlavePath());
    fs::create_symlink(line.SlavePath(), link);
    ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineOpening(); }));

    const std::string notATerminal = (dir / "plain-file").string();
    std::ofstream(notATerminal) << "x";
    View(f).DropDown().addItem(QString::fromStdString(notATerminal));
    const int picked = View(f).DropDown().count() - 1;
    View(f).Pick(picked);
    ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); })) << Label1();
    EXPECT_NE(boxes[0].find("Hamlib 603"), std::string::npos) << boxes[0];
    EXPECT_EQ(Label1(), "Измените порт");
}

} // namespace

// A network command's elevation reaches an azimuth-elevation controller within its range, `p`
// answers the elevation read and the status line shows it beside the azimuth; the default line
// turns in azimuth alone and shows no elevation, as always.
TEST_F(HamlibWindow, NetworkElevationReachesAnAzimuthElevationController)
{
    TForm1& f = Start("dummy", "Model=1\nPoll=50\n");
    ASSERT_TRUE(WaitFor([&] { return Label1() == "Азимут: 360"; })) << Label1() << Boxes();
    auto ask = [&](const char* line) { return rotctl::Execute(line, View(f).Network()).text; };
    EXPECT_NE(ask("\\dump_state").find("rot_type=AzEl\n"), std::string::npos);
    EXPECT_EQ(ask("P 10 12"), "RPRT 0\n");
    ASSERT_TRUE(WaitFor([&] { return ask("p") == "10.00\n12.00\n"; }, 20000)) << ask("p");
    ASSERT_TRUE(WaitFor([&] { return View(f).Label1Aside() == "Угол места: 12"; }))
        << View(f).Label1Aside().toStdString();
    EXPECT_EQ(Label1(), "Азимут: 010");
    EXPECT_EQ(ask("P 10 90.5"), "RPRT -1\n") << "past the dummy's range";
    EXPECT_EQ(ask("P 10 -1"), "RPRT -1\n");
    Click(399, 200); // a click keeps the elevation read
    ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 90; }, 20000));
    EXPECT_EQ(ask("p"), "90.00\n12.00\n");
    EXPECT_TRUE(boxes.empty()) << Boxes();
    form.reset();

    FakeController line;
    TForm1& plain = Start(line.SlavePath(), "");
    EXPECT_NE(rotctl::Execute("\\dump_state", View(plain).Network()).text.find("rot_type=Az\n"),
        std::string::npos);
    EXPECT_EQ(rotctl::Execute("P 10 45", View(plain).Network()).text, "RPRT 0\n");
    EXPECT_EQ(line.Received(4), "010\r");
    line.Send("010\r");
    ASSERT_TRUE(WaitFor([&] { return Label1() == "Азимут: 010"; }));
    EXPECT_EQ(rotctl::Execute("p", View(plain).Network()).text, "10.00\n0.00\n");
    EXPECT_EQ(View(plain).Label1Aside(), QString());
}

// A controller that reads values that are not numbers: an invalid report as the three-digit line
// shows one (the azimuth on show stays, no tracking step, `p` has no position), and a click still
// turns the antenna with an elevation that is a number.
TEST_F(HamlibWindow, ReadsThatAreNotNumbersAreInvalidReports)
{
    FakeController line;
    TForm1& f = Start(line.SlavePath(), "Model=202\nPoll=100\n");
    ASSERT_TRUE(WaitFor([&] { return f.TheStation().LineConnected(); })) << Boxes();
    // Answers every position read until the window has shown what it should.
    auto answer = [&](const std::string& reply, auto shown) {
        std::string asked;
        return WaitFor([&] {
            asked += line.Received(1, std::chrono::milliseconds(5));
            if (const auto at = asked.find("AZ EL"); at != std::string::npos) {
                asked.erase(0, at + 5);
                line.Send(reply + "\n");
            }
            return shown();
        });
    };
    ASSERT_TRUE(answer(
        "AZnan ELnan", [&] { return View(f).Label2() == "Поступили некорректные данные: nan"; }));
    EXPECT_EQ(Label1().rfind("Азимут: ", 0), std::string::npos) << Label1();
    EXPECT_EQ(tracking.currentAzimuth, 0);
    EXPECT_EQ(rotctl::Execute("p", View(f).Network()).text, "RPRT -6\n");
    ASSERT_TRUE(answer("AZ725.5 EL0.0", [&] { return Label1() == "Азимут больше 360: 725.5"; }));
    View(f).StatusLine2().clear();
    ASSERT_TRUE(answer(
        "AZnan EL10.0", [&] { return View(f).Label2() == "Поступили некорректные данные: nan"; }));
    EXPECT_EQ(tracking.currentAzimuth, 0);
    EXPECT_EQ(rotctl::Execute("p", View(f).Network()).text, "RPRT -6\n");

    ASSERT_TRUE(answer("AZ90.0 ELnan", [&] { return Label1() == "Азимут: 090"; }));

    Click(0, 200);
    std::string heard;
    WaitFor([&] {
        heard += line.Received(1, std::chrono::milliseconds(5));
        return heard.find("AZ270.0 EL") != std::string::npos
            && heard.find('\n', heard.find("AZ270.0 EL")) != std::string::npos;
    });
    EXPECT_NE(heard.find("AZ270.0 EL10.0"), std::string::npos) << heard;
    EXPECT_EQ(heard.find("nan"), std::string::npos) << heard;
}
