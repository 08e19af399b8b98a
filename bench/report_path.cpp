// SPDX-License-Identifier: GPL-3.0-or-later
// The report path on a pseudo-terminal: first the port alone (read and purge), then the window's
// whole report handler (read, judge, reload the map, draw, status lines) for three map sizes.

#include "bench/report_path.h"

#ifdef ZORAVEK_WITH_WINDOW
#include "ui/errorbox.h"
#include "ui/form1.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#endif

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
void WindowHandler(int side, int reports)
{
    const std::string dir = "/tmp/zoravek-report-path-" + std::to_string(getpid());
    const std::string map = dir + "/map.bmp";
    ::mkdir(dir.c_str(), 0700);
    QImage image(side, side, QImage::Format_RGB888);
    image.fill(QColor(90, 140, 200));
    image.save(QString::fromStdString(map), "BMP");
    {
        TIniFile settings(dir + "/options.ini");
        settings.WriteSetting("Image", "Image1", map);
        TrackingState tracking;
        TForm1 form(settings, tracking);
        int valid = 0;
        const ReportHandler handler = [&](TComPort& port) {
            form.ComPort1RxFlag(port);
            if (form.Label1->text() == QStringLiteral("Азимут: 123"))
                ++valid;
        };
        const std::string title = "Window report handler, " + std::to_string(side) + " x "
            + std::to_string(side) + " 24-bit map (read, judge, reload, draw, labels)";
        const ReportPathFigures figures = DriveReportPath(reports, handler);
        PrintFigures(title.c_str(), figures, valid, reports);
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
    ShowErrorBox = [](QWidget*, const std::string& message) {
        std::fprintf(stderr, "error box: %s\n", message.c_str());
    };
    WindowHandler(400, 2000);
    std::printf("Targets for 400 x 400: median <= 2 ms, p99 <= 5 ms.\n");
    WindowHandler(1000, 500);
    WindowHandler(2000, 200);
#else
    (void)argc;
    (void)argv;
#endif
    return 0;
}
