// SPDX-License-Identifier: GPL-3.0-or-later
// Network control under load: the program's window (offscreen) on a pseudo-terminal, its rotctld
// server on a free loopback port.
//   1. P sent by a client → the frame's fourth byte (CR) read on the controller's side of the
//      pseudo-terminal: median and 99th percentile, on a quiet line and with reports at 240/s;
//      on the quiet line also a WSJT-X Status with a new DX grid, and a contest logger's N1MM
//      rotor packet, each to its frame.
//   2. 16 clients polling p ten times a second each while reports arrive at 240/s: p round trip
//      (median, 99th percentile), the longest gap of a 10 ms timer on the window's thread, and the
//      resident memory at the start, each minute and at the end of the run.
//
// Usage: rotctl [SECONDS]   (the length of part 2; default 30)

#include "bench/bench_line.h"
#include "bench/stats.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "net/netcontrol.h"
#include "net/stationprograms.h"
#include "net/udp.h"
#include "tests/support/wsjtx_datagram.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace zoravek;
using Clock = std::chrono::steady_clock;

using zoravek::bench::Ms;
using zoravek::bench::Percentile;

namespace {

// The controller's side of a pseudo-terminal: reports on a schedule when asked, and the time at
// which each frame's CR arrives.
class Controller
{
public:
    Controller()
    {
        reader_ = std::thread([this] { Read(); });
    }
    ~Controller()
    {
        stop_ = true;
        if (writer_.joinable())
            writer_.join();
        if (reader_.joinable())
            reader_.join();
    }
    const std::string& SlavePath() const { return line_.SlavePath(); }

    void StartReports(int perSecond)
    {
        writer_ = std::thread([this, perSecond] { Report(perSecond); });
    }
    long Reports() const { return reports_; }

    // The arrival time of the next frame's CR, nullopt if none comes within a second.
    std::optional<Clock::time_point> NextFrame()
    {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::seconds(1), [&] { return !frames_.empty(); }))
            return std::nullopt;
        const Clock::time_point t = frames_.front();
        frames_.pop_front();
        return t;
    }
    void ForgetFrames()
    {
        std::lock_guard lock(mutex_);
        frames_.clear();
    }

private:
    void Read()
    {
        int inFrame = 0;
        while (!stop_) {
            pollfd p { line_.Fd(), POLLIN, 0 };
            if (poll(&p, 1, 50) <= 0)
                continue;
            char chunk[256];
            const ssize_t got = read(line_.Fd(), chunk, sizeof chunk);
            const Clock::time_point now = Clock::now();
            for (ssize_t i = 0; i < got; ++i) {
                ++inFrame;
                if (chunk[i] != '\r')
                    continue;
                if (inFrame == 4) {
                    std::lock_guard lock(mutex_);
                    frames_.push_back(now);
                    arrived_.notify_one();
                }
                inFrame = 0;
            }
        }
    }

    void Report(int perSecond)
    {
        const auto period = std::chrono::nanoseconds(1'000'000'000 / perSecond);
        auto next = Clock::now();
        int azimuth = 1;
        while (!stop_) {
            char report[8];
            std::snprintf(report, sizeof report, "%03d\r", azimuth);
            azimuth = azimuth % 360 + 1;
            if (write(line_.Fd(), report, 4) == 4)
                ++reports_;
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    bench::ControllerLine line_;
    std::thread reader_;
    std::thread writer_;
    std::atomic<bool> stop_ = false;
    std::atomic<long> reports_ = 0;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Clock::time_point> frames_;
};

// A blocking client on its own thread.
class Connection
{
public:
    explicit Connection(quint16 port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::perror("connect");
            std::exit(1);
        }
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        timeval timeout { 2, 0 };
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~Connection() { close(fd_); }

    // Sends the line and waits for a reply of the given number of lines.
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
};

// Runs the window's event loop until the flag is set.
void RunUntil(const std::atomic<bool>& done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    check.start(20);
    loop.exec();
}

// Part 1: P commands, one every 10 ms, each timed to its frame on the far side.
std::vector<double> FrameLatencies(Controller& controller, quint16 port, int count)
{
    std::vector<double> ms;
    std::atomic<bool> done = false;
    std::thread client([&] {
        Connection connection(port);
        controller.ForgetFrames();
        for (int i = 0; i < count; ++i) {
            const std::string command = "P " + std::to_string(10 + i % 300) + " 0\n";
            const Clock::time_point sent = Clock::now();
            if (!connection.Ask(command, 1))
                break;
            const auto frame = controller.NextFrame();
            if (frame)
                ms.push_back(Ms(*frame - sent));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        done = true;
    });
    RunUntil(done);
    client.join();
    return ms;
}

// A Status datagram of WSJT-X naming a DX station in the grid.
std::string WsjtxStatus(const std::string& grid)
{
    return testing::WsjtxStatusDatagram(2, "DX" + grid, grid);
}

// The same for the station's programs: one datagram every 10 ms, each timed to its frame.
std::vector<double> DatagramLatencies(Controller& controller, std::uint16_t port, int count,
    const std::function<std::string(int)>& datagram)
{
    std::vector<double> ms;
    std::atomic<bool> done = false;
    std::thread sender([&] {
        const rotctl::ListenAddress to { "127.0.0.1", port };
        const UniqueFd fd = stationnet::OpenUdpSender(to);
        controller.ForgetFrames();
        for (int i = 0; i < count; ++i) {
            const Clock::time_point sent = Clock::now();
            stationnet::SendDatagram(fd.Get(), to, datagram(i));
            if (const auto frame = controller.NextFrame())
                ms.push_back(Ms(*frame - sent));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        done = true;
    });
    RunUntil(done);
    sender.join();
    return ms;
}

void PrintLatencies(const char* title, const std::vector<double>& ms, int count)
{
    std::printf("  %s: %zu of %d frames, median %.3f ms, p99 %.3f ms, max %.3f ms\n", title,
        ms.size(), count, Percentile(ms, 0.5), Percentile(ms, 0.99),
        ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()));
}

} // namespace

int main(int argc, char* argv[])
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: rotctl [SECONDS]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const fs::path dir = fs::temp_directory_path() / ("zoravek-rotctl-" + std::to_string(getpid()));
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
    long boxes = 0;
    ShowErrorBox = [&](QWidget*, const std::string& message) {
        ++boxes;
        std::fprintf(stderr, "error box: %s\n", message.c_str());
    };
    TIniFile settings((dir / "options.ini").string());
    TrackingState tracking;
    auto form = std::make_unique<TForm1>(settings, tracking);
    form->show();
    const quint16 port = form->Network->Server.Port();
    if (port == 0) {
        std::fprintf(stderr, "network control is not listening\n");
        return 1;
    }

    std::printf("rotctl: network control of the window (offscreen), port on a pseudo-terminal\n");
    std::printf("P sent by a client -> fourth frame byte read on the far side\n");
    constexpr int kCommands = 500;
    const std::vector<double> quiet = FrameLatencies(controller, port, kCommands);
    PrintLatencies("quiet line", quiet, kCommands);
    // Grids far enough apart that each turns the antenna somewhere else.
    const auto wsjtx
        = DatagramLatencies(controller, form->Programs->WsjtxPort(), kCommands, [](int i) {
              const int field = i % 18, square = i / 18 % 10;
              return WsjtxStatus(
                  { static_cast<char>('A' + field), static_cast<char>('A' + (i * 7) % 18),
                      static_cast<char>('0' + square), static_cast<char>('0' + (i * 3) % 10) });
          });
    PrintLatencies("WSJT-X Status, quiet line", wsjtx, kCommands);
    const auto n1mm
        = DatagramLatencies(controller, form->Programs->N1mmPort(), kCommands, [](int i) {
              return "<N1MMRotor><rotor>mast</rotor><goazi>" + std::to_string(10 + i % 300)
                  + ".0</goazi><offset>0.0</offset><bidirectional>0</bidirectional>"
                    "<freqband>14.0</freqband></N1MMRotor>";
          });
    PrintLatencies("N1MM rotor packet, quiet line", n1mm, kCommands);
    std::printf(
        "  median against P: WSJT-X %.2f, N1MM %.2f; p99 against P: WSJT-X %.2f, N1MM %.2f\n",
        Percentile(wsjtx, 0.5) / Percentile(quiet, 0.5),
        Percentile(n1mm, 0.5) / Percentile(quiet, 0.5),
        Percentile(wsjtx, 0.99) / Percentile(quiet, 0.99),
        Percentile(n1mm, 0.99) / Percentile(quiet, 0.99));
    controller.StartReports(240);
    PrintLatencies("reports at 240/s", FrameLatencies(controller, port, kCommands), kCommands);

    // Part 2: 16 pollers, reports going on.
    constexpr int kClients = 16;
    const long rssStart = bench::MemoryKb("VmRSS");
    const long reportsStart = controller.Reports();
    long handled = 0;
    const auto handler = form->ComPort1->OnRxFlag;
    form->ComPort1->OnRxFlag = [&](TComPort& port) {
        handler(port);
        ++handled;
    };
    std::atomic<bool> stop = false;
    std::atomic<int> finished = 0;
    // Room for the whole run up front: the samples then grow in place, by what they hold.
    std::vector<std::vector<double>> roundTrips(kClients);
    for (auto& r : roundTrips)
        r.reserve(static_cast<std::size_t>(seconds) * 10 + 100);
    std::atomic<long> polls = 0;
    std::vector<std::thread> pollers;
    for (int c = 0; c < kClients; ++c)
        pollers.emplace_back([&, c] {
            Connection connection(port);
            auto next = Clock::now() + std::chrono::milliseconds(100 * c / kClients);
            while (!stop) {
                std::this_thread::sleep_until(next);
                next += std::chrono::milliseconds(100);
                const Clock::time_point sent = Clock::now();
                if (!connection.Ask("p\n", 2))
                    break;
                roundTrips[c].push_back(Ms(Clock::now() - sent));
                ++polls;
            }
            ++finished;
        });

    std::vector<double> gaps;
    gaps.reserve(static_cast<std::size_t>(seconds) * 100 + 1000);
    Clock::time_point last = Clock::now();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        gaps.push_back(Ms(now - last));
        last = now;
    });
    tick.start(10);
    // Resident memory each minute, less the samples kept above: does it settle, or keep growing?
    const auto ownSamples = [&] {
        const auto samples = static_cast<double>(polls) + static_cast<double>(gaps.size());
        return samples * sizeof(double) / (1024.0 * 1024.0);
    };
    int minutes = 0;
    QTimer minute;
    QObject::connect(&minute, &QTimer::timeout, [&] {
        const double rss = bench::MemoryKb("VmRSS") / 1024.0;
        std::printf("  minute %d: resident %.1f MB, without this benchmark's samples %.1f MB\n",
            ++minutes, rss, rss - ownSamples());
        std::fflush(stdout);
    });
    minute.start(60 * 1000);
    std::atomic<bool> done = false;
    QTimer::singleShot(seconds * 1000, [&] { done = true; });
    RunUntil(done);
    tick.stop();
    minute.stop();
    const long rssEnd = bench::MemoryKb("VmRSS");
    stop = true;
    std::atomic<bool> joined = false;
    std::thread joiner([&] {
        for (auto& t : pollers)
            t.join();
        joined = true;
    });
    RunUntil(joined);
    joiner.join();

    std::vector<double> all;
    for (const auto& r : roundTrips)
        all.insert(all.end(), r.begin(), r.end());
    const long reports = controller.Reports() - reportsStart;
    std::printf("%d clients polling p 10/s each, reports at 240/s, %d s\n", kClients, seconds);
    std::printf("  p round trip: %zu polls, median %.3f ms, p99 %.3f ms, max %.3f ms\n", all.size(),
        Percentile(all, 0.5), Percentile(all, 0.99),
        all.empty() ? 0 : *std::max_element(all.begin(), all.end()));
    std::printf("  10 ms window timer: %zu ticks, median gap %.2f ms, longest gap %.2f ms\n",
        gaps.size(), Percentile(gaps, 0.5),
        gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()));
    std::printf("  reports: %ld sent, %ld handled by the window\n", reports, handled);
    // The samples this benchmark keeps grow with the run and count in the process's memory.
    std::printf("  resident memory: start %.1f MB, end %.1f MB, peak %.1f MB (of which this "
                "benchmark's own samples: %.1f MB)\n",
        rssStart / 1024.0, rssEnd / 1024.0, bench::MemoryKb("VmHWM") / 1024.0, ownSamples());
    std::printf("  error boxes: %ld\n", boxes);

    form.reset();
    fs::remove_all(dir);
    return 0;
}
