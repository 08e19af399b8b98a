// SPDX-License-Identifier: GPL-3.0-or-later
// The whole window resized to 1600 by 1200 with [Map] Fit=1, and the time until its first frame
// at the new size is painted: the strip placed again, the map scaled to fit, the lines and the
// layers over it. Back to the design size between the runs. Prints the median and the worst of
// the runs, for the sample map and for a 2000-pixel map.
//
//   build-rel/bench/resize_window [RUNS]
//
// Needs a display (xvfb-run) or QT_QPA_PLATFORM=offscreen.

#include "bench/bench_window.h"
#include "bench/stats.h"
#include "settings/inifile.h"
#include "tools/make-sample-map/sample_map.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "net/netcontrol.h"
#include "ui/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zoravek;

namespace {

// Counts the map view's paints.
class Paints : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

std::vector<double> Run(const std::string& map, int runs, const QTemporaryDir& dir)
{
    const std::string ini = dir.filePath("options.ini").toStdString();
    {
        TIniFile settings(ini);
        settings.WriteSettings({ { "Image", "Image1", map }, { "Map", "Fit", "1" },
            { "Rotator", "BeamWidth", "30" } });
    }
    TIniFile settings(ini);
    TrackingState tracking;
    TForm1 window(settings, tracking);
    window.show();
    QApplication::processEvents();
    Paints paints;
    window.Image1->installEventFilter(&paints);
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        window.resize(TForm1::kClientWidth, TForm1::kClientHeight);
        QApplication::processEvents();
        const int before = paints.count;
        QElapsedTimer timer;
        timer.start();
        window.resize(1600, 1200);
        while (paints.count == before || window.Image1->width() != 1600)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    window.hide();
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    DefaultNetworkListen = "127.0.0.1:0";
    QApplication application(argc, argv);
    PrepareApplication(application, Language::Russian);
    bench::PrintErrorBoxes("resize_window");
    QTemporaryDir dir;
    const std::string sample = dir.filePath("sample.bmp").toStdString();
    MakeSampleMap().save(QString::fromStdString(sample), "BMP");
    QImage big(2000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 2000; ++x)
            big.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256));
    const std::string large = dir.filePath("large.bmp").toStdString();
    big.save(QString::fromStdString(large), "BMP");
    for (const auto& [name, map] :
        { std::pair { "sample map (400)", sample }, std::pair { "2000-pixel map", large } }) {
        std::vector<double> ms = Run(map, runs, dir);
        std::sort(ms.begin(), ms.end());
        std::printf(
            "resize to 1600x1200, first frame, %s: median %.2f ms, worst %.2f ms (%d runs)\n", name,
            bench::Percentile(ms, 0.5), ms.back(), runs);
    }
    return 0;
}
