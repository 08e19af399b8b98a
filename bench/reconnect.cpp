// SPDX-License-Identifier: GPL-3.0-or-later
// Reconnect: the program's window (offscreen) on a link to a pseudo-terminal whose far end hangs
// up and comes back again and again, as an adapter unplugged and plugged in. Prints the time from
// the device node coming back to the port open and the first report drawn (median and p99), and
// the CPU the program uses while it waits for a device that does not come.
//
// Usage: reconnect [REPLUGS [IDLE_SECONDS]]   (defaults: 50 and 60)

#include "bench/bench_window.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "net/netcontrol.h"

#include "bench/stats.h"
#include "tests/support/pty.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zoravek;
using zoravek::testing::FakeController;
using Clock = std::chrono::steady_clock;

using zoravek::bench::Percentile;

namespace {

const QString kAwaiting = QStringLiteral("Порт отключён, жду подключения");

double CpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the window's events until done() holds; false after ten seconds.
template <typename Done> bool RunUntil(Done done)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int replugs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The station's network control port stays free for the program itself.
    DefaultNetworkListen.clear();
    bench::PrintErrorBoxes();

    std::string pattern = (fs::temp_directory_path() / "zoravek-reconnect-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const fs::path link = dir / "rotator";
    auto line = std::make_unique<FakeController>();
    fs::create_symlink(line->SlavePath(), link);
    std::ofstream(dir / "options.ini") << "[ComPort]\nComPort1=" << link.string() << "\n";
    TIniFile settings((dir / "options.ini").string());
    TrackingState tracking;
    FormOptions options = bench::WithoutPorts();
    auto form = std::make_unique<TForm1>(settings, tracking, options);
    form->show();
    if (!form->ComPort1->Connected()) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }

    std::vector<double> ms;
    for (int i = 0; i < replugs; ++i) {
        line->HangUp();
        if (!RunUntil([&] { return form->Label1->text() == kAwaiting; })) {
            std::fprintf(stderr, "the lost line was not noticed\n");
            return 1;
        }
        fs::remove(link);
        line = std::make_unique<FakeController>();
        const std::string report = std::to_string(100 + i % 200);
        const QString shown = QStringLiteral("Азимут: ") + QString::fromStdString(report);

        const auto plugged = Clock::now();
        fs::create_symlink(line->SlavePath(), link);
        // The controller reports on and on; a report sent before the port opened is purged.
        auto sent = plugged - std::chrono::seconds(1);
        const bool drawn = RunUntil([&] {
            if (Clock::now() - sent >= std::chrono::milliseconds(5)) {
                line->Send(report + "\r");
                sent = Clock::now();
            }
            return form->Label1->text() == shown;
        });
        if (!drawn) {
            std::fprintf(stderr, "replug %d: no report drawn\n", i + 1);
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - plugged).count());
    }
    std::printf(
        "replug: device node back -> port open and the first report drawn, %d replugs\n", replugs);
    std::printf("  median %.1f ms   p99 %.1f ms   (target median <= 100 ms)\n", Percentile(ms, 0.5),
        Percentile(ms, 0.99));
    std::fflush(stdout);

    line->HangUp();
    RunUntil([&] { return form->Label1->text() == kAwaiting; });
    fs::remove(link);
    const double cpuBefore = CpuSeconds();
    QEventLoop idle;
    QTimer::singleShot(idleSeconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    std::printf("waiting: %d s for a device that does not come: CPU %.3f s   (target <= 0.1 s)\n",
        idleSeconds, CpuSeconds() - cpuBefore);

    form.reset();
    fs::remove_all(dir);
    return 0;
}
