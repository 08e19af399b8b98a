// SPDX-License-Identifier: GPL-3.0-or-later
// The window on Hamlib's GS-232B backend over a pseudo-terminal, this program playing the
// controller: click -> first byte of the command on the line; the controller's position changes
// -> red line drawn; the longest gap of a 10 ms window timer while the controller is dead; and
// start-up with the default controller and with Hamlib's dummy against a bare Qt window.

#include "bench/bench_window.h"
#include "bench/bench_line.h"
#include "bench/stats.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "net/netcontrol.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

extern char** environ;

using zoravek::bench::Ms;
using zoravek::bench::Percentile;

namespace {

using Clock = std::chrono::steady_clock;
using namespace zoravek;

// A GS-232B controller on the far end: answers "C2" with the azimuth it is told, notes when
// the first byte of each "W" command arrives, or answers nothing at all.
class Gs232b
{
public:
    explicit Gs232b(bool dead)
        : dead_(dead)
        , thread_([this] { Serve(); })
    {
    }
    ~Gs232b()
    {
        stop_ = true;
        thread_.join();
    }
    const std::string& Port() const { return line_.SlavePath(); }
    void SetAzimuth(int azimuth) { azimuth_ = azimuth; }
    std::optional<Clock::time_point> TakeCommand()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(command_, std::nullopt);
    }

private:
    void Serve()
    {
        std::string pending;
        while (!stop_) {
            pollfd p { line_.Fd(), POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char chunk[256];
            const ssize_t n = ::read(line_.Fd(), chunk, sizeof chunk);
            const auto at = Clock::now();
            if (n <= 0)
                continue;
            if (dead_)
                continue;
            if (pending.empty() && chunk[0] == 'W') {
                std::lock_guard lock(mutex_);
                command_ = at;
            }
            pending.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\r')) != std::string::npos;) {
                const std::string command = pending.substr(0, end);
                pending.erase(0, end + 1);
                char reply[64];
                int length = 0;
                if (command == "C2")
                    length = std::snprintf(
                        reply, sizeof reply, "AZ=%03d  EL=000\r\n", azimuth_.load());
                else
                    length = std::snprintf(reply, sizeof reply, "\r\n");
                if (::write(line_.Fd(), reply, static_cast<std::size_t>(length)) < 0)
                    return;
                if (!pending.empty() && pending[0] == 'W') {
                    std::lock_guard lock(mutex_);
                    command_ = at;
                }
            }
        }
    }

    bench::ControllerLine line_;
    bool dead_;
    std::atomic<bool> stop_ { false };
    std::atomic<int> azimuth_ { 180 };
    std::mutex mutex_;
    std::optional<Clock::time_point> command_;
    std::thread thread_;
};

struct Window
{
    explicit Window(const std::string& port, const std::string& ini, int pollMs)
        : settings(ini)
    {
        std::ofstream(ini) << "[ComPort]\nComPort1=" << port
                           << "\n[Rotator]\nModel=603\nPoll=" << pollMs << "\n";
        form = std::make_unique<TForm1>(settings, tracking);
        form->show();
    }
    template <typename Done> bool Spin(Done done, int ms = 5000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (Clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // Idle between turns, as the window's own event loop is: a spinning window thread
            // would take a core from the worker.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }
    void Click(int x, int y)
    {
        QTest::mouseRelease(form->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }
    TIniFile settings;
    TrackingState tracking;
    std::unique_ptr<TForm1> form;
};

// Clicks on the window -> times from each click to the first byte of its command on the line.
// Each click waits `gap(i)` after the previous command's first byte.
template <typename Gap>
std::vector<double> Clicks(Window& w, Gs232b& controller, int clicks, Gap gap)
{
    std::vector<double> ms;
    for (int i = 0; i < clicks; ++i) {
        controller.TakeCommand();
        QTest::qWait(gap(i));
        const auto start = Clock::now();
        w.Click(i % 2 ? 399 : 0, 200);
        std::optional<Clock::time_point> at;
        if (!w.Spin([&] { return (at = controller.TakeCommand()).has_value(); }))
            std::exit(1);
        ms.push_back(Ms(*at - start));
    }
    return ms;
}

void ClickToLine(const std::string& ini, int clicks, int pollMs)
{
    Gs232b controller(false);
    Window w(controller.Port(), ini, pollMs);
    if (!w.Spin([&] { return w.tracking.currentAzimuth == 180; }))
        std::exit(1);
    // An operator's clicks: the last command has had its time on the line (Hamlib spaces a
    // GS-232B command 100 ms from the next), and the click lands anywhere in the poll cycle.
    const auto single = Clicks(w, controller, clicks, [&](int i) { return 110 + i * 37 % pollMs; });
    std::printf("click -> first byte of the command on the line (GS-232B, Poll=%d ms, %d clicks)\n"
                "  median %.2f ms   p99 %.2f ms   (target median <= 2 ms)\n",
        pollMs, clicks, Percentile(single, 0.5), Percentile(single, 0.99));
    // A second click while the first command still has the line waits for the controller's
    // spacing: shown apart, as the floor the backend sets.
    const auto quick = Clicks(w, controller, clicks / 2, [](int i) { return 20 + i % 5 * 15; });
    std::printf("  a second click 20-80 ms after a command: median %.1f ms   p99 %.1f ms"
                "   (the backend spaces commands 100 ms)\n",
        Percentile(quick, 0.5), Percentile(quick, 0.99));

    std::vector<double> drawn;
    for (int i = 0; i < 20; ++i) {
        const int azimuth = 100 + i * 7;
        QTest::qWait(31 + i % 4 * 41);
        const auto start = Clock::now();
        controller.SetAzimuth(azimuth);
        if (!w.Spin([&] { return w.tracking.currentAzimuth == azimuth; }))
            std::exit(1);
        drawn.push_back(Ms(Clock::now() - start));
    }
    std::printf("controller's position changes -> red line drawn (20 changes)\n"
                "  median %.1f ms   max %.1f ms   (target median <= Poll + 30 = %d ms)\n",
        Percentile(drawn, 0.5), Percentile(drawn, 1.0), pollMs + 30);
}

void DeadController(const std::string& ini)
{
    Gs232b controller(true);
    Window w(controller.Port(), ini, 250);
    w.Spin([&] { return w.form->LineConnected(); });
    double longest = 0;
    auto last = Clock::now();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, Ms(now - last));
        last = now;
    });
    timer.start(10);
    last = Clock::now();
    for (int i = 0; i < 10; ++i) {
        w.Click(i % 2 ? 399 : 0, 200 - i);
        QTest::qWait(300);
    }
    timer.stop();
    const auto quitStart = Clock::now();
    w.form.reset();
    std::printf("dead controller (GS-232B, nobody answers), 10 clicks over 3 s\n"
                "  longest gap of a 10 ms window timer %.1f ms (target <= 20 ms)\n"
                "  closing the window %.0f ms (target < 1000 ms)\n",
        longest, Ms(Clock::now() - quitStart));
}

double StartOnce(const std::string& program, const char* mode, const std::string& ini)
{
    int out[2];
    if (::pipe(out) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv { const_cast<char*>(program.c_str()), const_cast<char*>(mode),
        const_cast<char*>(ini.c_str()), nullptr };
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        std::exit(1);
    ::close(out[1]);
    double ms = -1;
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line == "painted" && ms < 0)
            ms = Ms(Clock::now() - start);
        line.clear();
    }
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
    return ms;
}

void StartUp(const std::string& self, const std::string& folder, int runs)
{
    const std::string program = self.substr(0, self.find_last_of('/') + 1) + "startup_window";
    const std::string plain = folder + "/plain.ini", dummy = folder + "/dummy.ini";
    std::ofstream(plain) << "[ComPort]\nComPort1=" << folder << "/none\n";
    std::ofstream(dummy) << "[ComPort]\nComPort1=dummy\n[Rotator]\nModel=1\n";
    std::vector<double> bare, def, model1;
    for (int i = 0; i < runs + 1; ++i) {
        const double b = StartOnce(program, "bare", plain);
        const double d = StartOnce(program, "form", plain);
        const double m = StartOnce(program, "form", dummy);
        if (i == 0)
            continue; // warms the file cache for all three
        bare.push_back(b);
        def.push_back(d);
        model1.push_back(m);
    }
    const double b = Percentile(bare, 0.5), d = Percentile(def, 0.5), m = Percentile(model1, 0.5);
    std::printf("start-up to first paint, median of %d runs each\n"
                "  bare Qt window %.1f ms   default controller %.1f ms (ratio %.2f, target <= 1.10)"
                "   Hamlib dummy (model 1) %.1f ms (ratio %.2f)\n",
        runs, b, d, d / b, m, m / b);
}

} // namespace

int main(int argc, char* argv[])
{
    const int clicks = argc > 1 ? std::atoi(argv[1]) : 100;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 11;
    char dir[] = "/tmp/zoravek-hamlib-bench-XXXXXX";
    if (!::mkdtemp(dir))
        return 1;
    const std::string folder = dir;
    {
        QApplication application(argc, argv);
        DefaultNetworkListen.clear();
        bench::PrintErrorBoxes();
        ClickToLine(folder + "/click.ini", clicks, 250);
        DeadController(folder + "/dead.ini");
    }
    StartUp(argv[0], folder, runs);
    std::filesystem::remove_all(folder);
    return 0;
}
