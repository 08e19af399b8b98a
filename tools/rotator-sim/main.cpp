// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated rotator controller on a pseudo-terminal: the demo's far end and the end-to-end
// tests' peer. It turns toward commanded azimuths at a steady speed between two end stops at
// north and reports where it points at a fixed interval.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kHelp = R"(Usage: rotator-sim [options] LINK

Simulates a rotator controller on a pseudo-terminal. LINK becomes a symbolic link to the
terminal's far end (a stale link there is replaced; the link is removed at exit); open it as the
program's port, e.g. Port = /tmp/rotator.

Protocol, as the controller speaks it (9600 8N1 on a real line):
  received "NNN" CR   turn toward azimuth NNN (three digits; above 360 goes to the end stop)
  received CR alone   stop where the antenna is
  anything else       ignored
  sent "NNN" CR       the present azimuth, three digits, every --interval ms; 1..360, north
                      is reported as 360, never 000

The rotator turns between mechanical end stops at north (0 and 360 degrees) and never wraps
around: from 350 to 10 it turns back through 180.

Options:
  --start DEG          starting azimuth, 0..360 (default 180)
  --speed DEG          turning speed in degrees per second (default 6)
  --interval MS        time between reports in milliseconds (default 250)
  --malformed N        every Nth report is not a number ("x?!" CR)
  --short N            every Nth report lacks its first digit (two digits and CR)
  --flood              report as fast as a 9600 bit/s line carries reports (every 4.17 ms)
  --hangup-after N     close the line after N reports and exit
  --come-back MS       with --hangup-after: instead of exiting, come back on the same link MS
                       milliseconds later with a new line, as an adapter unplugged and plugged
                       in again; again after every N reports
  --silent             follow commands but send no reports, as a controller switched off
                       behind an adapter still plugged in
  --garbage TEXT       send TEXT once before the first report; \r, \n, \\ and \xHH are
                       understood
  --verbose            log commands and reports to standard error
  --help               show this text
)";

volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int)
{
    stopSignal = 1;
}

struct Options
{
    std::string link;
    double start = 180;
    double speed = 6;
    long intervalMs = 250;
    long malformedEvery = 0;
    long shortEvery = 0;
    bool flood = false;
    long hangupAfter = 0;
    long comeBackMs = -1;
    bool silent = false;
    std::string garbage;
    bool verbose = false;
};

[[noreturn]] void Usage(const std::string& problem)
{
    std::fprintf(stderr, "rotator-sim: %s\nTry 'rotator-sim --help'.\n", problem.c_str());
    std::exit(2);
}

double NumberArg(const std::string& option, const char* text, double low, double high)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(value >= low && value <= high))
        Usage("bad value for " + option + ": '" + text + "'");
    return value;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        if (c == 'r') {
            out += '\r';
        } else if (c == 'n') {
            out += '\n';
        } else if (c == 'x' && i + 2 < text.size()
            && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                Usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help") {
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (arg == "--start") {
            o.start = NumberArg(arg, value(), 0, 360);
        } else if (arg == "--speed") {
            o.speed = NumberArg(arg, value(), 0.001, 1e6);
        } else if (arg == "--interval") {
            o.intervalMs = static_cast<long>(NumberArg(arg, value(), 1, 3600000));
        } else if (arg == "--malformed") {
            o.malformedEvery = static_cast<long>(NumberArg(arg, value(), 1, 1e9));
        } else if (arg == "--short") {
            o.shortEvery = static_cast<long>(NumberArg(arg, value(), 1, 1e9));
        } else if (arg == "--flood") {
            o.flood = true;
        } else if (arg == "--hangup-after") {
            o.hangupAfter = static_cast<long>(NumberArg(arg, value(), 1, 1e9));
        } else if (arg == "--come-back") {
            o.comeBackMs = static_cast<long>(NumberArg(arg, value(), 0, 3600000));
        } else if (arg == "--silent") {
            o.silent = true;
        } else if (arg == "--garbage") {
            o.garbage = Unescape(value());
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (!arg.empty() && arg[0] == '-') {
            Usage("unknown option " + arg);
        } else if (o.link.empty()) {
            o.link = arg;
        } else {
            Usage("more than one link path");
        }
    }
    if (o.link.empty())
        Usage("no link path given");
    return o;
}

class Simulator
{
public:
    explicit Simulator(const Options& options)
        : o_(options)
        , azimuth_(options.start)
        , target_(options.start)
    {
    }

    int Run();

private:
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Advance(Clock::time_point now);
    void Command(const std::string& frame);
    void Report();
    bool OpenLine();
    void CloseLine();
    bool ComeBack(const sigset_t& waiting);

    const Options& o_;
    double azimuth_;
    double target_;
    Clock::time_point moved_ = Clock::now();
    long reports_ = 0;
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    bool linked_ = false;
    std::string received_;
};

void Simulator::Log(const char* format, ...)
{
    if (!o_.verbose)
        return;
    va_list args;
    va_start(args, format);
    std::fputs("rotator-sim: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

bool Simulator::OpenLine()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) < 0 || ::unlockpt(master_) < 0) {
        std::perror("rotator-sim: pseudo-terminal");
        return false;
    }
    const char* name = ::ptsname(master_);
    if (name == nullptr) {
        std::perror("rotator-sim: ptsname");
        return false;
    }
    slaveName_ = name;
    // Holding the far end open keeps the line usable while no program has the port open;
    // without it, reading the master fails with EIO until someone opens the slave.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        std::perror("rotator-sim: opening the far end");
        return false;
    }
    termios tio {};
    if (::tcgetattr(slave_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

    struct stat st
    {
    };
    if (::lstat(o_.link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "rotator-sim: %s exists and is not a link\n", o_.link.c_str());
            return false;
        }
        ::unlink(o_.link.c_str());
    }
    if (::symlink(name, o_.link.c_str()) < 0) {
        std::perror("rotator-sim: making the link");
        return false;
    }
    linked_ = true;
    Log("line ready at %s -> %s", o_.link.c_str(), name);
    return true;
}

void Simulator::CloseLine()
{
    if (linked_) {
        // Only our own link: another simulator may have taken the path meanwhile.
        std::vector<char> target(4096);
        const ssize_t n = ::readlink(o_.link.c_str(), target.data(), target.size() - 1);
        if (n > 0 && std::string(target.data(), static_cast<std::size_t>(n)) == slaveName_)
            ::unlink(o_.link.c_str());
        linked_ = false;
    }
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

// The adapter unplugged and plugged in again: the line goes, and after a while a new one comes on
// the same link.
bool Simulator::ComeBack(const sigset_t& waiting)
{
    CloseLine();
    const timespec pause { static_cast<time_t>(o_.comeBackMs / 1000),
        static_cast<long>(o_.comeBackMs % 1000) * 1000000 };
    ::ppoll(nullptr, 0, &pause, &waiting);
    if (stopSignal)
        return false;
    reports_ = 0;
    received_.clear();
    return OpenLine();
}

void Simulator::Advance(Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - moved_).count();
    moved_ = now;
    const double step = o_.speed * seconds;
    if (azimuth_ < target_)
        azimuth_ = std::min(target_, azimuth_ + step);
    else if (azimuth_ > target_)
        azimuth_ = std::max(target_, azimuth_ - step);
}

void Simulator::Command(const std::string& frame)
{
    Advance(Clock::now());
    if (frame.empty()) {
        target_ = azimuth_;
        Log("stop at %.1f", azimuth_);
        return;
    }
    const bool digits = frame.size() == 3
        && std::all_of(frame.begin(), frame.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) {
        Log("ignored frame of %zu bytes", frame.size());
        return;
    }
    // The end stops: nothing beyond north either way.
    target_ = std::min(360.0, static_cast<double>(std::stoi(frame)));
    Log("turn from %.1f toward %.0f", azimuth_, target_);
}

void Simulator::Report()
{
    ++reports_;
    int value = static_cast<int>(std::lround(azimuth_));
    if (value <= 0)
        value = 360; // north, seen from either end stop
    char text[16];
    std::snprintf(text, sizeof text, "%03d\r", value);
    std::string frame = text;
    if (o_.malformedEvery > 0 && reports_ % o_.malformedEvery == 0)
        frame = "x?!\r";
    else if (o_.shortEvery > 0 && reports_ % o_.shortEvery == 0)
        frame.erase(0, 1);
    if (reports_ == 1 && !o_.garbage.empty())
        frame = o_.garbage + frame;
    // A line nobody reads fills up; reports that do not fit are lost, as on a real line.
    const ssize_t n = ::write(master_, frame.data(), frame.size());
    Log("report %ld: %03d%s", reports_, value,
        n == static_cast<ssize_t>(frame.size()) ? "" : " (lost)");
}

int Simulator::Run()
{
    if (!OpenLine()) {
        CloseLine();
        return 1;
    }
    const auto interval = o_.flood
        ? std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(4167))
        : std::chrono::duration_cast<Clock::duration>(milliseconds(o_.intervalMs));
    auto nextReport = Clock::now() + interval;

    sigset_t blocked;
    sigset_t waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGTERM);

    int status = 0;
    while (!stopSignal) {
        const auto now = Clock::now();
        if (now >= nextReport) {
            Advance(now);
            if (!o_.silent)
                Report();
            else
                ++reports_;
            nextReport += interval;
            // After a stall (machine busy) report once, not a burst.
            if (nextReport < now)
                nextReport = now + interval;
            if (o_.hangupAfter > 0 && reports_ >= o_.hangupAfter) {
                Log("hanging up after %ld reports", reports_);
                if (o_.comeBackMs < 0)
                    break;
                if (!ComeBack(waiting)) {
                    status = stopSignal ? 0 : 1;
                    break;
                }
                nextReport = Clock::now() + interval;
            }
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(nextReport - now);
        const timespec timeout { static_cast<time_t>(left.count() / 1000000000),
            static_cast<long>(left.count() % 1000000000) };
        pollfd in { master_, POLLIN, 0 };
        const int ready = ::ppoll(&in, 1, &timeout, &waiting);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::perror("rotator-sim: poll");
            status = 1;
            break;
        }
        if (ready == 0)
            continue;
        if (!(in.revents & POLLIN)) {
            // The far end is held open by us, so this is no client leaving: the line is broken.
            std::fputs("rotator-sim: the line broke\n", stderr);
            status = 1;
            break;
        }
        char chunk[256];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            std::perror("rotator-sim: reading the line");
            status = 1;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] == '\r') {
                Command(received_);
                received_.clear();
            } else if (received_.size() < 64) {
                received_ += chunk[i];
            }
        }
    }
    if (stopSignal)
        Log("stopped by signal");
    CloseLine();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    struct sigaction action
    {
    };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    Simulator simulator(options);
    return simulator.Run();
}
