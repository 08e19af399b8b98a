// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer over the map while reports arrive: what the readout under the pointer costs per move,
// and what it adds to a report's way to the red line (the window's report handler and the repaint
// that follows), at 400 x 400 and 2000 x 2000, on maps that know where they lie.

#include "bench/report_path.h"
#include "mapmaker/georef.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "ui/pointerreadout.h"
#include "ui/startup.h"

#include <QApplication>
#include <QMouseEvent>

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

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Where the pointer is at the n-th move: round and round the map, never on the centre.
QPoint Spot(int n)
{
    const double a = n * 0.37;
    const double r = 30 + (n * 7) % 160;
    return QPoint(200 + static_cast<int>(r * std::sin(a)), 200 - static_cast<int>(r * std::cos(a)));
}

void Move(TImage& view, QPoint at)
{
    QMouseEvent event(
        QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

struct PathRun
{
    double medianMs = 0;
    double p99Ms = 0;
    int handled = 0;
    int moves = 0;
};

// Reports at 240 per second for `seconds`; the timed part of each is the window's report handler
// and the repaint it causes. With `movesPerSecond`, pointer moves (each with its own repaint) are
// made between reports, outside the timed part.
PathRun ReportsWhilePointing(TForm1& form, int seconds, double movesPerSecond)
{
    std::vector<double> took;
    PathRun run;
    auto nextMove = Clock::now();
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(movesPerSecond > 0 ? 1.0 / movesPerSecond : 1.0));
    const ReportHandler handler = [&](TComPort& port) {
        if (movesPerSecond > 0) {
            for (const auto now = Clock::now(); nextMove <= now; nextMove += period)
                Move(*form.Image1, Spot(run.moves++));
            QApplication::processEvents();
        }
        const auto start = Clock::now();
        form.ComPort1RxFlag(port);
        QApplication::processEvents();
        took.push_back(Ms(Clock::now() - start));
    };
    const PacedFigures paced = DrivePacedReports(240.0, std::chrono::seconds(seconds), handler);
    run.handled = paced.handled;
    run.medianMs = Percentile(took, 0.5);
    run.p99Ms = Percentile(took, 0.99);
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
        FormOptions options;
        options.listPorts
            = [] { return std::optional<std::vector<std::string>>(std::vector<std::string> {}); };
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
            form.Readout1->text().toStdString().c_str());

        // Reports at 240/s with the pointer away, then moving at 200/s; the same again.
        QEvent leave(QEvent::Leave);
        PathRun away[2], pointing[2];
        for (int round = 0; round < 2; ++round) {
            QApplication::sendEvent(form.Image1, &leave);
            away[round] = ReportsWhilePointing(form, 4, 0);
            pointing[round] = ReportsWhilePointing(form, 4, 200);
        }
        for (int round = 0; round < 2; ++round)
            std::printf("  report -> red line painted, round %d: pointer away median %.3f ms (p99 "
                        "%.3f, %d reports); pointer moving median %.3f ms (p99 %.3f, %d reports, "
                        "%d moves); ratio %.2f\n",
                round + 1, away[round].medianMs, away[round].p99Ms, away[round].handled,
                pointing[round].medianMs, pointing[round].p99Ms, pointing[round].handled,
                pointing[round].moves, pointing[round].medianMs / away[round].medianMs);
    }
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ShowErrorBox = [](QWidget*, const std::string& message) {
        std::fprintf(stderr, "error box: %s\n", message.c_str());
    };
    PrepareApplication(application);
    Measure(400);
    Measure(2000);
    std::printf("Targets: readout median <= 0.2 ms per move; report -> red line with the pointer "
                "moving within 10 %% of the pointer away.\n");
    return 0;
}
