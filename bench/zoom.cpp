// SPDX-License-Identifier: GPL-3.0-or-later
// A zoom step on a made map that fills a 1000 by 1000 view: from the key to the map drawn again
// for the new radius painted in the view, and how the window thread fares meanwhile: its
// longest wait between the ticks of a 5 ms timer, and the CPU it spent. Medians over the steps
// from the whole Earth in to 500 km, a few times over (Home between rounds).
//
//   bench/zoom [ROUNDS]     (default 5 rounds of 11 steps; offscreen)

#include "bench/bench_window.h"
#include "bench/stats.h"
#include "mapmaker/mapmaker.h"
#include "net/netcontrol.h"
#include "settings/inifile.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "ui/mapzoom.h"
#include "ui/startup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <unistd.h>
#include <vector>

using namespace zoravek;
using bench::Ms;
using bench::Percentile;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSide = 1000;

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Counts the view's paints.
class Paints : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

void Key(TForm1& form, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&form, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&form, &release);
}

} // namespace

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::PrintErrorBoxes();
    PrepareApplication(application, Language::Russian);

    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("zoravek-zoom-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string map = (dir / "KO85ts-1000.bmp").string();
    if (const std::string unplaced = mapmaker::MakeMapFile(
            mapmaker::MapRequest { "KO85ts", kSide, mapmaker::kWholeWorldKm }, map);
        !unplaced.empty()) {
        std::fprintf(stderr, "%s\n", unplaced.c_str());
        return 1;
    }
    std::vector<double> steps, gaps, cpu;
    {
        TIniFile settings((dir / "options.ini").string());
        settings.WriteSetting("Map", "Fit", "1");
        settings.WriteSetting("Image", "Image1", map);
        settings.WriteSetting("Network", "Listen", "");
        TrackingState tracking;
        FormOptions options = bench::WithoutPorts();
        TForm1 form(settings, tracking, options);
        form.show();
        form.resize(kSide, kSide + TForm1::kClientHeight - 400);
        QApplication::processEvents();
        if (form.Image1->size() != QSize(kSide, kSide) || !form.Zoom->Zoomable()) {
            std::fprintf(stderr, "the view is %dx%d, the map %s\n", form.Image1->width(),
                form.Image1->height(), form.Zoom->Zoomable() ? "zoomable" : "not zoomable");
            return 1;
        }
        Paints paints;
        form.Image1->installEventFilter(&paints);

        // The window thread's answer: the ticks of a timer that wants to run every 5 ms.
        std::vector<Clock::time_point> ticks;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] { ticks.push_back(Clock::now()); });
        timer.start(5);

        for (int round = 0; round < rounds; ++round) {
            Key(form, Qt::Key_Home);
            QApplication::processEvents();
            for (int step = 0; step < 11; ++step) {
                ticks.clear();
                const double cpu0 = ThreadCpuMs();
                const auto start = Clock::now();
                ticks.push_back(start);
                Key(form, Qt::Key_Plus);
                // Until the map drawn for the new radius is in the view, then its paint.
                while (!form.Zoom->Sharp())
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                const int before = paints.count;
                form.Image1->repaint();
                if (paints.count == before)
                    std::fprintf(stderr, "the view did not paint\n");
                const auto end = Clock::now();
                steps.push_back(Ms(end - start));
                cpu.push_back(ThreadCpuMs() - cpu0);
                ticks.push_back(end);
                double gap = 0;
                for (std::size_t i = 1; i < ticks.size(); ++i)
                    gap = std::max(gap, Ms(ticks[i] - ticks[i - 1]));
                gaps.push_back(gap);
            }
        }
        std::printf("zoom step on a made map of KO85ts filling a %d x %d view (%d rounds of 11 "
                    "steps, 20 004 km in to 500 km)\n",
            kSide, kSide, rounds);
        std::printf("  key -> map drawn again and painted   median %.1f ms   p90 %.1f ms   max "
                    "%.1f ms\n",
            Percentile(steps, 0.5), Percentile(steps, 0.9), Percentile(steps, 1.0));
        std::printf("  window thread: longest wait between 5 ms ticks   median %.1f ms   max %.1f "
                    "ms;  its CPU per step median %.1f ms\n",
            Percentile(gaps, 0.5), Percentile(gaps, 1.0), Percentile(cpu, 0.5));
    }
    std::printf("targets: a step <= 300 ms; the window keeps answering (no wait near the step's "
                "length)\n");
    std::filesystem::remove_all(dir);
    return 0;
}
