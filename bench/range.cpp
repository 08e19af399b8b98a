// SPDX-License-Identifier: GPL-3.0-or-later
// The rotator's range: what choosing the count costs per command, and a click's way to its frame
// on the line and the repaint after it, with a range over the map (the stop, the overlap) and
// without one, two windows taking turns so both see the same machine load.
//
//   build-rel/bench/range [CLICKS]

#include "bench/bench_window.h"
#include "bench/bench_line.h"
#include "bench/stats.h"
#include "core/range.h"
#include "core/tracking.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "ui/startup.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace zoravek;
using namespace zoravek::bench;
using Clock = std::chrono::steady_clock;

namespace {

// Each range meets the same sequence of states and targets, so a difference between two printed
// lines comes from the range alone. The loop's own arithmetic is inside the time too, equally for
// all rows.
void CountPerCommand()
{
    const struct
    {
        const char* name;
        std::optional<RotatorRange> range;
    } ranges[] = { { "none (0..359 as ever)", std::nullopt }, { "0..450", RotatorRange { 0, 450 } },
        { "-180..180", RotatorRange { -180, 180 } }, { "-180..540", RotatorRange { -180, 540 } } };
    constexpr int kCommands = 2'000'000;
    for (const auto& row : ranges) {
        TrackingState state;
        state.range = row.range;
        state.offset = 7;
        std::int64_t sum = 0;
        const auto start = Clock::now();
        for (int i = 0; i < kCommands; ++i) {
            // The inputs change on each pass so that no single case is timed over and over: at i =
            // 1 the state is moving, at count 37, last sent 53, with target 13. Counts stay within
            // 0..449 and targets within 0..359, whatever the row's range.
            state.moving = i & 1;
            state.currentCount = (i * 37) % 450;
            state.sentCount = (i * 53) % 450;
            // The results are summed and printed as the checksum, so the compiler can't drop the
            // calls as unused.
            sum += CommandCount(state, (i * 13) % 360);
        }
        const double ns
            = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCommands;
        std::printf("count chosen per command, range %-22s %.1f ns   (checksum %lld)\n", row.name,
            ns, static_cast<long long>(sum));
    }
}

// A report's judging and tracking step, the part of its way that the range changes: in the
// overlap on 0..450 against the same report without a range.
void ReportInTheOverlap()
{
    constexpr int kReports = 1'000'000;
    // Draws nothing, so the time below holds the judging and the tracking step but no painting.
    struct NoMap : MapDrawing
    {
        void DrawTargetLine(MapPoint) override { }
        void DrawBearingLine(std::int32_t) override { }
    } map;
    const struct
    {
        const char* name;
        const char* report;
        // Both reports point the same way, since 400 - 360 = 40; the rows differ in the count and
        // in having a range.
        std::optional<RotatorRange> range;
    } rows[] = { { "040, no range", "040\r", std::nullopt },
        { "400 in the overlap of 0..450", "400\r", RotatorRange { 0, 450 } } };
    for (const auto& row : rows) {
        TrackingState state;
        state.range = row.range;
        std::int64_t sum = 0;
        const auto start = Clock::now();
        for (int i = 0; i < kReports; ++i) {
            // A report passes through three steps: it is judged from its text, fitted to the
            // range, and then handed to the tracking state. The sum reads the size of label1, so a
            // report put in the table must be one that yields that label.
            const ReportDisplay display = RangedReport(JudgeReport(row.report), row.range, 0);
            ReportStep(state, display.judgement.value, display.judgement.count, map);
            sum += display.judgement.value + static_cast<std::int64_t>(display.label1->size());
        }
        const double ns
            = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kReports;
        std::printf("report judged and tracked, %-30s %.1f ns   (checksum %lld)\n", row.name, ns,
            static_cast<long long>(sum));
    }
}

// Each window has its own pseudo-terminal, settings file and tracking state, so a click in one
// leaves the other's state alone.
struct Window
{
    Window(const std::filesystem::path& dir, const char* name, const char* range)
    {
        const auto ini = dir / name;
        {
            TIniFile write(ini.string());
            write.WriteSetting("ComPort", "ComPort1", line.SlavePath());
            write.WriteSetting("Network", "Listen", "");
            write.WriteSetting("Rotator", "Range", range);
        }
        settings = std::make_unique<TIniFile>(ini.string());
        FormOptions options = bench::WithoutPorts();
        form = std::make_unique<TForm1>(*settings, tracking, options);
        form->show();
        QApplication::processEvents();
        ::fcntl(line.Fd(), F_SETFL, ::fcntl(line.Fd(), F_GETFL) | O_NONBLOCK);
    }
    // One click and its repaint; the frame is on the line when the handler returns.
    double Click(int n)
    {
        // x swings between 0 and 399 while y climbs from 200 to 51 and starts again: n = 0 gives
        // (0, 200), n = 1 gives (399, 199). Consecutive clicks thus land on opposite sides.
        const int x = n % 2 ? 399 : 0;
        const int y = 200 - n % 150;
        const auto start = Clock::now();
        // The handler is called directly, not through a posted mouse event; processEvents then
        // carries out the repaint it asked for.
        form->Image1MouseUp(Qt::LeftButton, Qt::NoModifier, x, y);
        QApplication::processEvents();
        const double ms = Ms(Clock::now() - start);
        // Emptied after the time is taken, so it costs the figure nothing. Left unread, the frames
        // of thousands of clicks would pile up in the terminal's buffer. The loop ends because the
        // descriptor was made non-blocking: read returns -1 once nothing is left.
        char drain[256];
        while (::read(line.Fd(), drain, sizeof drain) > 0) { }
        return ms;
    }

    // The order matters: the line exists before the constructor asks for its path, and members go
    // in reverse, so the form is destroyed before the settings and tracking state it was built on,
    // and before its line.
    ControllerLine line;
    TrackingState tracking;
    std::unique_ptr<TIniFile> settings;
    std::unique_ptr<TForm1> form;
};

void ClickToFrame(int clicks)
{
    const std::filesystem::path dir
        = std::filesystem::temp_directory_path() / ("zoravek-range-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner block closes both windows before their directory is removed.
        Window plain(dir, "plain.ini", "");
        Window ranged(dir, "ranged.ini", "0..450");
        std::vector<double> without, with;
        for (int n = 0; n < clicks; ++n) {
            without.push_back(plain.Click(n));
            with.push_back(ranged.Click(n));
        }
        std::printf("click -> frame on the line and the repaint (%d clicks each): no range median "
                    "%.3f ms (p99 %.3f); range 0..450 median %.3f ms (p99 %.3f); ratio %.2f\n",
            clicks, Percentile(without, 0.5), Percentile(without, 0.99), Percentile(with, 0.5),
            Percentile(with, 0.99), Percentile(with, 0.5) / Percentile(without, 0.5));
    }
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Set before QApplication is built, since that is when Qt chooses its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::PrintErrorBoxes();
    PrepareApplication(application, zoravek::Language::Russian);
    CountPerCommand();
    ReportInTheOverlap();
    // The count is per window, so the default of 2000 makes 4000 clicks in all.
    ClickToFrame(argc > 1 ? std::atoi(argv[1]) : 2000);
    std::printf("Targets: the count chosen per command <= 1 us; click -> frame with a range within "
                "1.1x of without.\n");
    return 0;
}
