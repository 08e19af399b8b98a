// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up time and peak memory of the program's window against a bare Qt window of the same
// widgets (startup_bare, Qt Widgets alone), alternating runs in one process so both see the same
// machine load: offscreen, and on the X display too when DISPLAY is set.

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

Run StartOnce(const std::string& program, const std::string& ini, char** environment)
{
    int out[2];
    if (pipe(out) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv { const_cast<char*>(program.c_str()), const_cast<char*>(ini.c_str()),
        nullptr };
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment) != 0)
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

// This process's environment with QT_QPA_PLATFORM set to `platform`.
struct Environment
{
    explicit Environment(const std::string& platform)
        : setting("QT_QPA_PLATFORM=" + platform)
    {
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
                pointers.push_back(*e);
        pointers.push_back(setting.data());
        pointers.push_back(nullptr);
    }
    std::string setting;
    std::vector<char*> pointers;
};

void Compare(const std::string& form, const std::string& bare, const std::string& ini, int runs,
    const std::string& platform, const char* language)
{
    Environment environment(platform);
    char** env = environment.pointers.data();
    StartOnce(bare, ini, env); // warm the file cache for both
    StartOnce(form, ini, env);
    std::vector<double> formMs, bareMs, ratios, formKb, bareKb;
    for (int i = 0; i < runs; ++i) {
        const Run f = StartOnce(form, ini, env);
        const Run b = StartOnce(bare, ini, env);
        formMs.push_back(f.ms);
        bareMs.push_back(b.ms);
        ratios.push_back(f.ms / b.ms);
        formKb.push_back(static_cast<double>(f.maxRssKb));
        bareKb.push_back(static_cast<double>(b.maxRssKb));
    }
    const double fm = Median(formMs), bm = Median(bareMs);
    const double fk = Median(formKb), bk = Median(bareKb);
    std::printf("startup to first paint, median of %d pairs (QT_QPA_PLATFORM=%s, window in %s)\n",
        runs, platform.c_str(), language);
    std::printf("  main window: %.1f ms   bare window: %.1f ms   ratio %.2f, pair by pair %.2f "
                "(target <= 1.10)\n",
        fm, bm, fm / bm, Median(ratios));
    std::printf("  peak memory: main window %.1f MB   bare window %.1f MB   difference %.1f MB "
                "(target <= 10; English <= 5 over bare)\n",
        fk / 1024, bk / 1024, (fk - bk) / 1024);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string self = argv[0];
    const std::string here = self.substr(0, self.find_last_of('/') + 1);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    char dir[] = "/tmp/zoravek-startup-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    // The window in each language, chosen by the settings file whatever the desktop says.
    const struct
    {
        const char* name;
        const char* code;
    } languages[] = { { "Russian", "ru" }, { "English", "en" } };
    std::vector<std::string> files;
    for (const auto& language : languages) {
        const std::string ini = std::string(dir) + "/options-" + language.code + ".ini";
        if (FILE* f = std::fopen(ini.c_str(), "w")) {
            std::fprintf(f, "[Form]\r\nLanguage=%s\r\n", language.code);
            std::fclose(f);
        }
        files.push_back(ini);
        Compare(here + "startup_window", here + "startup_bare", ini, runs, "offscreen", language.name);
        if (std::getenv("DISPLAY"))
            Compare(here + "startup_window", here + "startup_bare", ini, runs, "xcb", language.name);
    }
    if (!std::getenv("DISPLAY"))
        std::printf("(no DISPLAY: run under xvfb-run -a for the figures on X as well)\n");
    for (const std::string& file : files)
        std::remove(file.c_str());
    rmdir(dir);
    return 0;
}
