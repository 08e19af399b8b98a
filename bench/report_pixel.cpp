// SPDX-License-Identifier: GPL-3.0-or-later
// Report to pixel, black-box on an X display: the time from a report's CR written on the line to
// its red bearing line readable on the screen, for the program and for a bare Qt window doing the
// least the same job needs (report_pixel_bare), side by side in one run. Reports alternate
// 090/270 and the two windows take turns, so both see the same machine load.
//
//   xvfb-run -a -s '-screen 0 1280x1024x24' build-rel/bench/report_pixel [REPORTS] [PROGRAM] [MAP]
//
// REPORTS per window (200 unless given); PROGRAM is the program's binary (../zoravek beside this
// one unless given); MAP a map of 400 by 400 for the program without red where its lines pass
// (a plain one unless given).

#include "bench/bench_line.h"
#include "bench/stats.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using zoravek::bench::Percentile;

namespace {

using Clock = std::chrono::steady_clock;
using zoravek::bench::ControllerLine;

constexpr int kMapSize = 400;

[[noreturn]] void Quit(const std::string& message)
{
    std::fprintf(stderr, "report_pixel: %s\n", message.c_str());
    std::exit(1);
}

// A 24-bit map of the view's size in a pale colour; its bottom-left pixel (the see-through
// colour) is white, so the map itself shows.
void WriteMap(const std::string& path)
{
    const int row = kMapSize * 3;
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * kMapSize);
    std::vector<unsigned char> bmp(size, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, kMapSize);
    put32(22, kMapSize);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, static_cast<std::uint32_t>(row * kMapSize));
    for (std::size_t i = 54; i < size; i += 3) {
        bmp[i] = 200; // blue, green, red
        bmp[i + 1] = 230;
        bmp[i + 2] = 200;
    }
    bmp[54] = bmp[55] = bmp[56] = 255; // the first row stored is the bottom one
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), size);
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        Quit("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Nanoseconds on a processor for all threads of a process so far.
double CpuNs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
            double onCpu = 0;
            if (stat >> onCpu)
                ns += onCpu;
        }
        closedir(dir);
    }
    return ns;
}

struct Window
{
    const char* name;
    std::unique_ptr<ControllerLine> line;
    int x, y; // the client area's top-left on the screen
    pid_t pid = -1;
    std::vector<double> ms;
};

class Screen
{
public:
    Screen()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            Quit("no X display (run under xvfb-run -a -s '-screen 0 1280x1024x24')");
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        if (screen_->width_in_pixels < 1024 || screen_->height_in_pixels < 500
            || screen_->root_depth < 24)
            Quit("the screen must be at least 1024x500 in 24-bit colour");
    }
    ~Screen() { xcb_disconnect(connection_); }

    // Whether any of three pixels about (x, y), one above and one below, is red.
    bool RedAt(int x, int y)
    {
        const auto cookie = xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y - 1), 1, 3, ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
        if (!reply)
            Quit("cannot read the screen");
        const std::uint8_t* p = xcb_get_image_data(reply);
        const int length = xcb_get_image_data_length(reply);
        bool red = false;
        for (int i = 0; i + 3 < length; i += 4)
            red = red || (p[i + 2] > 200 && p[i + 1] < 60 && p[i] < 60); // blue, green, red, pad
        std::free(reply);
        return red;
    }

private:
    xcb_connection_t* connection_;
    xcb_screen_t* screen_;
};

void Send(const Window& w, const char* report)
{
    if (::write(w.line->Fd(), report, 4) != 4)
        Quit("cannot write to the line");
}

// The pixel a report's line passes through: halfway along it.
void PixelOf(const Window& w, int azimuth, int& x, int& y)
{
    x = w.x + kMapSize / 2 + (azimuth == 90 ? 100 : azimuth == 270 ? -100 : 0);
    y = w.y + kMapSize / 2 + (azimuth == 180 ? 100 : 0);
}

// Waits for the line of a report already sent; milliseconds from `sent`, or -1 past the bound.
double AwaitRed(Screen& screen, const Window& w, int azimuth, Clock::time_point sent,
    std::chrono::milliseconds bound)
{
    int x, y;
    PixelOf(w, azimuth, x, y);
    while (!screen.RedAt(x, y)) {
        if (Clock::now() - sent > bound)
            return -1;
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    const int reports = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
    const std::string self = argv[0];
    const std::string here = self.substr(0, self.find_last_of('/') + 1);
    const std::string program = argc > 2 ? argv[2] : here + "../zoravek";
    const std::string bare = here + "report_pixel_bare";
    Screen screen;

    char dirTemplate[] = "/tmp/zoravek-report-pixel-XXXXXX";
    if (!mkdtemp(dirTemplate))
        Quit("no temporary folder");
    const std::string dir = dirTemplate;
    const std::string plainMap = dir + "/map.bmp";
    const std::string map = argc > 3 ? argv[3] : plainMap;
    const std::string ini = dir + "/options.ini";
    const std::string log = dir + "/windows.log";
    WriteMap(plainMap);

    Window windows[2] = { { "program", std::make_unique<ControllerLine>(), 0, 0, -1, {} },
        { "bare window", std::make_unique<ControllerLine>(), 600, 0, -1, {} } };
    Window& form = windows[0];
    Window& plain = windows[1];
    std::ofstream(ini) << "[ComPort]\nComPort1=" << form.line->SlavePath() << "\n[Image]\nImage1="
                       << map << "\n[Form]\nForm1Top=" << form.y << "\nForm1Left=" << form.x
                       << "\n";
    // Network control listens as at a real start, on a free port.
    form.pid = Spawn({ program, "--settings", ini, "--listen", "127.0.0.1:0" }, log);
    plain.pid = Spawn(
        { bare, plain.line->SlavePath(), std::to_string(plain.x), std::to_string(plain.y) }, log);

    auto cleanUp = [&] {
        for (Window& w : windows) {
            ::kill(w.pid, SIGTERM);
            ::waitpid(w.pid, nullptr, 0);
        }
        ::unlink(plainMap.c_str());
        ::unlink(ini.c_str());
        ::unlink(log.c_str());
        ::rmdir(dir.c_str());
    };

    // Ready when a first report shows; sent again while the window is still starting.
    for (Window& w : windows) {
        const auto start = Clock::now();
        for (;;) {
            const auto sent = Clock::now();
            Send(w, "180\r");
            if (AwaitRed(screen, w, 180, sent, std::chrono::milliseconds(500)) >= 0)
                break;
            if (Clock::now() - start > std::chrono::seconds(30)) {
                std::ifstream in(log);
                std::fprintf(stderr, "%s", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
                cleanUp();
                Quit(std::string("the ") + w.name + " never showed a report");
            }
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const double cpuBefore[2] = { CpuNs(form.pid), CpuNs(plain.pid) };
    for (int i = 0; i < reports; ++i) {
        const int azimuth = i % 2 == 0 ? 90 : 270;
        const char* report = azimuth == 90 ? "090\r" : "270\r";
        // The two windows take turns at going first.
        for (int k = 0; k < 2; ++k) {
            Window& w = windows[(i / 2 + k) % 2];
            const auto sent = Clock::now();
            Send(w, report);
            const double ms = AwaitRed(screen, w, azimuth, sent, std::chrono::seconds(5));
            if (ms < 0) {
                cleanUp();
                Quit(std::string("the ") + w.name + " did not show report " + report);
            }
            w.ms.push_back(ms);
            // Let the window finish what follows the pixel before the next report.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const double cpuMs[2] = { (CpuNs(form.pid) - cpuBefore[0]) / 1e6 / reports,
        (CpuNs(plain.pid) - cpuBefore[1]) / 1e6 / reports };
    cleanUp();

    const double fm = Median(form.ms), bm = Median(plain.ms);
    // Report by report as well, so that a drift of the machine's speed cancels out.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < form.ms.size(); ++i)
        ratios.push_back(form.ms[i] / plain.ms[i]);
    std::printf("report to pixel on the screen, %d reports each, alternating 090/270\n", reports);
    std::printf("  program:     median %.2f ms  90th %.2f ms  CPU %.2f ms a report\n", fm,
        Percentile(form.ms, 0.9), cpuMs[0]);
    std::printf("  bare window: median %.2f ms  90th %.2f ms  CPU %.2f ms a report\n", bm,
        Percentile(plain.ms, 0.9), cpuMs[1]);
    std::printf("  ratio of medians %.2f, median of report-by-report ratios %.2f (target <= 1.3)\n",
        fm / bm, Median(ratios));
    return 0;
}
