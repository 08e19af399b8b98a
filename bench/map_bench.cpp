// SPDX-License-Identifier: GPL-3.0-or-later
// What a report costs the map view: erasing the old lines from the kept map and drawing the
// bearing line, for maps of several sizes, the map control's paint afterwards, and both at once
// as the window does them.
#include "ui/mapview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <string>

using namespace zoravek;

namespace {

// A 24-bit map file of the given size in a folder that lasts the whole run.
std::string MapFile(int size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map%1.bmp").arg(size));
    if (!QFile::exists(path)) {
        QImage map(size, size, QImage::Format_RGB32);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                map.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256));
        map.save(path, "BMP");
    }
    return path.toStdString();
}

void DrawBearingLine(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    TImage image;
    image.resize(400, 400);
    MapView view(image);
    view.SetMapFilePath(MapFile(size));
    std::int32_t azimuth = 1;
    for (auto _ : state) {
        view.DrawBearingLine(azimuth);
        azimuth = azimuth % 360 + 1;
    }
    benchmark::DoNotOptimize(image.Bitmap().constBits());
}
// The file does not change: the old line is erased from the kept map and the new one drawn.
BENCHMARK(DrawBearingLine)->Arg(400)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// A paint of the whole control after the bitmap changed (a report repaints only its lines'
// bounds; this is the worst case, the window uncovered or a new map).
void PaintAfterChange(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    TImage image;
    image.resize(400, 400);
    MapView view(image);
    view.LoadMapPicture(MapFile(size));
    QImage target(400, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.Changed();
        image.render(&target);
    }
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(PaintAfterChange)->Arg(400)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// A repaint with nothing changed (the window uncovered, say): the shown part is masked again, as
// no second copy of the map is kept for it.
void RepaintUnchanged(benchmark::State& state)
{
    TImage image;
    image.resize(400, 400);
    MapView view(image);
    view.LoadMapPicture(MapFile(400));
    QImage target(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.render(&target);
    for (auto _ : state)
        image.render(&target);
    benchmark::DoNotOptimize(target.constBits());
}
BENCHMARK(RepaintUnchanged)->Unit(benchmark::kMicrosecond);

// A report while the antenna turns, as the window handles it: the old lines erased, the red
// line and the blue one drawn, and the window painted at once. At the design size, and with Fit
// in the map area of a window of 1600 by 1200 and of a full HD screen maximised.
void ReportPainted(benchmark::State& state)
{
    TImage image;
    image.SetFit(state.range(0) != 400);
    image.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    MapView view(image);
    view.SetMapFilePath(MapFile(400));
    image.show();
    QCoreApplication::processEvents(); // exposed, and painted once whole
    std::int32_t azimuth = 1;
    for (auto _ : state) {
        view.DrawBearingLine(azimuth);
        view.DrawTargetLine({ 37, 5 });
        QEvent paintNow(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&image, &paintNow);
        azimuth = (azimuth + 6) % 360 + 1;
    }
    benchmark::DoNotOptimize(image.Bitmap().constBits());
}
BENCHMARK(ReportPainted)
    ->Args({ 400, 400 })
    ->Args({ 1600, 1109 })
    ->Args({ 1920, 964 })
    ->Unit(benchmark::kMicrosecond);

// The window made 1600 by 1200 with Fit (its map area 1600 by 1109), and the first frame at the
// new size painted: the map scaled to fit, masked, and the lines over it. Back to the design size
// between the iterations, untimed.
void ResizeFirstFrame(benchmark::State& state)
{
    TImage image;
    image.SetFit(true);
    image.resize(400, 400);
    MapView view(image);
    view.SetMapFilePath(MapFile(static_cast<int>(state.range(0))));
    image.show();
    view.DrawBearingLine(45);
    view.DrawTargetLine({ 37, 5 });
    QCoreApplication::processEvents();
    for (auto _ : state) {
        image.resize(1600, 1109);
        QCoreApplication::processEvents(); // the resize, then the paint it asks for
        state.PauseTiming();
        if (image.size() != QSize(1600, 1109))
            state.SkipWithError("the view was not resized");
        image.resize(400, 400);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(ResizeFirstFrame)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AllowLargeMaps();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
