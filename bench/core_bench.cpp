// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/geometry.h"
#include "core/protocol.h"
#include "settings/inifile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace zoravek;

const MapPoint kCentre { 200, 200 };

void BM_AzimuthFromPoint(benchmark::State& state)
{
    int x = 0;
    int y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            AzimuthFromPoint({ static_cast<float>(x), static_cast<float>(y) }, kCentre));
        x = (x + 7) % 400;
        y = (y + 13) % 400;
    }
}
BENCHMARK(BM_AzimuthFromPoint);

void BM_BearingEndPoint(benchmark::State& state)
{
    std::int32_t azimuth = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BearingEndPoint(azimuth, kCentre));
        azimuth = azimuth % 360 + 1;
    }
}
BENCHMARK(BM_BearingEndPoint);

void BM_ParseReportFrame(benchmark::State& state)
{
    const std::string reports[] = { "123\r", " 45\r", "$FF\r", "abc\r", "361\r" };
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseReportFrame(reports[i], 4));
        i = (i + 1) % std::size(reports);
    }
}
BENCHMARK(BM_ParseReportFrame);

// The start-up read: one key at the end of a 50-line settings file.
void BM_SettingsRead(benchmark::State& state)
{
    const auto folder
        = std::filesystem::temp_directory_path() / ("zoravek-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "options.ini").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "; settings\r\n";
        for (int section = 0; section < 7; ++section) {
            out << "[Section" << section << "]\r\n";
            for (int key = 0; key < 5; ++key)
                out << "Key" << key << "=value of key " << key << "\r\n";
        }
        out << "[ComPort]\r\nComPort1=ttyUSB0\r\n[Image]\r\nImage1=/home/оператор/карта.bmp\r\n";
        out << "[Form]\r\nForm1Top=131\r\nForm1Left=833\r\n";
    }
    const TIniFile ini(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadSetting("Form", "Form1Left", ""));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SettingsRead);

} // namespace
