// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated rotator controller on a pseudo-terminal: the demo's far end and the end-to-end
// tests' peer. It turns toward commanded azimuths at a steady speed between two end stops at
// north and reports where it points, unasked at a fixed interval in the program's own protocol,
// or when asked in the protocols of the controllers operators own.

#include "tools/rotator-sim/protocols.h"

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rotatorsim::Clock;
using std::chrono::milliseconds;

// Follows the usage line, which names the program as it was started.
constexpr const char* kHelp = R"(
Simulates a rotator controller on a pseudo-terminal. LINK becomes a symbolic link to the
terminal's far end (a stale link there is replaced; the link is removed at exit); open it as the
program's port, e.g. ComPort1=/tmp/rotator in the [ComPort] section of options.ini.

The rotator turns between mechanical end stops at north (0 and 360 degrees) and never wraps
around: from 350 to 10 it turns back through 180. Its elevation, where a protocol has one, turns
between 0 and 180 degrees at the same speed. A stop stops it where it is.

Protocols (--protocol NAME), as the controllers speak them (9600 8N1 on a real line):
  digits (the default)  the program's own controller:
    received "NNN" CR   turn toward azimuth NNN (three digits; above 360 goes to the end stop)
    received CR alone   stop where the antenna is
    anything else       ignored
    sent "NNN" CR       the present azimuth, three digits, every --interval ms; 1..360, north
                        is reported as 360, never 000
  gs232b                Yaesu GS-232B (Hamlib models 603 and 611); commands end with CR:
    "C2"                answers "AZ=aaa  EL=eee" CR LF ("C": azimuth only, "B": elevation only)
    "Waaa eee"          turn toward azimuth aaa and elevation eee ("Maaa": azimuth only)
    "S"                 stop ("A": azimuth only, "E": elevation only); "R", "L", "U", "D" turn
                        toward an end stop; "X1".."X4" are accepted; anything else gets "?>"
  rot2prog, md01        SPID Rot2Prog (Hamlib model 901) and MD-01/02 in its Rot2Prog mode
                        (model 903): 13-byte command frames "W" H1..H4 PH V1..V4 PV K " "
                        (K: 0x2F turn, 0x1F read, 0x0F stop); a read or a stop gets a 12-byte
                        position frame in tenths of a degree, and on md01 a turn gets one too
  easycomm              Easycomm II (Hamlib model 202); words end with a space, lines with LF
                        or CR: "AZ EL" answers "AZ180.0 EL10.0" LF, "AZ" or "EL" alone one
                        axis; "AZ123.4", "EL12.3" turn; "SA", "SE" stop an axis; "ML", "MR",
                        "MU", "MD" turn toward an end stop
In every protocol but digits the controller speaks only when asked, unless --flood is given.

Options:
  --protocol NAME      the controller's protocol (default digits)
  --start DEG          starting azimuth, 0..360 (default 180)
  --elevation DEG      starting elevation, 0..180 (default 0)
  --speed DEG          turning speed in degrees per second (default 6)
  --interval MS        time between unasked reports in milliseconds (default 250)
  --malformed N        every Nth report is garbled (digits: "x?!" CR)
  --short N            every Nth report lacks its first byte
  --flood              report unasked as fast as a 9600 bit/s line carries reports (every
                       4.17 ms), in every protocol
  --hangup-after N     close the line after N reports and exit
  --come-back MS       with --hangup-after: instead of exiting, come back on the same link MS
                       milliseconds later with a new line, as an adapter unplugged and plugged
                       in again; again after every N reports
  --silent             follow commands but send no reports or answers, as a controller switched
                       off behind an adapter still plugged in
  --garbage TEXT       send TEXT once before the first report; \r, \n, \\ and \xHH are
                       understood
  --verbose            log commands and reports to standard error
  -h, --help           show this text
)";

volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int)
{
    stopSignal = 1;
}

struct Options
{
    std::string link;
    std::string protocol = "digits";
    double start = 180;
    double elevation = 0;
    double speed = 6;
    long intervalMs = 250;
    long malformedEvery = 0;
    long shortEvery = 0;
    bool flood = false;
    long hangupAfter = 0;
    long comeBackMs = -1;
    bool silent = false;
    std::string garbage;
};

using rotatorsim::programName;

// A failed system call, with the reason.
void Complain(const char* what)
{
    std::fprintf(stderr, "%s: %s: %s\n", programName.c_str(), what, std::strerror(errno));
}

[[noreturn]] void Usage(const std::string& problem)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", programName.c_str(), problem.c_str(),
        programName.c_str());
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
        if (arg == "--help" || arg == "-h") {
            std::printf("Usage: %s [options] LINK\n", programName.c_str());
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (arg == "--protocol") {
            o.protocol = value();
            if (!rotatorsim::MakeProtocol(o.protocol))
                Usage("unknown protocol '" + o.protocol + "'");
        } else if (arg == "--start") {
            o.start = NumberArg(arg, value(), 0, 360);
        } else if (arg == "--elevation") {
            o.elevation = NumberArg(arg, value(), 0, 180);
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
            rotatorsim::verbose = true;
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

// Printable form of what went over the line, for the log.
std::string Shown(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    return out;
}

class Simulator
{
public:
    explicit Simulator(const Options& options)
        : o_(options)
        , protocol_(rotatorsim::MakeProtocol(options.protocol))
        , rotator_(options.start, options.elevation, options.speed, Clock::now())
    {
    }

    int Run();

private:
    bool Send(const rotatorsim::Answer& answer);
    bool OpenLine();
    void CloseLine();
    bool ComeBack(const sigset_t& waiting);

    const Options& o_;
    std::unique_ptr<rotatorsim::Protocol> protocol_;
    rotatorsim::Rotator rotator_;
    long reports_ = 0;
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    bool linked_ = false;
};

bool Simulator::OpenLine()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) < 0 || ::unlockpt(master_) < 0) {
        Complain("pseudo-terminal");
        return false;
    }
    const char* name = ::ptsname(master_);
    if (name == nullptr) {
        Complain("ptsname");
        return false;
    }
    slaveName_ = name;
    // Holding the far end open keeps the line usable while no program has the port open;
    // without it, reading the master fails with EIO until someone opens the slave.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        Complain("opening the far end");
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
            std::fprintf(
                stderr, "%s: %s exists and is not a link\n", programName.c_str(), o_.link.c_str());
            return false;
        }
        ::unlink(o_.link.c_str());
    }
    if (::symlink(name, o_.link.c_str()) < 0) {
        Complain("making the link");
        return false;
    }
    linked_ = true;
    rotatorsim::Log("line ready at %s -> %s", o_.link.c_str(), name);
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
    protocol_->Reset();
    return OpenLine();
}

// Writes an answer through the fault options; false when the line is to hang up now.
bool Simulator::Send(const rotatorsim::Answer& answer)
{
    if (o_.silent) {
        if (answer.position)
            ++reports_;
    } else {
        std::string frame = answer.bytes;
        if (answer.position) {
            ++reports_;
            if (o_.malformedEvery > 0 && reports_ % o_.malformedEvery == 0)
                frame = protocol_->Malformed();
            else if (o_.shortEvery > 0 && reports_ % o_.shortEvery == 0)
                frame.erase(0, 1);
            if (reports_ == 1 && !o_.garbage.empty())
                frame = o_.garbage + frame;
        }
        // A line nobody reads fills up; reports that do not fit are lost, as on a real line.
        const ssize_t n = ::write(master_, frame.data(), frame.size());
        rotatorsim::Log("%s %ld: %s%s", answer.position ? "report" : "answer", reports_,
            Shown(frame).c_str(), n == static_cast<ssize_t>(frame.size()) ? "" : " (lost)");
    }
    return !(answer.position && o_.hangupAfter > 0 && reports_ >= o_.hangupAfter);
}

int Simulator::Run()
{
    if (!OpenLine()) {
        CloseLine();
        return 1;
    }
    // Controllers that speak only when asked report unasked only when flooding.
    const bool unasked = protocol_->Unsolicited() || o_.flood;
    const auto interval = o_.flood
        ? std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(4167))
        : std::chrono::duration_cast<Clock::duration>(milliseconds(o_.intervalMs));
    auto nextReport = unasked ? Clock::now() + interval : Clock::time_point::max();

    sigset_t blocked;
    sigset_t waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGTERM);

    std::vector<rotatorsim::Answer> answers;
    int status = 0;
    while (!stopSignal) {
        bool hangUp = false;
        auto now = Clock::now();
        if (now >= nextReport) {
            rotator_.Advance(now);
            hangUp = !Send({ protocol_->Position(rotator_), true });
            nextReport += interval;
            // After a stall (machine busy) report once, not a burst.
            if (nextReport < now)
                nextReport = now + interval;
        } else {
            timespec timeout { 1, 0 };
            if (unasked) {
                const auto left
                    = std::chrono::duration_cast<std::chrono::nanoseconds>(nextReport - now);
                timeout = { static_cast<time_t>(left.count() / 1000000000),
                    static_cast<long>(left.count() % 1000000000) };
            }
            pollfd in { master_, POLLIN, 0 };
            const int ready = ::ppoll(&in, 1, &timeout, &waiting);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                Complain("poll");
                status = 1;
                break;
            }
            if (ready == 0)
                continue;
            if (!(in.revents & POLLIN)) {
                // The far end is held open by us, so this is no client leaving: the line is broken.
                std::fprintf(stderr, "%s: the line broke\n", programName.c_str());
                status = 1;
                break;
            }
            char chunk[256];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0) {
                Complain("reading the line");
                status = 1;
                break;
            }
            rotatorsim::Log("received: %s",
                Shown(std::string_view(chunk, static_cast<std::size_t>(n))).c_str());
            rotator_.Advance(Clock::now());
            answers.clear();
            protocol_->Receive(
                std::string_view(chunk, static_cast<std::size_t>(n)), rotator_, answers);
            for (const auto& answer : answers) {
                if (!Send(answer)) {
                    hangUp = true;
                    break;
                }
            }
        }
        if (hangUp) {
            rotatorsim::Log("hanging up after %ld reports", reports_);
            if (o_.comeBackMs < 0)
                break;
            if (!ComeBack(waiting)) {
                status = stopSignal ? 0 : 1;
                break;
            }
            if (unasked)
                nextReport = Clock::now() + interval;
        }
    }
    if (stopSignal)
        rotatorsim::Log("stopped by signal");
    CloseLine();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0')
        programName = std::filesystem::path(argv[0]).filename().string();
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
