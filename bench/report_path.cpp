// SPDX-License-Identifier: GPL-3.0-or-later
// The report path on a pseudo-terminal: first the port alone (read and purge), then the window's
// whole report handler (read, judge, reload the map, draw, status lines) for three map sizes.

#include "bench/bench_window.h"
#include "bench/report_path.h"

#ifdef ZORAVEK_WITH_WINDOW
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "ui/startup.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace zoravek;
using namespace zoravek::bench;

namespace {

void PrintFigures(const char* title, const ReportPathFigures& f, int complete, int reports)
{
    std::printf("%s\n", title);
    std::printf(
        "  reports handled          %d of %d, complete reads %d\n", f.reports, reports, complete);
    std::printf("  CR written -> handler end  median %.3f ms   p99 %.3f ms   max %.3f ms\n",
        f.medianMs, f.p99Ms, f.maxMs);
    std::printf("  one after another        %.0f reports/s\n", f.reportsPerSecond);
    std::printf(
        "  peak RSS                 before %ld kB, after %d reports %ld kB, after all %ld kB\n",
        f.peakRssBeforeKb, reports / 10, f.peakRssWarmKb, f.peakRssAfterKb);
}

#ifdef ZORAVEK_WITH_WINDOW
// The window's whole report handler on a map of the given size: `reports` reports one after
// another, then, when `saturatedSeconds` is not 0, a saturated line (one report each 4.17 ms, as
// 9600 bit/s carries them) for that long. Reports that arrive while one is handled are purged
// with it: written minus handled is what the window could not keep up with.
void WindowHandler(int side, int reports, int saturatedSeconds = 0)
{
    const std::string dir = "/tmp/zoravek-report-path-" + std::to_string(getpid());
    const std::string map = dir + "/map.bmp";
    ::mkdir(dir.c_str(), 0700);
    {
        QImage image(side, side, QImage::Format_RGB888);
        image.fill(QColor(90, 140, 200));
        image.save(QString::fromStdString(map), "BMP");
    }
    {
        TIniFile settings(dir + "/options.ini");
        settings.WriteSetting("Image", "Image1", map);
        settings.WriteSetting("Network", "Listen", ""); // no network control
        TrackingState tracking;
        FormOptions options = bench::WithoutPorts();
        TForm1 form(settings, tracking, options);
        int valid = 0;
        const ReportHandler handler = [&](TComPort& port) {
            form.ComPort1RxFlag(port);
            if (form.Label1->text() == QStringLiteral("Азимут: 123"))
                ++valid;
        };
        const std::string size = std::to_string(side) + " x " + std::to_string(side);
        const std::string title = "Window report handler, " + size
            + " 24-bit map (read, judge, erase the old line or reload a changed map, draw, labels)";
        const long before = PeakRssKb();
        const ReportPathFigures figures = DriveReportPath(reports, handler);
        PrintFigures(title.c_str(), figures, valid, reports);
        if (saturatedSeconds > 0) {
            // A report that arrives while the handler still runs is purged with the one handled;
            // on a loaded machine the line's own delivery merges a few reports too, which the
            // bare port's run at the same rate shows.
            using Clock = std::chrono::steady_clock;
            const auto period = std::chrono::microseconds(4167);
            int overran = 0;
            Clock::duration longest {};
            const ReportHandler timed = [&](TComPort& port) {
                const auto start = Clock::now();
                handler(port);
                const auto took = Clock::now() - start;
                longest = std::max(longest, took);
                if (took > period)
                    ++overran;
            };
            const PacedFigures p
                = DrivePacedReports(240.0, std::chrono::seconds(saturatedSeconds), timed);
            std::printf("  saturated line, %s: offered %.0f/s for %d s: written %d, handled %d, "
                        "not handled %d\n",
                size.c_str(), p.offeredPerSecond, saturatedSeconds, p.written, p.handled,
                p.written - p.handled);
            std::printf("    purged for lack of time (handler longer than 4.17 ms): %d; longest "
                        "handler %.3f ms\n",
                overran, std::chrono::duration<double, std::milli>(longest).count());
            const PacedFigures bare = DrivePacedReports(240.0,
                std::chrono::seconds(saturatedSeconds), [](TComPort& port) { ReadAndPurge(port); });
            std::printf("    the bare port (ReadStr + purge) at the same rate: written %d, "
                        "handled %d, not handled %d\n",
                bare.written, bare.handled, bare.written - bare.handled);
        }
        std::printf("  peak RSS at %s       %ld kB (before this map's run %ld kB; one 32-bit "
                    "copy of the map is %ld kB)\n",
            size.c_str(), PeakRssKb(), before, static_cast<long>(side) * side * 4 / 1024);
    }
    std::remove(map.c_str());
    std::remove((dir + "/options.ini").c_str());
    ::rmdir(dir.c_str());
}
#endif

} // namespace

int main(int argc, char* argv[])
{
    // Line by line: figures left in a full buffer would be printed again by any child process
    // started later (a fork copies the buffer), and a run cut short would lose them.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    constexpr int kReports = 10000;
    int complete = 0;
    const ReportHandler handler = [&](TComPort& port) {
        if (ReadAndPurge(port) == kReport)
            ++complete;
    };
    const ReportPathFigures figures = DriveReportPath(kReports, handler);
    PrintFigures("Report path on a pseudo-terminal: handler = ReadStr(4) + ClearBuffer(input)",
        figures, complete, kReports);

    for (const double rate : { 240.0, 2000.0, 4000.0 }) {
        complete = 0;
        const PacedFigures p = DrivePacedReports(rate, std::chrono::seconds(3), handler);
        std::printf("  offered %6.0f/s for 3 s: written %d, handled %d (%.0f/s), complete %d\n",
            p.offeredPerSecond, p.written, p.handled, p.handledPerSecond, complete);
    }
    std::printf("  peak RSS at the end      %ld kB\n", PeakRssKb());
    std::printf("Targets: median <= 0.5 ms, p99 <= 2 ms, >= 2000 reports/s, memory flat.\n\n");

#ifdef ZORAVEK_WITH_WINDOW
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::PrintErrorBoxes();
    PrepareApplication(application, zoravek::Language::Russian);
    WindowHandler(400, 2000);
    WindowHandler(1000, 2000);
    WindowHandler(2000, 2000, 10);
    std::printf("Targets: median <= 0.25 ms at 400 x 400, <= 0.35 ms at 1000 x 1000, <= 0.5 ms at "
                "2000 x 2000; no report purged for lack of time at 2000 x 2000.\n");
#else
    (void)argc;
    (void)argv;
#endif
    return 0;
}
