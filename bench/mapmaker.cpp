// SPDX-License-Identifier: GPL-3.0-or-later
// Time to make and save a whole-world map of 400 and of 2000 pixels, and the peak memory of doing
// so. Each size runs in a child process of its own, so its peak memory is its own; the first map
// of a process also decodes the built-in data, as every run of zoravek-map does.
//
//   bench/mapmaker [RUNS]     (default 7 runs per size)

#include "mapmaker/mapmaker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double CpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs in the child: makes the map `runs` times and prints its figures.
int Measure(int size, int runs, const std::string& folder)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const zoravek::mapmaker::MapRequest request { "KO85ts", size,
            zoravek::mapmaker::kWholeWorldKm };
        const std::string path = folder + "/" + zoravek::mapmaker::MapFileName(request);
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuSeconds();
        static_cast<void>(zoravek::mapmaker::MakeMapFile(request, path));
        cpu.push_back(CpuSeconds() - c0);
        wall.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("%4d px  first map %.3f s (cpu %.3f s)", size, wall.front(), cpu.front());
    wall.erase(wall.begin());
    cpu.erase(cpu.begin());
    if (!wall.empty())
        std::printf(
            "  median of %zu more %.3f s (cpu %.3f s)", wall.size(), Median(wall), Median(cpu));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string folder = (std::filesystem::temp_directory_path()
        / ("zoravek-mapbench-" + std::to_string(getpid())))
                                   .string();
    std::filesystem::create_directories(folder);
    std::printf("whole-world maps of KO85ts, made and saved as 24-bit BMP (%d runs each)\n", runs);
    int status = 0;
    for (int size : { 400, 2000 }) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
            _exit(Measure(size, runs, folder));
        rusage usage {};
        int code = 0;
        if (child < 0 || wait4(child, &code, 0, &usage) != child || code != 0) {
            std::printf("%4d px  failed\n", size);
            status = 1;
            continue;
        }
        std::printf("  peak memory %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    }
    // Cpu is summed over the map maker's threads; on a machine busy with other work the wall time
    // grows with that work.
    std::printf("targets: 400 px <= 0.08 s, 2000 px <= 1.0 s\n");
    std::filesystem::remove_all(folder);
    return status;
}
