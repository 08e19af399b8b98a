// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated rotator controller on a pseudo-terminal: the demo's far end and the end-to-end
// tests' peer. It turns toward commanded azimuths at a steady speed between two end stops (at
// north unless --range puts them elsewhere) and reports where it points, unasked at a fixed
// interval in the program's own protocol, or when asked in the protocols of the controllers
// operators own.

#include "core/text.h"
#ifdef ZORAVEK_TRANSLATED
#include "translation/translation.h"
#endif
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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rotatorsim::Clock;
using std::chrono::milliseconds;
using zoravek::Text;

// Follows the usage line, which names the program as it was started.
std::string Help()
{
    // The text starts with a line break, so an empty line separates it from the usage line printed
    // just before.
    return Text::tr(R"(
Имитирует контроллер поворотного устройства на псевдотерминале. ССЫЛКА становится символической
ссылкой на дальний конец терминала (старая ссылка на этом месте заменяется, при выходе ссылка
удаляется); откройте её как порт программы, например ComPort1=/tmp/rotator в разделе [ComPort]
файла options.ini.

Антенна поворачивается между механическими упорами на севере (0 и 360 градусов) и никогда не
проходит через север: от 350 к 10 она идёт обратно через 180. С --range ОТ..ДО упоры стоят на
ОТ и ДО в счёте контроллера: 0..450 — как Yaesu на 450 градусов, первая четверть за севером
достижима двумя путями; -180..180 — упор на юге; -180..540 — как считает SPID. Через упор
антенна не проходит никогда, и сообщает она счёт в этих пределах. Угол места, если он есть в
протоколе, меняется от 0 до 180 градусов с той же скоростью. Стоп останавливает её на месте.

Протоколы (--protocol ИМЯ), как на них говорят контроллеры (9600 8N1 на настоящей линии):
  digits (по умолчанию) собственный контроллер программы:
    принято "NNN" CR    повернуть к азимуту NNN (три цифры; больше 360 — до упора)
    принят один CR      остановиться, где стоит антенна
    всё остальное       не замечается
    послано "NNN" CR    текущий азимут, три цифры, каждые --interval мс; 1..360, север
                        передаётся как 360, никогда как 000; с --range дальше 360 — счёт
                        как есть, 000..ДО
  В digits и gs232b три цифры без знака: счёт ниже 0 передаётся азимутом (-90 как 270), и
  команда дальше ДО на диапазоне ниже 0 — азимут, который ищется ниже 0 (270 — это -90).
  gs232b                Yaesu GS-232B (модели Hamlib 603 и 611); команды кончаются CR:
    "C2"                ответ "AZ=aaa  EL=eee" CR LF ("C": только азимут, "B": только угол места)
    "Waaa eee"          повернуть к азимуту aaa и углу места eee ("Maaa": только азимут)
    "S"                 стоп ("A": только азимут, "E": только угол места); "R", "L", "U", "D"
                        поворачивают до упора; "X1".."X4" принимаются; на всё остальное "?>"
  rot2prog, md01        SPID Rot2Prog (модель Hamlib 901) и MD-01/02 в режиме Rot2Prog
                        (модель 903): 13-байтовые кадры команд "W" H1..H4 PH V1..V4 PV K " "
                        (K: 0x2F поворот, 0x1F чтение, 0x0F стоп); на чтение и стоп приходит
                        12-байтовый кадр положения в десятых долях градуса, на md01 и на поворот
  easycomm              Easycomm II (модель Hamlib 202); слова кончаются пробелом, строки — LF
                        или CR: на "AZ EL" ответ "AZ180.0 EL10.0" LF, на "AZ" или "EL" — одна
                        ось; "AZ123.4", "EL12.3" поворачивают; "SA", "SE" останавливают ось;
                        "ML", "MR", "MU", "MD" поворачивают до упора
Во всех протоколах, кроме digits, контроллер говорит только в ответ, если не задан --flood.

Параметры:
  --protocol ИМЯ       протокол контроллера (по умолчанию digits)
  --range ОТ..ДО       упоры в счёте контроллера, в пределах -180..540 (по умолчанию 0..360)
  --start ГРАД         начальный азимут в пределах --range (по умолчанию 180, или ближайший
                       упор)
  --elevation ГРАД     начальный угол места, 0..180 (по умолчанию 0)
  --speed ГРАД         скорость поворота в градусах в секунду (по умолчанию 6)
  --interval МС        время между сообщениями без запроса в миллисекундах (по умолчанию 250)
  --malformed N        каждое N-е сообщение искажено (digits: "x?!" CR)
  --short N            в каждом N-м сообщении нет первого байта
  --flood              сообщать без запроса так часто, как позволяет линия 9600 бит/с (каждые
                       4.17 мс), в любом протоколе
  --hangup-after N     после N сообщений закрыть линию и выйти
  --come-back МС       вместе с --hangup-after: не выходить, а через МС миллисекунд вернуться
                       на той же ссылке с новой линией, как вынутый и снова вставленный
                       адаптер; и так после каждых N сообщений
  --silent             выполнять команды, но не посылать ни сообщений, ни ответов, как
                       выключенный контроллер за подключённым адаптером
  --garbage ТЕКСТ      послать ТЕКСТ один раз перед первым сообщением; понимаются \r, \n,
                       \\ и \xHH
  --verbose            писать команды и сообщения в стандартный поток ошибок
  -h, --help           показать этот текст
)");
}

// Set in the signal handler and polled by Run and ComeBack; volatile sig_atomic_t is the type a
// handler may write while other code reads it.
volatile sig_atomic_t stopSignal = 0;

// Sets the flag and nothing more, since little else is allowed in a handler. Removing the link and
// closing the terminal is left to Run, once its loop sees the flag.
void OnStopSignal(int)
{
    stopSignal = 1;
}

struct Options
{
    std::string link;
    std::string protocol = "digits";
    rotatorsim::Range range;
    std::optional<double> start;
    double elevation = 0;
    double speed = 6;
    long intervalMs = 250;
    // Zero turns this fault off, as it does for shortEvery and hangupAfter; the command line
    // accepts 1 and up for these, so zero can come just from the default.
    long malformedEvery = 0;
    long shortEvery = 0;
    bool flood = false;
    long hangupAfter = 0;
    // Negative means exit after the hang-up. Zero cannot serve as that mark, because it is a valid
    // pause: come back at once.
    long comeBackMs = -1;
    bool silent = false;
    // The bytes to send, with the escapes already resolved by Unescape.
    std::string garbage;
};

using rotatorsim::programName;

// A failed system call, with the reason.
void Complain(const std::string& what)
{
    std::fprintf(stderr, "%s: %s: %s\n", programName.c_str(), what.c_str(), std::strerror(errno));
}

// Trouble of the simulator's own, with no system call's reason to add.
void Trouble(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), what.c_str());
}

// Exits with 2, which keeps a bad command line apart from the 1 that Run returns for a broken
// line. Callers rely on it not returning: they have no fallback value after the call.
[[noreturn]] void Usage(const std::string& problem)
{
    std::fputs(Text::tr("%1: %2\nСправка: «%1 --help».\n", programName, problem).c_str(), stderr);
    std::exit(2);
}

double NumberArg(const std::string& option, const char* text, double low, double high)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // Refuses out-of-range magnitudes (errno), text with no number (end did not move) and trailing
    // characters, as in "12x". The range test is negated on purpose: every comparison with NaN is
    // false, so "nan" is refused too.
    if (errno != 0 || end == text || *end != '\0' || !(value >= low && value <= high))
        Usage(Text::tr("неверное значение %1: «%2»", option, text));
    return value;
}

std::string DegreesText(double degrees)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", degrees);
    return text;
}

// "FROM..TO" within the widest range, FROM below TO.
rotatorsim::Range RangeArg(const std::string& option, const char* text)
{
    const std::string value = text;
    const std::size_t dots = value.find("..");
    const auto refuse = [&] {
        Usage(
            Text::tr("неверное значение %1: «%2» (нужно ОТ..ДО в пределах -180..540, ОТ меньше ДО, "
                     "например 0..450)",
                option, text));
    };
    if (dots == std::string::npos)
        refuse();
    const auto end = [&](const std::string& part, double& degrees) {
        char* stop = nullptr;
        errno = 0;
        degrees = std::strtod(part.c_str(), &stop);
        return errno == 0 && !part.empty() && stop == part.c_str() + part.size();
    };
    rotatorsim::Range range;
    if (!end(value.substr(0, dots), range.from) || !end(value.substr(dots + 2), range.to)
        || !(range.from >= rotatorsim::kWidestRange.from)
        || !(range.to <= rotatorsim::kWidestRange.to) || !(range.from < range.to))
        refuse();
    return range;
}

// Turns \r, \n and \xHH into bytes: \x41\r becomes "A" and CR. A backslash at the very end of the
// text has nothing to escape and stays as it is.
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
            // Both digits were checked above, so stoi cannot throw. The index moves past them
            // here, and the loop's own step moves on to the next character.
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
                Usage(Text::tr("%1: нужно значение", arg));
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(
                Text::tr("Использование: %1 [параметры] ССЫЛКА\n", programName).c_str(), stdout);
            std::fputs(Help().c_str(), stdout);
            std::exit(0);
        } else if (arg == "--protocol") {
            o.protocol = value();
            if (!rotatorsim::MakeProtocol(o.protocol))
                Usage(Text::tr("неизвестный протокол «%1»", o.protocol));
        } else if (arg == "--range") {
            o.range = RangeArg(arg, value());
        } else if (arg == "--start") {
            o.start = NumberArg(
                arg, value(), rotatorsim::kWidestRange.from, rotatorsim::kWidestRange.to);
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
            Usage(Text::tr("неизвестный параметр %1", arg));
        } else if (o.link.empty()) {
            o.link = arg;
        } else {
            Usage(Text::tr("больше одного пути ссылки"));
        }
    }
    if (o.link.empty())
        Usage(Text::tr("не задан путь ссылки"));
    if (o.start && !(*o.start >= o.range.from && *o.start <= o.range.to))
        Usage(Text::tr("начальный азимут %1 вне --range %2..%3", DegreesText(*o.start),
            DegreesText(o.range.from), DegreesText(o.range.to)));
    return o;
}

// Printable form of what went over the line, for the log.
std::string Shown(std::string_view bytes)
{
    // A backslash is escaped like an unprintable byte, so \x in the log always marks an escaped
    // byte: CR shows as \x0d and a backslash as \x5c.
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xff would widen to a negative int and print as
        // ffffffff instead of ff.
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
        , rotator_(options.start.value_or(std::clamp(180.0, options.range.from, options.range.to)),
              options.elevation, options.speed, Clock::now(), options.range)
    {
    }

    // Returns the exit status: 0 after a stop signal or a planned hang-up, 1 when the line cannot
    // be opened or breaks.
    int Run();

private:
    bool Send(const rotatorsim::Answer& answer);
    bool OpenLine();
    void CloseLine();
    bool ComeBack(const sigset_t& waiting);

    // A reference, so the options must outlive the simulator; main declares them first.
    const Options& o_;
    std::unique_ptr<rotatorsim::Protocol> protocol_;
    rotatorsim::Rotator rotator_;
    // Position answers on the present line, including those --silent holds back. Refusals such as
    // "?>" do not count.
    long reports_ = 0;
    int master_ = -1;
    int slave_ = -1;
    // Kept so that CloseLine can tell whether the link still points to this terminal.
    std::string slaveName_;
    bool linked_ = false;
};

// On failure it may leave descriptors open, so the caller has to run CloseLine afterwards, as Run
// does on both of its failure paths.
bool Simulator::OpenLine()
{
    // O_NOCTTY keeps the terminal from becoming this process's controlling one, where a hang-up or
    // a control byte on the line could raise signals.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) < 0 || ::unlockpt(master_) < 0) {
        Complain(Text::tr("псевдотерминал"));
        return false;
    }
    const char* name = ::ptsname(master_);
    if (name == nullptr) {
        Complain("ptsname");
        return false;
    }
    // ptsname returns a static buffer that its next call overwrites, so the name is copied.
    slaveName_ = name;
    // Holding the far end open keeps the line usable while no program has the port open;
    // without it, reading the master fails with EIO until someone opens the slave.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        Complain(Text::tr("открытие дальнего конца"));
        return false;
    }
    // Raw mode matters: by default the terminal would echo reports back to the master, where they
    // would be read as commands, and would turn CR into LF.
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
    // lstat looks at the link itself, so a link left dangling by an earlier run is found and
    // replaced. Anything that is not a link is left alone and ends the attempt.
    if (::lstat(o_.link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            Trouble(Text::tr("%1 существует и не является ссылкой", o_.link));
            return false;
        }
        ::unlink(o_.link.c_str());
    }
    // The link comes last, so a program that opens it finds a line already set to raw mode.
    if (::symlink(name, o_.link.c_str()) < 0) {
        Complain(Text::tr("создание ссылки"));
        return false;
    }
    linked_ = true;
    rotatorsim::Log("line ready at %s -> %s", o_.link.c_str(), name);
    return true;
}

// Each resource has its own mark, so this also works after a half-finished OpenLine and when
// called a second time, as happens when ComeBack fails.
void Simulator::CloseLine()
{
    if (linked_) {
        // Only our own link: another simulator may have taken the path meanwhile.
        std::vector<char> target(4096);
        // Compared while the terminal is still open: once it is closed, the system may give the
        // same name to another simulator, whose link would then look like ours. readlink adds no
        // terminating zero, hence the explicit length.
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
    // Split into seconds and nanoseconds: 2500 ms becomes 2 s and 500000000 ns. With no
    // descriptors to watch, ppoll is a plain sleep that a stop signal can cut short.
    const timespec pause { static_cast<time_t>(o_.comeBackMs / 1000),
        static_cast<long>(o_.comeBackMs % 1000) * 1000000 };
    ::ppoll(nullptr, 0, &pause, &waiting);
    if (stopSignal)
        return false;
    // Starting over makes the new line hang up after another N reports and send the garbage again.
    // The rotator is not reset: its next Advance covers the whole pause, as if it had kept turning
    // while unplugged.
    reports_ = 0;
    // Drops a command cut in half by the hang-up, which would otherwise merge with the first bytes
    // on the new line.
    protocol_->Reset();
    return OpenLine();
}

// Writes an answer through the fault options; false when the line is to hang up now.
bool Simulator::Send(const rotatorsim::Answer& answer)
{
    // Silent reports still count, so --hangup-after works with --silent.
    if (o_.silent) {
        if (answer.position)
            ++reports_;
    } else {
        std::string frame = answer.bytes;
        if (answer.position) {
            ++reports_;
            // Malformed wins when both faults fall on one report: with --malformed 2 and --short
            // 3, report 6 is malformed.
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
    // Tested after the write, so the Nth report still goes out before the line drops. Other
    // answers never cause a hang-up.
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
    // 4167 microseconds is four bytes of ten bits each at 9600 bit/s, the length of one "NNN" CR
    // report.
    const auto interval = o_.flood
        ? std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(4167))
        : std::chrono::duration_cast<Clock::duration>(milliseconds(o_.intervalMs));
    // With the largest time point the deadline never comes, and the loop below just answers
    // commands.
    auto nextReport = unasked ? Clock::now() + interval : Clock::time_point::max();

    sigset_t blocked;
    sigset_t waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    // Stop signals are held back except inside ppoll, which swaps in the waiting mask atomically.
    // Otherwise one arriving between the loop test and the wait would go unnoticed until the wait
    // ended.
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    // The saved mask may already block these signals if the parent process did, so they are taken
    // out explicitly.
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
            // Counted from the previous deadline rather than from now, so small delays do not add
            // up and the rate stays steady.
            nextReport += interval;
            // After a stall (machine busy) report once, not a burst.
            if (nextReport < now)
                nextReport = now + interval;
        } else {
            // Without unasked reports there is no deadline; a wait that runs out just goes round
            // the loop again.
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
                // Back to the loop condition, which sees the flag if it was a stop signal.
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
                Trouble(Text::tr("линия оборвалась"));
                status = 1;
                break;
            }
            char chunk[256];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0) {
                Complain(Text::tr("чтение линии"));
                status = 1;
                break;
            }
            rotatorsim::Log("received: %s",
                Shown(std::string_view(chunk, static_cast<std::size_t>(n))).c_str());
            // Must come before Receive: a stop holds the position computed here, and a new target
            // must not apply to time already past. After 10 idle seconds at 6 degrees per second,
            // the next Advance would otherwise jump up to 60 degrees.
            rotator_.Advance(Clock::now());
            answers.clear();
            // A read may hold part of a command or several; the protocol keeps the unfinished rest
            // for the next call.
            protocol_->Receive(
                std::string_view(chunk, static_cast<std::size_t>(n)), rotator_, answers);
            for (const auto& answer : answers) {
                if (!Send(answer)) {
                    // Answers still queued behind this one are dropped with the line.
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
                // ComeBack fails either because a stop signal ended the pause, a normal exit, or
                // because the new line could not be opened.
                status = stopSignal ? 0 : 1;
                break;
            }
            // The old deadline may have passed during the pause; a fresh interval gives the other
            // side time to open the new line.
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
#ifdef ZORAVEK_TRANSLATED
    // Comes before the options are parsed, since the help and the usage errors are translated
    // texts.
    zoravek::SpeakLanguage(zoravek::LanguageOfThisDesktop());
#endif
    // With an empty or absent argv[0] the default name stays. Set before parsing, because usage
    // errors begin with it.
    if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0')
        programName = std::filesystem::path(argv[0]).filename().string();
    const Options options = ParseOptions(argc, argv);
    struct sigaction action
    {
    };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Installed before the simulator creates its link, so a stop signal ends in the cleanup in Run
    // instead of killing the process and leaving the link behind.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    Simulator simulator(options);
    return simulator.Run();
}
