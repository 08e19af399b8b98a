// SPDX-License-Identifier: GPL-3.0-or-later
// The serial device and its line: open, raw 8N1 in named steps, write, purge, read and wait.
// No thread and no lock here; the event thread's file holds those.

#include "port/comport_private.h"
#include "port/open_trouble.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace zoravek::comport {

namespace {

    using std::chrono::microseconds;
    using std::chrono::milliseconds;

    constexpr speed_t Speed(int baud)
    {
        switch (baud) {
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        default:
            return B0;
        }
    }
    constexpr tcflag_t CharacterSize(int bits)
    {
        return bits == 5 ? CS5 : bits == 6 ? CS6 : bits == 7 ? CS7 : CS8;
    }
    constexpr speed_t kSpeed = Speed(line::kBaudRate);
    static_assert(kSpeed != B0, "the line's speed has no termios constant here");
    static_assert(line::kDataBits >= 5 && line::kDataBits <= 8);
    static_assert(line::kStopBits == 1 || line::kStopBits == 2);

    // The line's settings in the c_cflag field that a driver may quietly refuse.
    constexpr tcflag_t kFramingFlags = CSIZE | PARENB | CSTOPB | CRTSCTS;
    constexpr tcflag_t kFraming
        = CharacterSize(line::kDataBits) | (line::kStopBits == 2 ? CSTOPB : 0);

    constexpr microseconds kCharacterTime = line::kFrameTime / line::kReportFrameLength;

    bool IsHangUp(short revents)
    {
        return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    void LockForThisProgram(int fd)
    {
        // Both locks: TIOCEXCL does not stop root, and flock does not stop programs that ignore it.
        if (::flock(fd, LOCK_EX | LOCK_NB) < 0)
            Fail(msg::kUnableToOpen, errno == EWOULDBLOCK ? code::kBusy : errno);
        if (::ioctl(fd, TIOCEXCL) < 0)
            Fail(msg::kUnableToOpen);
    }

    void SetRaw8N1(termios& tio)
    {
        ::cfmakeraw(&tio);
        tio.c_cflag &= ~kFramingFlags; // no parity, no hardware flow control
        tio.c_cflag |= kFraming | CLOCAL | CREAD;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK); // no software flow control
        if (::cfsetispeed(&tio, kSpeed) < 0 || ::cfsetospeed(&tio, kSpeed) < 0)
            Fail(msg::kSetCommState);
    }

    // tcsetattr succeeds when any part was applied: check that the line took all of it.
    void CheckApplied(int fd)
    {
        termios applied {};
        if (::tcgetattr(fd, &applied) < 0)
            Fail(msg::kSetCommState);
        if (::cfgetispeed(&applied) != kSpeed || ::cfgetospeed(&applied) != kSpeed
            || (applied.c_cflag & kFramingFlags) != kFraming)
            Fail(msg::kSetCommState, code::kSettingsRefused);
    }

    void DropModemLines(int fd)
    {
        // Pseudo-terminals have no modem lines and refuse the call.
        const int modemLines = TIOCM_DTR | TIOCM_RTS;
        if (::ioctl(fd, TIOCMBIC, &modemLines) < 0 && errno != ENOTTY && errno != EINVAL)
            Fail(msg::kSetCommState);
    }

    short WaitFor(int fd, short events, Deadline deadline, const char* failText)
    {
        pollfd p { fd, events, 0 };
        const int ready = RetryOnSignal([&] { return ::poll(&p, 1, deadline.PollMs()); });
        if (ready < 0)
            Fail(failText);
        return p.revents;
    }

} // namespace

int Deadline::PollMs() const
{
    const auto left = at_ - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    return static_cast<int>(std::chrono::ceil<milliseconds>(left).count());
}

Device OpenDevice(const std::string& path)
{
    UniqueFd fd(RetryOnSignal(
        [&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd)
        Fail(msg::kUnableToOpen);
    // Before anything is set on it: the program's own terminal must not even be locked.
    if (const auto why = NotALine(fd.Get(), path))
        Fail(msg::kUnableToOpen, code::kNotALine, *why);
    LockForThisProgram(fd.Get());
    return Device(std::move(fd));
}

void ApplyLineSettings(int fd)
{
    // The driver keeps its own buffers; start with them empty, as a freshly opened line.
    termios tio {};
    if (::tcgetattr(fd, &tio) < 0 || ::tcflush(fd, TCIOFLUSH) < 0)
        Fail(msg::kSetupComm);
    SetRaw8N1(tio);
    if (RetryOnSignal([&] { return ::tcsetattr(fd, TCSANOW, &tio); }) < 0)
        Fail(msg::kSetCommState);
    CheckApplied(fd);
    DropModemLines(fd);

    // Reads never wait in the driver; ReadStr keeps the line's timeouts itself.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (RetryOnSignal([&] { return ::tcsetattr(fd, TCSANOW, &tio); }) < 0)
        Fail(msg::kSetCommTimeouts);
}

void WriteByte(int fd, char c)
{
    const auto deadline
        = Deadline::In(milliseconds(line::kWriteTotalMultiplierMs + line::kWriteTotalConstantMs));
    for (;;) {
        const ssize_t n = RetryOnSignal([&] { return ::write(fd, &c, 1); });
        if (n == 1)
            return;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            Fail(msg::kTransmit);
        // The driver's output buffer is full: wait for room, within the write timeout.
        if (deadline.Passed())
            Fail(msg::kTransmit, code::kWriteTimedOut);
        const short revents = WaitFor(fd, POLLOUT, deadline, msg::kTransmit);
        if (IsHangUp(revents) && !(revents & POLLOUT))
            Fail(msg::kTransmit, code::kLineGone);
    }
}

void DiscardStaleOutput(int fd)
{
    // Called before a frame's first byte, so what is queued belongs to earlier frames: give it
    // the time one frame takes on the line, then drop it. The window's thread waits no longer,
    // and a stalled adapter never sends a stale frame's tail glued to the new one.
    const auto deadline = Deadline::In(line::kFrameTime);
    for (;;) {
        int unsent = 0;
        if (::ioctl(fd, TIOCOUTQ, &unsent) < 0)
            Fail(msg::kPurge);
        if (unsent == 0)
            return;
        if (deadline.Passed())
            break;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(kCharacterTime, deadline.At() - Clock::now()));
    }
    if (::tcflush(fd, TCOFLUSH) < 0)
        Fail(msg::kPurge);
}

void DiscardDeviceInput(int fd)
{
    if (::tcflush(fd, TCIFLUSH) < 0)
        Fail(msg::kPurge);
}

void ReadWithTimeouts(int fd, std::string& text, std::size_t wanted, Deadline total)
{
    Clock::time_point lastByte {};
    bool hungUp = false;
    for (;;) {
        const std::size_t before = text.size();
        const int error = PullInto(fd, text, wanted, Overflow::StaysInDriver).error;
        if (text.size() > before)
            lastByte = Clock::now();
        else if (error != 0 || hungUp)
            Fail(msg::kReadFile, error != 0 ? error : code::kLineGone);
        if (text.size() == wanted)
            break;
        Deadline next = total;
        if (!text.empty())
            next = Deadline(std::min(total.At(), lastByte + milliseconds(line::kReadIntervalMs)));
        if (next.Passed())
            break;
        hungUp = IsHangUp(WaitFor(fd, POLLIN, next, msg::kReadFile));
    }
    // Whatever still waits is left for the next read; the query only has to succeed.
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) < 0)
        Fail(msg::kClearCommError);
}

Pulled PullInto(int fd, std::string& buffer, std::size_t limit, Overflow overflow)
{
    Pulled pulled;
    std::array<char, 256> chunk;
    for (;;) {
        const std::size_t room = limit - std::min(limit, buffer.size());
        if (overflow == Overflow::StaysInDriver && room == 0)
            return pulled;
        const std::size_t ask
            = overflow == Overflow::StaysInDriver ? std::min(room, chunk.size()) : chunk.size();
        const ssize_t n = RetryOnSignal([&] { return ::read(fd, chunk.data(), ask); });
        if (n > 0) {
            pulled.got = true;
            buffer.append(chunk.data(), std::min(room, static_cast<std::size_t>(n)));
            // A lost byte still raises the event, or a buffer filled with noise would never be
            // read and purged again, and every later report would be lost with it.
            if (std::memchr(chunk.data(), line::kEventChar, static_cast<std::size_t>(n)))
                pulled.eventChar = true;
            continue;
        }
        // With VMIN = VTIME = 0 an empty terminal reads 0 bytes (or EAGAIN): all taken.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            pulled.error = errno;
        return pulled;
    }
}

} // namespace zoravek::comport
