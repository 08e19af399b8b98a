// SPDX-License-Identifier: GPL-3.0-or-later
// Files with one part far too big, in the real window (offscreen): a country file whose first
// entity's name is 1 or 10 MiB, beside an ordinary one, and an options.ini holding 1 MiB of wrong
// preset lines. For the country files: reading the file alone, then the time from a callsign typed
// into "Цель:" (the file already read) to its hint laid out and painted. For the presets: the time
// from the window's making to the box that lists the wrong lines shown. And a country file read
// alone whose records are followed by megabytes of blanks. Each case runs in a process
// of its own, so that its peak memory is its own.
//
// Usage: oversized           (every case, one line each)
//        oversized CASE DIR  (one case, its files made in DIR)

#include "bench/bench_window.h"
#include "aim/countryfile.h"
#include "bench/stats.h"
#include "settings/inifile.h"
#include "ui/aimentry.h"
#include "ui/errorbox.h"
#include "ui/form1.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace zoravek;
using Clock = std::chrono::steady_clock;
using zoravek::bench::Ms;

namespace {

constexpr std::size_t kMiB = std::size_t { 1 } << 20;

const char* const kCases[] = { "countries-plain", "countries-name-1MiB", "countries-name-10MiB",
    "countries-trailing-blanks", "presets-1MiB" };

// A small country file; its first entity's name made `nameBytes` long when that is not 0.
std::string CountryFileText(std::size_t nameBytes)
{
    const std::string name = nameBytes == 0 ? "Japan" : std::string(nameBytes, 'J');
    return name
        + ":                    25:  45:  AS:   36.40:  -138.38:    -9.0:  JA:\n"
          "    JA,JD1,JE,JF,JG,JH,JI,JJ,JK,JL,JM,JN,JO,JP,JQ,JR,JS,7J,8J;\n"
          "Germany:                  14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n"
          "    DA,DB,DC,DD,DE,DF,DG,DH,DI,DJ,DK,DL,DM,DN,DO,DP,DQ,DR;\n"
          "United States:            05:  08:  NA:   37.53:    91.67:     5.0:  K:\n"
          "    AA,K,N,W,=W1AW;\n";
}

void Write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

void ProcessUntil(const std::function<bool()>& done)
{
    const Clock::time_point give_up = Clock::now() + std::chrono::minutes(5);
    while (!done() && Clock::now() < give_up)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

int RunCountries(const std::filesystem::path& dir, std::size_t nameBytes)
{
    const std::filesystem::path countries = dir / "cty.dat";
    Write(countries, CountryFileText(nameBytes));
    const std::string text = CountryFileText(nameBytes);
    const Clock::time_point parseStart = Clock::now();
    const aim::CountryFile parsed = aim::CountryFile::Parse(text);
    const double parseMs = Ms(Clock::now() - parseStart);

    const std::filesystem::path ini = dir / "options.ini";
    Write(ini, "[Station]\nLocator=JN58td\nCountryFile=" + countries.string() + "\n");
    TIniFile settings(ini.string());
    TrackingState tracking;
    FormOptions options = bench::WithoutPorts();
    ShowErrorBox = [](QWidget*, const std::string&) {}; // no port: said, and nothing else
    TForm1 form(settings, tracking, options);
    form.show();
    QApplication::processEvents();

    // The file read first, off the window's thread, as the first callsign reads it.
    form.TargetEntry->Open(QStringLiteral("JA1AB"));
    ProcessUntil([&] { return !form.TargetEntry->Hint->text().contains(QStringLiteral("…")); });
    form.TargetEntry->Close();
    QApplication::processEvents();

    const Clock::time_point start = Clock::now();
    form.TargetEntry->Open(QStringLiteral("JA1ABC"));
    form.TargetEntry->repaint();
    QApplication::processEvents();
    const double typedMs = Ms(Clock::now() - start);
    std::printf(
        "parse %.1f ms (%zu entities, %zu skipped); callsign typed to hint painted %.1f ms; "
        "hint %lld characters\n",
        parseMs, parsed.Entities(), parsed.Skipped(), typedMs,
        static_cast<long long>(form.TargetEntry->Hint->text().size()));
    return 0;
}

// 2 000 records, then 4 MiB of blanks before the end: the file read alone.
int RunTrailingBlanks()
{
    std::string text;
    for (int n = 0; n < 2000; ++n)
        text += "Land " + std::to_string(n) + ": 14: 28: EU: 51.00: -10.00: -1.0: L"
            + std::to_string(n) + ":\n    L" + std::to_string(n) + ";\n";
    text += std::string(4 * kMiB, ' ');
    const Clock::time_point start = Clock::now();
    const aim::CountryFile parsed = aim::CountryFile::Parse(text);
    std::printf("parse %.1f ms (%zu entities)\n", Ms(Clock::now() - start), parsed.Entities());
    return 0;
}

int RunPresets(const std::filesystem::path& dir)
{
    std::string text = "[Station]\nLocator=JN58td\n[Presets]\n";
    // Just under the settings file's cap, which the window reads whole.
    for (int n = 0;; ++n) {
        const std::string line
            = std::to_string(1 + n % 8) + "=Без запятой " + std::to_string(n) + "\n";
        if (text.size() + line.size() > kMaxSettingsBytes)
            break;
        text += line;
    }
    const std::filesystem::path ini = dir / "options.ini";
    Write(ini, text);
    TIniFile settings(ini.string());
    TrackingState tracking;
    FormOptions options = bench::WithoutPorts();

    double boxMs = -1;
    std::size_t boxCharacters = 0;
    const Clock::time_point start = Clock::now();
    ShowErrorBox = [&](QWidget* parent, const std::string& message) {
        if (message.find("[Presets]") == std::string::npos || boxMs >= 0)
            return;
        QMessageBox box(QMessageBox::Critical, QStringLiteral("zoravek"),
            QString::fromStdString(ErrorBoxText(message)), QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.show();
        box.repaint();
        QApplication::processEvents();
        boxMs = Ms(Clock::now() - start);
        boxCharacters = message.size();
    };
    TForm1 form(settings, tracking, options);
    std::printf("window made to the box shown %.1f ms; box text %zu bytes\n", boxMs, boxCharacters);
    return 0;
}

int RunOne(const std::string& name, const std::filesystem::path& dir)
{
    if (name == "countries-plain")
        return RunCountries(dir, 0);
    if (name == "countries-name-1MiB")
        return RunCountries(dir, kMiB);
    if (name == "countries-name-10MiB")
        return RunCountries(dir, 10 * kMiB);
    if (name == "countries-trailing-blanks")
        return RunTrailingBlanks();
    if (name == "presets-1MiB")
        return RunPresets(dir);
    std::fprintf(stderr, "oversized: no case %s\n", name.c_str());
    return 2;
}

// The case in a child process: its line of figures and its peak memory.
void RunChild(const char* self, const std::string& name)
{
    char dirTemplate[] = "/tmp/zoravek-oversized-XXXXXX";
    if (!mkdtemp(dirTemplate))
        std::exit(1);
    const std::string dir = dirTemplate;
    std::vector<char*> argv { const_cast<char*>(self), const_cast<char*>(name.c_str()),
        const_cast<char*>(dir.c_str()), nullptr };
    std::fflush(stdout);
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv.data(), environ) != 0)
        std::exit(1);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    std::printf("  %-26s peak memory %.0f MB%s\n", "",
        static_cast<double>(usage.ru_maxrss) / 1024.0,
        WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (failed)");
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QApplication app(argc, argv);
        std::printf("  %-26s ", argv[1]);
        return RunOne(argv[1], argv[2]);
    }
    std::printf("oversized: files with one part far too big, in the window (offscreen)\n");
    for (const char* name : kCases)
        RunChild(argv[0], name);
    return 0;
}
