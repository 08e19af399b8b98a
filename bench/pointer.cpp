// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer over the map while reports arrive: what the readout under the pointer costs per move,
// and what it adds to a report's way to the red line (the window's report handler and the repaint
// that follows), at 400 x 400 and 2000 x 2000, on maps that know where they lie.

#include "bench/bench_window.h"
#include "bench/report_path.h"
#include "bench/stats.h"
#include "mapmaker/georef.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "ui/pointerreadout.h"
#include "ui/startup.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace zoravek;
using namespace zoravek::bench;
using Clock = std::chrono::steady_clock;

namespace {

// Where the pointer is at the n-th move: round and round the map, never on the centre.
QPoint Spot(int n)
{
    const double a = n * 0.37;
    const double r = 30 + (n * 7) % 160;
    return QPoint(200 + static_cast<int>(r * std::sin(a)), 200 - static_cast<int>(r * std::cos(a)));
}

void Move(QWidget& view, QPoint at)
{
    QMouseEvent event(
        QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

struct PathRun
{
    double overMedianMs = 0, overP99Ms = 0;
    double awayMedianMs = 0, awayP99Ms = 0;
    int handled = 0;
    int moves = 0;
};

// Reports at 240 per second for `seconds` while the pointer moves at 200 events per second or
// more; the timed part of each report is the window's report handler and the repaint it causes.
// Every other report the pointer is over the map (the readout shown, moving with it), and in
// between it is over the panel beside the map (the readout gone). Both kinds of report follow the
// same kind of work, outside the timed part, so neither finds a warmer processor than the other.
PathRun ReportsWhilePointing(TForm1& form, int seconds)
{
    std::vector<double> over, away;
    PathRun run;
    int report = 0;
    auto nextMove = Clock::now();
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(5));
    QWidget& beside = *form.Button3->parentWidget();
    const ReportHandler handler = [&](TComPort& port) {
        const bool onMap = report++ % 2 == 0;
        if (!onMap) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(form.Image1, &leave);
        }
        int due = 0;
        for (const auto now = Clock::now(); nextMove <= now; nextMove += period)
            ++due;
        // Over the map at least one move, so the readout is there when the report comes.
        for (int i = 0; i < std::max(due, onMap ? 1 : 0); ++i) {
            if (onMap)
                Move(*form.Image1, Spot(run.moves));
            else
                Move(beside, QPoint(2 + run.moves % 20, 2));
            ++run.moves;
        }
        // The moves' own repaints done here, not left pending for the report's paint to carry.
        QApplication::processEvents();
        QEvent paintNow(QEvent::UpdateRequest);
        QApplication::sendEvent(&form, &paintNow);
        const auto start = Clock::now();
        form.ComPort1RxFlag(port);
        QApplication::processEvents();
        (onMap ? over : away).push_back(Ms(Clock::now() - start));
    };
    const PacedFigures paced = DrivePacedReports(240.0, std::chrono::seconds(seconds), handler);
    run.handled = paced.handled;
    run.overMedianMs = Percentile(over, 0.5);
    run.overP99Ms = Percentile(over, 0.99);
    run.awayMedianMs = Percentile(away, 0.5);
    run.awayP99Ms = Percentile(away, 0.99);
    return run;
}

void Measure(int side)
{
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("zoravek-pointer-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string map = (dir / "map.bmp").string();
    {
        QImage image(side, side, QImage::Format_RGB888);
        image.fill(QColor(90, 140, 200));
        image.save(QString::fromStdString(map), "BMP");
        // The whole world to the rim, as the map maker's default.
        mapmaker::WriteGeoref(map,
            { { 48.1458333, 11.625 }, mapmaker::kWholeWorldKm * 1000.0 / (side / 2 - 10),
                { side / 2.0, side / 2.0 } });
    }
    {
        TIniFile settings((dir / "options.ini").string());
        settings.WriteSetting("Image", "Image1", map);
        settings.WriteSetting("Network", "Listen", "");
        TrackingState tracking;
        FormOptions options = bench::WithoutPorts();
        TForm1 form(settings, tracking, options);
        form.show();
        QApplication::processEvents();

        // The readout alone: a move and the repaint it causes.
        std::vector<double> moves;
        for (int n = 0; n < 3000; ++n) {
            const auto start = Clock::now();
            Move(*form.Image1, Spot(n));
            QApplication::processEvents();
            moves.push_back(Ms(Clock::now() - start));
        }
        std::printf(
            "%d x %d map with its place known: pointer move -> readout shown\n", side, side);
        std::printf("  per move (3000 moves)     median %.3f ms   p99 %.3f ms   text \"%s\"\n",
            Percentile(moves, 0.5), Percentile(moves, 0.99),
            form.Readout->text().toStdString().c_str());

        // Reports at 240/s with the pointer moving, in three rounds.
        for (int round = 1; round <= 3; ++round) {
            const PathRun r = ReportsWhilePointing(form, 5);
            std::printf("  report -> red line painted, round %d (%d reports, %d moves): pointer "
                        "over the map median %.3f ms (p99 %.3f); beside it median %.3f ms (p99 "
                        "%.3f); ratio %.2f\n",
                round, r.handled, r.moves, r.overMedianMs, r.overP99Ms, r.awayMedianMs, r.awayP99Ms,
                r.overMedianMs / r.awayMedianMs);
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::PrintErrorBoxes();
    PrepareApplication(application, zoravek::Language::Russian);
    Measure(400);
    Measure(2000);
    std::printf("Targets: readout median <= 0.2 ms per move; report -> red line with the pointer "
                "moving over the map within 10 %% of the pointer beside it.\n");
    return 0;
}
