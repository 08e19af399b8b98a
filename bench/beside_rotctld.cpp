// SPDX-License-Identifier: GPL-3.0-or-later
// Network control beside Hamlib's own rotctld with its dummy rotator (rotctld -m 1), in the same
// run, turn about, so both see the same machine load. The program's window runs offscreen on a
// pseudo-terminal whose far end reports ten times a second.
//   1. P: one connection to each, a P every 0.1-0.35 s, its RPRT timed; and the CPU the window's
//      thread spends on each P beyond what the reports alone take.
//   2. p: one connection to each, a p every 10 ms, its two lines timed.
//   3. 16 clients asking p as fast as each is answered, for SECONDS on each server (in slices of
//      a second, turn about): replies a second.
// Medians, and the program's figure against rotctld's.
//
// Usage: beside_rotctld [SECONDS [COMMANDS]]   (part 3's length on each, default 10; the P and p
// commands of parts 1 and 2, default 100 and 500)

#include "bench/bench_window.h"
#include "bench/bench_line.h"
#include "bench/stats.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "net/netcontrol.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace zoravek;
using Clock = std::chrono::steady_clock;
using zoravek::bench::Ms;
using zoravek::bench::Percentile;

namespace {

// The controller's end of the line: frames read and dropped, a report every 100 ms.
class Controller
{
public:
    Controller()
    {
        thread_ = std::thread([this] { Run(); });
    }
    ~Controller()
    {
        stop_ = true;
        thread_.join();
    }
    const std::string& SlavePath() const { return line_.SlavePath(); }

private:
    void Run()
    {
        auto next = Clock::now();
        int azimuth = 1;
        while (!stop_) {
            const int wait = static_cast<int>(std::max<std::int64_t>(0,
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now())
                    .count()));
            pollfd p { line_.Fd(), POLLIN, 0 };
            if (poll(&p, 1, wait) > 0) {
                char chunk[256];
                if (read(line_.Fd(), chunk, sizeof chunk) < 0)
                    continue;
            }
            if (Clock::now() < next)
                continue;
            char report[16];
            std::snprintf(report, sizeof report, "%03d\r", azimuth);
            azimuth = azimuth % 360 + 1;
            if (write(line_.Fd(), report, 4) != 4)
                continue;
            next += std::chrono::milliseconds(100);
        }
    }

    bench::ControllerLine line_;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
};

// A blocking client; false from Ask when the server does not answer.
class Connection
{
public:
    explicit Connection(std::uint16_t port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        timeval timeout { 2, 0 };
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~Connection() { close(fd_); }
    bool Connected() const { return connected_; }

    bool Ask(const std::string& line, int lines)
    {
        if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
            return false;
        int seen = 0;
        while (seen < lines) {
            char chunk[256];
            const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            seen += static_cast<int>(std::count(chunk, chunk + got, '\n'));
        }
        return true;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// A loopback port free a moment ago, for rotctld.
std::uint16_t FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Runs the window's event loop until the flag is set.
void RunUntil(const std::atomic<bool>& done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    check.start(5);
    loop.exec();
}

// Runs the work on its own thread while the window's event loop turns.
template <typename Work> void WhileWindowRuns(Work work)
{
    std::atomic<bool> done = false;
    std::thread thread([&] {
        work();
        done = true;
    });
    RunUntil(done);
    thread.join();
}

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The window thread's CPU over a stretch of the event loop, and how long the stretch was.
struct Cpu
{
    double ms = 0;
    double wallMs = 0;
};

struct Pair
{
    std::vector<double> ours;
    std::vector<double> theirs;
    Cpu window; // while the window served its part
};

void PrintPair(const char* title, const Pair& ms)
{
    const double ours = Percentile(ms.ours, 0.5), theirs = Percentile(ms.theirs, 0.5);
    std::printf("  %s: median %.3f ms (p90 %.3f, %zu answered) against rotctld's %.3f ms (p90 "
                "%.3f, %zu answered): %.2f×\n",
        title, ours, Percentile(ms.ours, 0.9), ms.ours.size(), theirs, Percentile(ms.theirs, 0.9),
        ms.theirs.size(), theirs > 0 ? ours / theirs : 0);
}

// One command at a time to each server in turn, with a pause drawn from [minMs, maxMs] after
// each pair; the order within a pair alternates.
Pair Paced(std::uint16_t ours, std::uint16_t theirs, int count, const std::string& (*command)(int),
    int lines, int minMs, int maxMs)
{
    Pair ms;
    const double cpu = ThreadCpuMs();
    const Clock::time_point start = Clock::now();
    WhileWindowRuns([&] {
        Connection a(ours), b(theirs);
        std::mt19937 random(29);
        std::uniform_int_distribution<int> pause(minMs, maxMs);
        for (int i = 0; i < count; ++i) {
            const std::string& line = command(i);
            for (int k = 0; k < 2; ++k) {
                const bool first = (i + k) % 2 == 0;
                Connection& to = first ? a : b;
                const Clock::time_point sent = Clock::now();
                if (to.Ask(line, lines))
                    (first ? ms.ours : ms.theirs).push_back(Ms(Clock::now() - sent));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        }
    });
    ms.window = Cpu { ThreadCpuMs() - cpu, Ms(Clock::now() - start) };
    return ms;
}

const std::string& PointCommand(int i)
{
    static std::string line;
    line = "P " + std::to_string(10 + (i * 37) % 300) + " 0\n";
    return line;
}

const std::string& PollCommand(int)
{
    static const std::string line = "p\n";
    return line;
}

// Clients asking p back to back for the time given; the replies they had.
long Flood(std::uint16_t port, int clients, std::chrono::milliseconds length)
{
    std::atomic<long> replies = 0;
    WhileWindowRuns([&] {
        std::atomic<bool> stop = false;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&] {
                Connection connection(port);
                long mine = 0;
                while (!stop && connection.Ask("p\n", 2))
                    ++mine;
                replies += mine;
            });
        std::this_thread::sleep_for(length);
        stop = true;
        for (auto& t : threads)
            t.join();
    });
    return replies;
}

} // namespace

int main(int argc, char* argv[])
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int commands = argc > 2 ? std::atoi(argv[2]) : 100;
    if (seconds <= 0 || commands <= 0) {
        std::fprintf(stderr, "usage: beside_rotctld [SECONDS [COMMANDS]]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // rotctld with the dummy rotator, on a port of its own.
    const std::uint16_t theirs = FreePort();
    const std::string portArgument = std::to_string(theirs);
    std::vector<char*> rotctldArgv { const_cast<char*>("rotctld"), const_cast<char*>("-m"),
        const_cast<char*>("1"), const_cast<char*>("-T"), const_cast<char*>("127.0.0.1"),
        const_cast<char*>("-t"), const_cast<char*>(portArgument.c_str()), nullptr };
    pid_t rotctld = 0;
    if (posix_spawnp(&rotctld, "rotctld", nullptr, nullptr, rotctldArgv.data(), environ) != 0) {
        std::fprintf(stderr, "rotctld cannot be started (Debian package libhamlib-utils)\n");
        return 1;
    }
    const auto endRotctld = [&] {
        kill(rotctld, SIGTERM);
        waitpid(rotctld, nullptr, 0);
    };
    for (int tries = 0;; ++tries) {
        if (Connection(theirs).Connected())
            break;
        if (tries == 200) {
            std::fprintf(stderr, "rotctld does not listen on %u\n", theirs);
            endRotctld();
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }

    const fs::path dir = fs::temp_directory_path() / ("zoravek-beside-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string map = (dir / "map.bmp").string();
    {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(QColor(200, 220, 240));
        image.save(QString::fromStdString(map), "BMP");
    }
    Controller controller;
    std::ofstream(dir / "options.ini")
        << "[ComPort]\nComPort1=" << controller.SlavePath() << "\n[Image]\nImage1=" << map
        << "\n[Network]\nListen=127.0.0.1:0\nWsjtx=127.0.0.1:0\nN1mm=127.0.0.1:0\nN1mmRotor=\n"
        << "[Station]\nLocator=KO85ts\n";
    bench::PrintErrorBoxes();
    TIniFile settings((dir / "options.ini").string());
    TrackingState tracking;
    auto form = std::make_unique<TForm1>(settings, tracking);
    form->show();
    const std::uint16_t ours = form->Network->Server.Port();
    if (ours == 0) {
        std::fprintf(stderr, "network control is not listening\n");
        endRotctld();
        return 1;
    }
    // The first reports give the window a position to tell.
    {
        std::atomic<bool> wait = false;
        QTimer::singleShot(500, [&] { wait = true; });
        RunUntil(wait);
    }

    // What the window's thread spends with reports alone, to tell a command's own share.
    Cpu idle;
    {
        const double cpu = ThreadCpuMs();
        const Clock::time_point start = Clock::now();
        std::atomic<bool> wait = false;
        QTimer::singleShot(3000, [&] { wait = true; });
        RunUntil(wait);
        idle = Cpu { ThreadCpuMs() - cpu, Ms(Clock::now() - start) };
    }

    std::printf("beside_rotctld: the window's network control (offscreen, reports 10/s) against "
                "rotctld -m 1\n");
    const Pair point = Paced(ours, theirs, commands, PointCommand, 1, 100, 350);
    PrintPair("P, one every 0.1-0.35 s", point);
    std::printf("  the window's thread per P, its map and notice drawn: %.3f ms of CPU (%.1f ms "
                "a second with reports alone)\n",
        (point.window.ms - idle.ms / idle.wallMs * point.window.wallMs)
            / static_cast<double>(std::max<std::size_t>(1, point.ours.size())),
        idle.ms / idle.wallMs * 1000);
    PrintPair("p, one every 10 ms", Paced(ours, theirs, commands * 5, PollCommand, 2, 10, 10));
    constexpr int kClients = 16;
    long oursReplies = 0, theirReplies = 0;
    for (int s = 0; s < seconds; ++s) {
        oursReplies += Flood(ours, kClients, std::chrono::milliseconds(1000));
        theirReplies += Flood(theirs, kClients, std::chrono::milliseconds(1000));
    }
    std::printf("  %d clients asking p back to back, %d s on each: %.0f replies/s against "
                "rotctld's %.0f: %.2f×\n",
        kClients, seconds, oursReplies / static_cast<double>(seconds),
        theirReplies / static_cast<double>(seconds),
        theirReplies > 0 ? static_cast<double>(oursReplies) / theirReplies : 0);

    form.reset();
    endRotctld();
    fs::remove_all(dir);
    return 0;
}
