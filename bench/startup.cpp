// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up time and peak memory of the program's window against a bare Qt window of the same
// size, alternating runs in one process so both see the same machine load.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Run
{
    double ms;
    long maxRssKb;
};

Run StartOnce(const std::string& program, const char* mode, const std::string& ini)
{
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv { const_cast<char*>(program.c_str()), const_cast<char*>(mode),
        const_cast<char*>(ini.c_str()), nullptr };
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        std::exit(1);
    close(out[1]);
    std::string line;
    char c;
    double ms = -1;
    while (read(out[0], &c, 1) == 1) {
        if (c == '\n') {
            if (line == "painted" && ms < 0)
                ms = std::chrono::duration<double, std::milli>(
                    std::chrono::steady_clock::now() - start)
                         .count();
            line.clear();
        } else {
            line += c;
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    return { ms, usage.ru_maxrss };
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string self = argv[0];
    const std::string program = self.substr(0, self.find_last_of('/') + 1) + "startup_window";
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    char dir[] = "/tmp/zoravek-startup-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    const std::string ini = std::string(dir) + "/options.ini";

    StartOnce(program, "bare", ini); // warm the file cache for both
    StartOnce(program, "form", ini);
    std::vector<double> formMs, bareMs, formKb, bareKb;
    for (int i = 0; i < runs; ++i) {
        const Run f = StartOnce(program, "form", ini);
        const Run b = StartOnce(program, "bare", ini);
        formMs.push_back(f.ms);
        bareMs.push_back(b.ms);
        formKb.push_back(static_cast<double>(f.maxRssKb));
        bareKb.push_back(static_cast<double>(b.maxRssKb));
    }
    rmdir(dir);
    const double fm = Median(formMs), bm = Median(bareMs);
    const double fk = Median(formKb), bk = Median(bareKb);
    std::printf("startup to first paint, median of %d runs (QT_QPA_PLATFORM=%s)\n", runs,
        std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "default");
    std::printf("  main window: %.1f ms   bare window: %.1f ms   ratio %.2f (target <= 1.25)\n", fm,
        bm, fm / bm);
    std::printf("  peak memory: main window %.1f MB   bare window %.1f MB   difference %.1f MB "
                "(target <= 10)\n",
        fk / 1024, bk / 1024, (fk - bk) / 1024);
    return 0;
}
