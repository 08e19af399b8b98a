// SPDX-License-Identifier: GPL-3.0-or-later
// Soak: the program's window (offscreen) on a saturated line for a long time. Reports "NNN" CR
// arrive at 240 per second (a 9600 bit/s line carrying nothing else) on a pseudo-terminal, the
// operator clicks on the map once a second. Prints the handled count and the resident memory:
// it must stay flat once the first minute is over.
//
// Usage: soak [SECONDS [REPORTS_PER_SECOND]]   (defaults: 600 and 240)

#include "bench/bench_line.h"
#include "ui/errorbox.h"
#include "ui/form1.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zoravek;
using Clock = std::chrono::steady_clock;

namespace {

// The controller's end of a pseudo-terminal: writes reports on a fixed schedule and takes away
// whatever the program sends, so the program's output never backs up.
class Controller
{
public:
    ~Controller() { Stop(); }
    const std::string& SlavePath() const { return line_.SlavePath(); }

    void Start(int perSecond)
    {
        thread_ = std::thread([this, perSecond] { Run(perSecond); });
    }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    long Sent() const { return sent_; }
    long Received() const { return received_; }

private:
    void Run(int perSecond)
    {
        const auto period = std::chrono::nanoseconds(1'000'000'000 / perSecond);
        auto next = Clock::now();
        int azimuth = 1;
        while (!stop_) {
            char report[8];
            std::snprintf(report, sizeof report, "%03d\r", azimuth);
            azimuth = azimuth % 360 + 1;
            const ssize_t n = write(line_.Fd(), report, 4);
            if (n == 4)
                ++sent_;
            next += period;
            // Drain the program's frames while waiting for the next report's time.
            for (;;) {
                const auto left
                    = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
                pollfd p { line_.Fd(), POLLIN, 0 };
                if (poll(&p, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0)
                    break;
                char chunk[256];
                const ssize_t got = read(line_.Fd(), chunk, sizeof chunk);
                if (got <= 0)
                    break;
                received_ += got;
            }
            std::this_thread::sleep_until(next);
        }
    }

    bench::ControllerLine line_;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::atomic<long> sent_ = 0;
    std::atomic<long> received_ = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    const int perSecond = argc > 2 ? std::atoi(argv[2]) : 240;
    if (seconds <= 0 || perSecond <= 0) {
        std::fprintf(stderr, "usage: soak [SECONDS [REPORTS_PER_SECOND]]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const fs::path dir = fs::temp_directory_path() / ("zoravek-soak-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string map = (dir / "map.bmp").string();
    {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(QColor(200, 220, 240));
        image.save(QString::fromStdString(map), "BMP");
    }
    Controller controller;
    std::ofstream(dir / "options.ini") << "[ComPort]\nComPort1=" << controller.SlavePath()
                                       << "\n[Image]\nImage1=" << map << "\n[Network]\nListen=\n";

    long boxes = 0;
    ShowErrorBox = [&](QWidget*, const std::string& message) {
        ++boxes;
        std::fprintf(stderr, "error box: %s\n", message.c_str());
    };
    TIniFile settings((dir / "options.ini").string());
    TrackingState tracking;
    auto form = std::make_unique<TForm1>(settings, tracking);
    form->show();
    if (!form->ComPort1->Connected()) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }
    long handled = 0;
    auto handler = form->ComPort1->OnRxFlag;
    form->ComPort1->OnRxFlag = [&](TComPort& port) {
        ++handled;
        handler(port);
    };

    const auto started = Clock::now();
    long peakKb = bench::MemoryKb("VmRSS");
    long at60Kb = -1;
    long peakAfter60Kb = 0;
    long clicks = 0;
    int second = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++second;
        // Clicks go round the map, so the target line and the frames change every time.
        const int x = 200 + static_cast<int>(150 * std::cos(second * 0.7));
        const int y = 200 + static_cast<int>(150 * std::sin(second * 0.7));
        TForm1& f = *form;
        Guarded(&f, [&] { f.Image1MouseUp(Qt::LeftButton, Qt::NoModifier, x, y); });
        ++clicks;
        const long rss = bench::MemoryKb("VmRSS");
        peakKb = std::max(peakKb, rss);
        if (second == 60)
            at60Kb = rss;
        if (second > 60)
            peakAfter60Kb = std::max(peakAfter60Kb, rss);
        if (second % 60 == 0) {
            std::printf("%4d s: handled %ld, RSS %ld kB\n", second, handled, rss);
            std::fflush(stdout);
        }
        if (second >= seconds)
            QCoreApplication::quit();
    });
    controller.Start(perSecond);
    tick.start(1000);
    QApplication::exec();
    controller.Stop();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    const long finalKb = bench::MemoryKb("VmRSS");
    const std::string lastLabel = form->Label1->text().toStdString();
    form->close();
    form.reset();
    fs::remove_all(dir);

    std::printf("duration            %.1f s\n", elapsed);
    std::printf("reports sent        %ld (%.1f per second)\n", controller.Sent(),
        controller.Sent() / elapsed);
    std::printf("reports handled     %ld (%.1f%%)\n", handled,
        controller.Sent() ? 100.0 * handled / controller.Sent() : 0.0);
    std::printf("clicks              %ld (frame bytes sent by the program: %ld)\n", clicks,
        controller.Received());
    std::printf("error boxes         %ld\n", boxes);
    std::printf("last Label1         %s\n", lastLabel.c_str());
    std::printf("peak RSS            %ld kB (VmHWM %ld kB)\n", peakKb, bench::MemoryKb("VmHWM"));
    std::printf("final RSS           %ld kB\n", finalKb);
    if (at60Kb >= 0) {
        std::printf("RSS at 60 s         %ld kB\n", at60Kb);
        std::printf("growth after 60 s   %ld kB final, %ld kB peak (target under 1024 kB)\n",
            finalKb - at60Kb, peakAfter60Kb - at60Kb);
    }
    return 0;
}
