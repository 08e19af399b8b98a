// SPDX-License-Identifier: GPL-3.0-or-later
// Network control end to end: the real window on the simulated controller, driven by Hamlib's own
// rotctl client and by raw sockets, while reports and clicks keep being handled.

#include "ui/errorbox.h"
#include "ui/form1.h"
#include "ui/aimnotice.h"
#include "net/netcontrol.h"

#include "tests/support/pty.h"
#include "tests/support/qtwait.h"
#include "tests/support/simulator.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <fstream>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;

namespace {

const QColor kBlue(0, 0, 255);
const QColor kMapColour(200, 220, 240);

// A raw client on the window's own thread: everything it waits for lets the window run too.
class Client
{
public:
    explicit Client(quint16 port)
    {
        QObject::connect(&socket_, &QTcpSocket::connected, [this] { connected_ = true; });
        socket_.connectToHost(QHostAddress::LocalHost, port);
        // A connection the server closes at once may never be seen connected here.
        WaitFor([&] { return connected_ || socket_.state() == QAbstractSocket::UnconnectedState; });
    }
    bool Connected() const { return connected_; }
    QTcpSocket& Socket() { return socket_; }

    void Send(const std::string& text)
    {
        socket_.write(text.data(), static_cast<qint64>(text.size()));
    }
    // Waits until the bytes received end with a complete reply of the given number of lines.
    std::string Reply(int lines, int ms = 10000)
    {
        WaitFor([&] { return Lines() >= lines; }, ms);
        const std::string reply = received_ + socket_.readAll().toStdString();
        received_.clear();
        return reply;
    }
    std::string Ask(const std::string& line, int replyLines)
    {
        Send(line);
        return Reply(replyLines);
    }
    bool Closed(int ms = 10000)
    {
        return WaitFor([&] { return socket_.state() == QAbstractSocket::UnconnectedState; }, ms);
    }

private:
    int Lines()
    {
        received_ += socket_.readAll().toStdString();
        return static_cast<int>(std::count(received_.begin(), received_.end(), '\n'));
    }

    QTcpSocket socket_;
    std::string received_;
    bool connected_ = false;
};

// A plain socket, for what Qt's own cannot do: a half-close, a close with the replies unread.
class RawClient
{
public:
    explicit RawClient(quint16 port)
        : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The kernel completes the connection; the window need not run for it.
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { Close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }
    void Send(const std::string& text)
    {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }
    void HalfClose() { shutdown(fd_, SHUT_WR); }
    // Bytes received and not yet read, looked at without taking them.
    std::size_t Waiting() const
    {
        char chunk[256];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_PEEK | MSG_DONTWAIT);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    // What comes until the server closes, the window running meanwhile; nullopt if it never does.
    std::optional<std::string> ReadToEnd(int ms = 10000)
    {
        fcntl(fd_, F_SETFL, O_NONBLOCK);
        std::string text;
        bool ended = false;
        WaitFor(
            [&] {
                char chunk[4096];
                ssize_t n;
                while ((n = recv(fd_, chunk, sizeof chunk, 0)) > 0)
                    text.append(chunk, static_cast<std::size_t>(n));
                ended = n == 0 || (n < 0 && errno != EAGAIN);
                return ended;
            },
            ms);
        return ended ? std::optional(text) : std::nullopt;
    }

private:
    int fd_;
    bool connected_ = false;
};

// A get_pos reply in the normal mode: a whole azimuth as the controller reports it.
bool IsPosition(const std::string& reply)
{
    static const std::regex position(
        "([1-9][0-9]?|[1-2][0-9][0-9]|3[0-5][0-9]|360)\\.00\n0\\.00\n");
    return std::regex_match(reply, position);
}

struct ClientRun
{
    int exitCode = -1;
    std::string output; // standard output, then standard error
};

class Network : public ::testing::Test
{
protected:
    void SetUp() override
    {
        link = (dir / "rotator").string();
        map = (dir / "map.bmp").string();
        SavePlainMap(map, kMapColour);
    }
    void TearDown() override
    {
        form.reset();
        sim.reset();
    }

    // The window with the stored port (none when empty), the map, and the listen value.
    TForm1& StartForm(const std::string& port, const std::string& listen = "127.0.0.1:0")
    {
        std::ofstream ini(dir / "options.ini");
        if (!port.empty())
            ini << "[ComPort]\nComPort1=" << port << "\n";
        ini << "[Image]\nImage1=" << map << "\n[Network]\nListen=" << listen << "\n"
            << extraSettings;
        ini.close();
        settings = std::make_unique<TIniFile>((dir / "options.ini").string());
        form = std::make_unique<TForm1>(*settings, tracking, WithNoHostPorts());
        auto handle = View(*form).Port().OnRxFlag;
        View(*form).Port().OnRxFlag = [this, handle](TComPort& port) {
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

    // The window on the simulated controller, a first report handled.
    TForm1& StartOnSimulator(std::vector<std::string> simArgs)
    {
        sim = std::make_unique<Simulator>(simArgs, link);
        EXPECT_TRUE(sim->Ready());
        TForm1& f = StartForm(link);
        EXPECT_TRUE(View(f).PortOpen()) << (boxes.empty() ? "" : boxes.front());
        EXPECT_TRUE(WaitFor([&] { return tracking.currentAzimuth != 0; }));
        return f;
    }

    // The window on a line the test plays the controller on; the controller has reported 180.
    TForm1& StartOnFakeLine(FakeController& line)
    {
        fs::remove(link);
        fs::create_symlink(line.SlavePath(), link);
        TForm1& f = StartForm(link);
        EXPECT_TRUE(View(f).PortOpen()) << (boxes.empty() ? "" : boxes.front());
        line.Send("180\r");
        EXPECT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 180; }));
        return f;
    }

    // What the program sends on the line while the window runs: the given number of bytes, and
    // any more that follow them at once.
    static std::string LineGets(FakeController& line, std::size_t bytes)
    {
        std::string sent;
        WaitFor([&] {
            sent += line.Received(1, std::chrono::milliseconds(20));
            return sent.size() >= bytes;
        });
        // Nothing more is what the callers check: a frame too many follows the others within a
        // frame's time, so this short look is enough, and a busy machine only lengthens it.
        QTest::qWait(50);
        return sent + line.Received(1, std::chrono::milliseconds(20));
    }

    quint16 Port() const { return View(*form).Network().Server.Port(); }
    std::string Tooltip() const { return View(*form).StatusLine1().toolTip().toStdString(); }
    QColor Pixel(int x, int y) const { return View(*form).Pixel(x, y); }

    // Hamlib's own client, as station programs and scripts run it.
    ClientRun Rotctl(const QStringList& commands)
    {
        QProcess process;
        process.start(QStringLiteral("rotctl"),
            QStringList { "-m", "2", "-r", QStringLiteral("127.0.0.1:%1").arg(Port()) } + commands);
        ClientRun run;
        if (!process.waitForStarted(5000))
            return run;
        if (!WaitFor([&] { return process.state() == QProcess::NotRunning; }))
            return run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = process.readAllStandardOutput().toStdString()
            + process.readAllStandardError().toStdString();
        return run;
    }

    // A click on the map toward the east sends its frame while network clients are busy.
    void ClickStillWorks()
    {
        View(*form).ClickMap(399, 200);
        EXPECT_EQ(tracking.targetAzimuth, 90);
        EXPECT_TRUE(WaitFor([&] { return tracking.moving == 0; })) << "the antenna reaches 90";
    }

    TempFolder folder { "network" };
    const fs::path& dir = folder.Path();
    ErrorBoxes errorBoxes;
    std::string link;
    std::string map;
    std::string extraSettings; // sections of options.ini after [Network]
    std::vector<std::string>& boxes = errorBoxes.messages;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<TIniFile> settings;
    TrackingState tracking;
    std::unique_ptr<TForm1> form;
    long handOvers = 0; // reports the port has handed over to the window
};

bool HaveRotctl()
{
    return !QStandardPaths::findExecutable(QStringLiteral("rotctl")).isEmpty();
}

TEST_F(Network, HamlibClientPointsReadsAndStops)
{
    if (!HaveRotctl())
        GTEST_SKIP() << "Hamlib's rotctl is not installed (libhamlib-utils)";
    StartOnSimulator({ "--start", "120", "--speed", "60", "--interval", "40" });

    // As a click toward 180: moving, the blue line to the bearing line's end, the frame sent.
    ClientRun run = Rotctl({ "P", "180", "0" });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(tracking.targetAzimuth, 180);
    EXPECT_EQ(Pixel(200, 370), kBlue) << "blue line toward 180";
    EXPECT_EQ(View(*form).NoticeText(), "rotctld → 180°") << "who pointed it";
    ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 180; }))
        << "the antenna reaches 180";
    EXPECT_EQ(tracking.moving, 0);

    run = Rotctl({ "p" });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, std::to_string(tracking.currentAzimuth) + ".00\n0.00\n");

    // Toward 300, stopped half-way: the antenna stays where it stopped.
    ASSERT_EQ(Rotctl({ "P", "300", "0" }).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth > 200; }));
    run = Rotctl({ "S" });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(tracking.moving, 0);
    ASSERT_TRUE(Resting()) << "still turning after the stop, at " << tracking.currentAzimuth;
    const std::int32_t stopped = tracking.currentAzimuth;
    EXPECT_LT(stopped, 290);

    // The client itself refuses what the limits from \dump_state forbid: nothing reaches the line.
    run = Rotctl({ "P", "361", "0" });
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Invalid parameter"), std::string::npos) << run.output;
    EXPECT_EQ(tracking.moving, 0);
    ASSERT_TRUE(Resting());
    EXPECT_EQ(tracking.currentAzimuth, stopped);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Network, ExtendedRepliesAndQuitOverTheSocket)
{
    StartOnSimulator({ "--start", "80", "--speed", "60", "--interval", "40" });
    Client client(Port());
    ASSERT_TRUE(client.Connected());

    EXPECT_EQ(client.Ask("+P 100,4 0\n", 2), "set_pos: 100,4 0\nRPRT 0\n");
    EXPECT_EQ(tracking.targetAzimuth, 100);
    ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 100; }));
    const std::string azimuth = "100.00";
    EXPECT_EQ(
        client.Ask("+p\n", 4), "get_pos:\nAzimuth: " + azimuth + "\nElevation: 0.00\nRPRT 0\n");
    EXPECT_EQ(
        client.Ask(";p\r\n", 1), "get_pos:;Azimuth: " + azimuth + ";Elevation: 0.00;RPRT 0\n");
    EXPECT_EQ(client.Ask("|\\dump_state\r", 1),
        "dump_state:|rotctld Protocol Ver: 1|Rotor Model: 1|Minimum Azimuth: 0.000000|Maximum "
        "Azimuth: 360.000000|Minimum Elevation: 0.000000|Maximum Elevation: 90.000000|South "
        "Zero: 0|rot_type=Az|done|RPRT 0\n");
    EXPECT_EQ(client.Ask("+\\park\n", 2), "park:\nRPRT -4\n") << "no park is set";
    EXPECT_EQ(client.Ask("P -90 0\n", 1), "RPRT 0\n");
    EXPECT_EQ(tracking.targetAzimuth, 270);

    // The replies before a quit go out; then the server closes the connection.
    client.Send("S\nq\np\n");
    EXPECT_EQ(client.Reply(1), "RPRT 0\n");
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(client.Socket().readAll().toStdString(), "");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// With [Rotator] Park set, a client's K aims at it as a click does, and says so over the map.
TEST_F(Network, ParkTurnsTowardTheStationsPark)
{
    extraSettings = "[Rotator]\nPark=200\n";
    FakeController line;
    TForm1& f = StartOnFakeLine(line);
    Client client(Port());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.Ask("K\n", 1), "RPRT 0\n");
    EXPECT_EQ(LineGets(line, 4), "200\r");
    EXPECT_EQ(tracking.targetAzimuth, 200);
    EXPECT_EQ(View(f).NoticeText(), "rotctld → парковка");
    EXPECT_EQ(client.Ask("+\\park\n", 2), "park:\nRPRT 0\n");
    EXPECT_EQ(LineGets(line, 4), "200\r");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Network, PortErrorsGoToTheStatusLineNeverToABox)
{
    TForm1& f = StartForm("");
    ASSERT_EQ(View(f).Label1(), "Выберите порт");
    ASSERT_TRUE(boxes.empty());
    Client client(Port());

    EXPECT_EQ(client.Ask("p\n", 1), "RPRT -6\n") << "no report yet";
    EXPECT_EQ(client.Ask("P 90 0\n", 1), "RPRT -6\n");
    const std::string shown = View(f).Label2();
    EXPECT_FALSE(shown.empty());
    // The steps before the send stay done, as with a click.
    EXPECT_EQ(tracking.moving, 1);
    EXPECT_EQ(tracking.targetAzimuth, 90);
    EXPECT_EQ(Pixel(370, 200), kBlue);
    EXPECT_EQ(client.Ask("S\n", 1), "RPRT -6\n");
    EXPECT_EQ(tracking.moving, 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The same failure from a click at the desk opens the box with the same text.
    View(f).ClickMap(399, 200);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), shown);
}

TEST_F(Network, PositionOnlyWhileTheLineReports)
{
    // The controller goes away after a few reports, as an unplugged adapter does.
    StartOnSimulator({ "--start", "77", "--interval", "40", "--hangup-after", "15" });
    Client client(Port());
    EXPECT_EQ(client.Ask("p\n", 2), "77.00\n0.00\n");
    ASSERT_TRUE(WaitFor([&] { return !View(*form).PortOpen(); }));
    EXPECT_EQ(tracking.currentAzimuth, 77) << "the state keeps the last report";
    EXPECT_EQ(client.Ask("p\n", 1), "RPRT -6\n") << "but it is not reported as the present one";
    EXPECT_EQ(client.Ask("P 10 0\n", 1), "RPRT -6\n");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Network, SilentControllerHasNoPosition)
{
    FakeController line;
    TForm1& f = StartOnFakeLine(line);
    Client client(Port());
    EXPECT_EQ(client.Ask("p\n", 2), "180.00\n0.00\n");

    EXPECT_EQ(client.Ask("P 90 0\n", 1), "RPRT 0\n");
    EXPECT_EQ(line.Received(4), "090\r");
    ASSERT_TRUE(
        WaitFor([&] { return View(f).StatusLine1().text() == "Контроллер не отвечает"; }, 10000));
    EXPECT_EQ(client.Ask("p\n", 1), "RPRT -5\n") << "the last report is no longer the truth";
    EXPECT_EQ(client.Ask("+p\n", 2), "get_pos:\nRPRT -5\n");
    // A report out of range replaces the status text but is no answer either.
    line.Send("999\r");
    ASSERT_TRUE(WaitFor([&] { return View(f).StatusLine1().text() != "Контроллер не отвечает"; }));
    EXPECT_EQ(client.Ask("p\n", 1), "RPRT -5\n");

    line.Send("123\r");
    ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 123; }));
    EXPECT_EQ(client.Ask("p\n", 2), "123.00\n0.00\n");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A tracking program sends its target again and again and asks the position after each, well
// inside three seconds: a controller that stopped answering is still told as silent.
TEST_F(Network, ARepeatedTargetDoesNotHideASilentController)
{
    FakeController line;
    TForm1& f = StartOnFakeLine(line);
    Client client(Port());
    EXPECT_EQ(client.Ask("p\n", 2), "180.00\n0.00\n");

    std::string position;
    QDeadlineTimer deadline(20000);
    while (position != "RPRT -5\n" && !deadline.hasExpired()) {
        client.Ask("P 90 0\n", 1);
        std::string frame;
        ASSERT_TRUE(WaitFor([&] {
            frame += line.Received(4, std::chrono::milliseconds(20));
            return frame.size() >= 4;
        }));
        EXPECT_EQ(frame, "090\r");
        client.Send("p\n");
        position.clear();
        ASSERT_TRUE(WaitFor([&] {
            position += client.Socket().readAll().toStdString();
            return position == "RPRT -5\n"
                || std::count(position.begin(), position.end(), '\n') >= 2;
        }));
        ASSERT_TRUE(position == "RPRT -5\n" || position == "180.00\n0.00\n") << position;
    }
    EXPECT_EQ(position, "RPRT -5\n");
    EXPECT_EQ(View(f).Label1(), "Контроллер не отвечает");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Network, WebPageCannotTurnTheAntenna)
{
    FakeController line;
    StartOnFakeLine(line);
    Client other(Port());

    // What a browser sends for a page's cross-origin form POST with a text body.
    Client browser(Port());
    ASSERT_TRUE(browser.Connected());
    browser.Send("POST / HTTP/1.1\r\nHost: 127.0.0.1:4533\r\nOrigin: http://example.org\r\n"
                 "Content-Type: text/plain\r\nContent-Length: 16\r\n\r\nP 90 0\nP 270 0\n");
    EXPECT_TRUE(browser.Closed()) << "cut off at its request line";
    EXPECT_EQ(browser.Socket().readAll().toStdString(), "");
    EXPECT_TRUE(WaitFor([&] { return View(*form).Network().Server.Clients() == 1; }));
    EXPECT_EQ(tracking.targetAzimuth, 180);
    EXPECT_EQ(tracking.moving, 0);
    EXPECT_EQ(line.Received(1, std::chrono::milliseconds(300)), "") << "no frame on the line";

    // Programs that speak the protocol are served as before.
    EXPECT_EQ(other.Ask("P 200 0\n", 1), "RPRT 0\n");
    EXPECT_EQ(line.Received(4), "200\r");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Network, HalfClosedClientGetsEveryReply)
{
    StartOnSimulator({ "--start", "120", "--interval", "20" });
    std::string polls;
    for (int i = 0; i < 40; ++i)
        polls += "p\n";
    RawClient client(Port());
    ASSERT_TRUE(client.Connected());
    client.Send(polls);
    client.HalfClose(); // as `nc -N` does at the end of its input
    const auto replies = client.ReadToEnd();
    ASSERT_TRUE(replies) << "the server closes once it has answered";
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += "120.00\n0.00\n";
    EXPECT_EQ(*replies, expected);
    EXPECT_TRUE(WaitFor([&] { return View(*form).Network().Server.Clients() == 0; }));
}

TEST_F(Network, NewerTargetReplacesOneNotYetOnTheLine)
{
    FakeController line;
    StartOnFakeLine(line);
    Client client(Port());

    // Every command is answered; the line gets the first frame and then only the newest target.
    EXPECT_EQ(client.Ask("P 10 0\nP 20 0\nP 30 0\n", 3), "RPRT 0\nRPRT 0\nRPRT 0\n");
    EXPECT_EQ(LineGets(line, 8), "010\r030\r");
    EXPECT_EQ(tracking.targetAzimuth, 30);

    // A stop drops the target still waiting: the antenna stays stopped.
    EXPECT_EQ(client.Ask("P 40 0\nP 50 0\nS\n", 3), "RPRT 0\nRPRT 0\nRPRT 0\n");
    EXPECT_EQ(LineGets(line, 5), "040\r\r");
    EXPECT_EQ(tracking.moving, 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Watches a widget for an event and notes whether the client had its reply by then.
class ReplyFirst : public QObject
{
public:
    ReplyFirst(QWidget& widget, QEvent::Type type, const RawClient& client)
        : type_(type)
        , client_(client)
    {
        widget.installEventFilter(this);
    }
    int seen = 0;
    int beforeReply = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_) {
            ++seen;
            beforeReply += client_.Waiting() == 0;
        }
        return false;
    }

private:
    QEvent::Type type_;
    const RawClient& client_;
};

TEST_F(Network, ThePointReplyGoesOutBeforeTheMapAndTheNoticeAreDrawn)
{
    FakeController line;
    TForm1& f = StartOnFakeLine(line);
    RawClient client(Port());
    ASSERT_TRUE(client.Connected());
    // The connection taken and whatever was still to paint painted before the watch begins.
    ASSERT_TRUE(WaitFor([&] { return View(f).Network().Server.Clients() == 1; }));
    QCoreApplication::processEvents();
    ReplyFirst notice(View(f).Notice(), QEvent::Show, client);
    ReplyFirst map(View(f).MapArea(), QEvent::Paint, client);
    client.Send("P 90 0\n");
    ASSERT_TRUE(WaitFor([&] { return notice.seen > 0 && map.seen > 0; }));
    EXPECT_EQ(notice.beforeReply, 0) << "the notice waits for the reply";
    EXPECT_EQ(map.beforeReply, 0) << "the map waits for the reply";
    EXPECT_EQ(View(f).NoticeText(), "rotctld → 90°");
    EXPECT_EQ(Pixel(300, 200), kBlue) << "the blue line toward 90";
    EXPECT_EQ(LineGets(line, 4), "090\r");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Network, FloodOfShortConnectionsOnAStalledLine)
{
    // A line nobody reads once the controller has reported, as a stalled adapter.
    FakeController line;
    StartOnFakeLine(line);
    std::string commands;
    while (commands.size() + 8 <= 4096)
        commands += "P 100 0\n";

    constexpr int kFlood = 150;
    const quint16 port = Port();
    std::atomic<bool> done = false;
    QElapsedTimer clock;
    clock.start();
    std::thread flood([&] {
        for (int i = 0; i < kFlood; ++i) {
            RawClient client(port);
            client.Send(commands);
        }
        done = true;
    });
    // Meanwhile and after, the server stays reachable.
    int answered = 0;
    while (!done || answered == 0) {
        RawClient probe(port);
        probe.Send("_\n");
        probe.HalfClose();
        const auto reply = probe.ReadToEnd(2000);
        answered += reply && *reply == std::string(rotctl::InfoText()) + "\n";
        if (clock.elapsed() > 30000)
            break;
    }
    flood.join();
    EXPECT_GT(answered, 0);
    ASSERT_TRUE(WaitFor([&] { return View(*form).Network().Server.Clients() == 0; }, 5000))
        << "the closed clients are gone";
    const qint64 elapsed = clock.elapsed();

    RawClient late(port);
    late.Send("_\n");
    late.HalfClose();
    EXPECT_TRUE(late.ReadToEnd(2000)) << "answered at once after the flood";

    // The line never got more frames than it could carry in the time; the last one is the target.
    std::string frames;
    ASSERT_TRUE(WaitFor([&] {
        frames += line.Received(1, std::chrono::milliseconds(20));
        return frames.size() >= 4 && frames.substr(frames.size() - 4) == "100\r";
    })) << frames;
    frames += line.Received(1 << 20, std::chrono::milliseconds(20));
    EXPECT_LE(frames.size(), 4 * (1 + elapsed / 4)) << "in " << elapsed << " ms";
    EXPECT_EQ(frames.substr(frames.size() - 4), "100\r");
    EXPECT_EQ(tracking.targetAzimuth, 100);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Network, NoPositionFromBeforeThePortWasOpened)
{
    StartOnSimulator({ "--start", "77", "--interval", "3000" });
    int reports = 0;
    const auto handler = View(*form).Port().OnRxFlag;
    View(*form).Port().OnRxFlag = [&](TComPort& port) {
        handler(port);
        ++reports;
    };
    Client client(Port());
    ASSERT_TRUE(WaitFor([&] { return reports == 1; }));
    // Right after a report, the next seconds away: the port picked again in the drop-down.
    View(*form).PortChanged();
    EXPECT_EQ(client.Ask("p\n", 1), "RPRT -6\n");
    ASSERT_TRUE(WaitFor([&] { return reports == 2; }));
    EXPECT_EQ(client.Ask("p\n", 2), "77.00\n0.00\n");
}

TEST_F(Network, ManyClientsAtOnceAndOneTooMany)
{
    StartOnSimulator({ "--start", "300", "--speed", "30", "--interval", "20" });
    EXPECT_NE(Tooltip().find("подключено программ: 0"), std::string::npos) << Tooltip();

    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < RotctlServer::kMaxClients; ++i) {
        clients.push_back(std::make_unique<Client>(Port()));
        ASSERT_TRUE(clients.back()->Connected()) << "client " << i;
    }
    ASSERT_TRUE(WaitFor([&] { return View(*form).Network().Server.Clients() == 32; }));
    EXPECT_NE(Tooltip().find("подключено программ: 32"), std::string::npos) << Tooltip();

    // Every place is taken, the first client has just asked: programs beyond the limit still get
    // in at once, each in the place of the one that has been idle longest.
    EXPECT_TRUE(IsPosition(clients[0]->Ask("p\n", 2)));
    for (std::size_t idlest = 1; idlest <= 2; ++idlest) {
        SCOPED_TRACE(idlest);
        auto extra = std::make_unique<Client>(Port());
        ASSERT_TRUE(extra->Connected());
        const std::string reply = extra->Ask("p\n", 2);
        EXPECT_TRUE(IsPosition(reply)) << reply;
        EXPECT_TRUE(clients[idlest]->Closed()) << "the idlest client made room";
        EXPECT_NE(clients[0]->Socket().state(), QAbstractSocket::UnconnectedState);
        clients[idlest] = std::move(extra);
    }
    EXPECT_EQ(View(*form).Network().Server.Clients(), 32);

    // Every client is answered while the antenna turns and reports keep coming.
    const std::int32_t before = tracking.currentAzimuth;
    for (auto& client : clients)
        client->Send("P 200 0\np\n");
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const std::string reply = clients[i]->Reply(3);
        EXPECT_EQ(reply.substr(0, 7), "RPRT 0\n") << "client " << i;
        EXPECT_TRUE(IsPosition(reply.substr(7))) << "client " << i << ": " << reply;
    }
    EXPECT_TRUE(WaitFor([&] { return tracking.currentAzimuth < before - 10; }));
    ClickStillWorks();

    // Clients that vanish without a quit cost nothing.
    for (auto& client : clients)
        client->Socket().abort();
    EXPECT_TRUE(WaitFor([&] { return View(*form).Network().Server.Clients() == 0; }));
    EXPECT_NE(Tooltip().find("подключено программ: 0"), std::string::npos) << Tooltip();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Network, MegabyteWithoutALineEnd)
{
    StartOnSimulator({ "--start", "300", "--speed", "30", "--interval", "20" });
    Client flood(Port());
    Client other(Port());
    EXPECT_EQ(other.Ask("P 200 0\n", 1), "RPRT 0\n");
    const std::int32_t before = tracking.currentAzimuth;

    flood.Send(std::string(1 << 20, 'A'));
    EXPECT_EQ(flood.Reply(1), "RPRT -1\n") << "refused once";
    ASSERT_TRUE(WaitFor([&] { return flood.Socket().bytesToWrite() == 0; }));
    // The other client and the reports go on meanwhile.
    EXPECT_TRUE(IsPosition(other.Ask("p\n", 2)));
    EXPECT_TRUE(WaitFor([&] { return tracking.currentAzimuth < before - 10; }));

    // The end of the long line ends the skipping; the next line is served.
    const std::string reply = flood.Ask("\np\n", 2);
    EXPECT_TRUE(IsPosition(reply)) << reply;
    ClickStillWorks();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(Network, ClientThatNeverReadsIsDisconnected)
{
    StartOnSimulator({ "--start", "300", "--speed", "30", "--interval", "20" });
    Client other(Port());
    EXPECT_EQ(other.Ask("P 200 0\n", 1), "RPRT 0\n");
    const std::int32_t before = tracking.currentAzimuth;

    Client deaf(Port());
    // Qt would read on its behalf: hold its reading to a few bytes so the replies pile up.
    deaf.Socket().setReadBufferSize(16);
    deaf.Socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    const std::string polls = [] {
        std::string text;
        for (int i = 0; i < 4096; ++i)
            text += "p\n";
        return text;
    }();
    QElapsedTimer sending;
    sending.start();
    bool dropped = false;
    while (!dropped && sending.elapsed() < 30000) {
        if (deaf.Socket().bytesToWrite() < 64 * 1024)
            deaf.Send(polls);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        dropped = deaf.Socket().state() == QAbstractSocket::UnconnectedState;
    }
    EXPECT_TRUE(dropped) << "replies piled past the limit";
    EXPECT_TRUE(WaitFor([&] { return View(*form).Network().Server.Clients() == 1; }));

    EXPECT_TRUE(IsPosition(other.Ask("p\n", 2)));
    EXPECT_TRUE(WaitFor([&] { return tracking.currentAzimuth < before - 10; }));
    ClickStillWorks();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Every descriptor the process may have is taken, until given back: what an operator gets with a
// low "ulimit -n" and many files open.
class DescriptorsUsedUp
{
public:
    DescriptorsUsedUp()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        // A low limit, so that using it up takes a few descriptors and not a million.
        const int next = ::dup(0);
        ::close(next);
        rlimit low = saved_;
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, static_cast<rlim_t>(next) + 64);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::dup(0)) >= 0;)
            taken_.push_back(fd);
    }
    ~DescriptorsUsedUp() { GiveBack(); }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

    bool UsedUp() const { return !taken_.empty() && errno == EMFILE; }
    void GiveBack()
    {
        for (const int fd : taken_)
            ::close(fd);
        taken_.clear();
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_ {};
    std::vector<int> taken_;
};

// Each time the server's listener wakes, its accepts run with every descriptor used up: the server
// cannot take the waiting connection. Only then: the rest of the program keeps its descriptors, as
// the sanitizers' own checks in it need one now and then (with none they report faults that are
// not there).
class ListenerOutOfDescriptors
{
public:
    explicit ListenerOutOfDescriptors(RotctlServer& server)
        : server_(server)
    {
        server_.WrapAccepts([this](const std::function<void()>& accept) {
            ++wakeUps_;
            const DescriptorsUsedUp descriptors;
            if (!descriptors.UsedUp())
                usedUp_ = false;
            accept();
        });
    }
    ~ListenerOutOfDescriptors() { GiveBack(); }
    ListenerOutOfDescriptors(const ListenerOutOfDescriptors&) = delete;
    ListenerOutOfDescriptors& operator=(const ListenerOutOfDescriptors&) = delete;

    int WakeUps() const { return wakeUps_; }
    // Whether every wake-up so far found the descriptors used up.
    bool UsedUp() const { return usedUp_; }
    void GiveBack() { server_.WrapAccepts({}); }

private:
    RotctlServer& server_;
    // Counted on the server's accepting thread.
    std::atomic<int> wakeUps_ = 0;
    std::atomic<bool> usedUp_ = true;
};

// Out of descriptors, a waiting connection cannot be taken: the server rests and tries again a
// little later, instead of waking the window for it again and again; the programs already
// connected are served meanwhile, and the waiting one is served once a descriptor is free.
TEST_F(Network, OutOfDescriptorsTheServerRestsAndRecovers)
{
    StartOnSimulator({ "--start", "300", "--speed", "30", "--interval", "20" });
    Client connected(Port());
    ASSERT_TRUE(IsPosition(connected.Ask("p\n", 2)));

    ListenerOutOfDescriptors descriptors(View(*form).Network().Server);
    RawClient waiting(Port());
    ASSERT_TRUE(waiting.Connected()) << "the kernel queues it";
    // The span is what is tested: a listener woken again and again would wake the window
    // thousands of times in it.
    QTest::qWait(1000);
    EXPECT_TRUE(IsPosition(connected.Ask("p\n", 2)));
    EXPECT_GE(descriptors.WakeUps(), 1) << "the waiting connection never woke the listener";
    EXPECT_TRUE(descriptors.UsedUp());
    EXPECT_LT(descriptors.WakeUps(), 100) << "the listener woke the server again and again";
    EXPECT_EQ(View(*form).Network().Server.Clients(), 1) << "taken without a descriptor";

    descriptors.GiveBack();
    waiting.Send("_\n");
    waiting.HalfClose();
    const auto reply = waiting.ReadToEnd();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, std::string(rotctl::InfoText()) + "\n");
    ClickStillWorks();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

struct StartRow
{
    const char* name;
    std::string listen;
    std::string box; // expected box text, empty for none
    std::string tooltip; // what the status lines' tooltip begins with
};

TEST_F(Network, StartUpListenSetting)
{
    // Something else already holds this address, as rotctld itself would.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const std::string busy = "127.0.0.1:" + std::to_string(holder.serverPort());
    const std::string unavailable = "Сетевое управление недоступно: ";
    const std::string taken
        = unavailable + "адрес " + busy + " уже занят другой программой (например, rotctld)";
    const std::string bad = unavailable
        + "неверный адрес «4533» в [Network] Listen: нужно АДРЕС:ПОРТ, например 127.0.0.1:4533";
    const StartRow rows[] = {
        { "free port", "127.0.0.1:0", "", "Сетевое управление (rotctld): 127.0.0.1:" },
        { "IPv6 loopback", "[::1]:0", "", "Сетевое управление (rotctld): [::1]:" },
        { "empty value: off", "", "", "Сетевое управление выключено" },
        { "address taken", busy, taken, taken },
        { "not an address", "4533", bad, bad },
    };
    for (const StartRow& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        TForm1& f = StartForm("", row.listen);
        // The start-up texts of the stored settings stay as they were.
        EXPECT_EQ(View(f).Label1(), "Выберите порт");
        EXPECT_EQ(View(f).Label2(), "");
        if (row.box.empty())
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        else
            EXPECT_EQ(boxes, std::vector<std::string> { row.box });
        EXPECT_EQ(Tooltip().rfind(row.tooltip, 0), 0u) << Tooltip();
        EXPECT_EQ(View(f).StatusLine2().toolTip(), View(f).StatusLine1().toolTip());
        form.reset();
    }
}

TEST_F(Network, StartUpBoxesKeepTheirOrder)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    // A port that cannot be opened, then the network failure: the port's box comes first.
    StartForm((dir / "no-such-port").string(), "127.0.0.1:" + std::to_string(holder.serverPort()));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("Unable to open com port", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[1].rfind("Сетевое управление недоступно: ", 0), 0u) << boxes[1];
    // A missing port is waited for.
    EXPECT_EQ(View(*form).Label1(), "Порт отключён, жду подключения");
}

} // namespace
