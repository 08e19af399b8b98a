// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the serial port component's own files share; nothing outside port/ includes it but the
// test support, which looks at the input buffer.

#include "core/unique_fd.h"
#include "port/comport.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace zoravek::comport {

using Clock = std::chrono::steady_clock;

// The component's error texts, as the operator sees them.
namespace msg {
    inline constexpr const char* kUnableToOpen = "Unable to open com port";
    inline constexpr const char* kSetupComm = "SetupComm function failed";
    inline constexpr const char* kSetCommState = "SetCommState function failed";
    inline constexpr const char* kSetCommTimeouts = "SetCommTimeouts failed";
    inline constexpr const char* kTransmit = "TransmitCommChar function failed";
    inline constexpr const char* kPurge = "PurgeComm function failed";
    inline constexpr const char* kPortNotOpen = "Port Not Open";
    inline constexpr const char* kReadFile = "ReadFile function failed";
    inline constexpr const char* kClearCommError = "ClearCommError function failed";
} // namespace msg

// The number a failure carries where the system gave none of its own; everywhere else it is the
// failed call's errno.
namespace code {
    inline constexpr int kNone = 0; // "Port Not Open": the text alone
    inline constexpr int kNotOpen = EBADF; // transmit or purge on a closed port
    inline constexpr int kBusy = EBUSY; // another program holds the port's lock
    inline constexpr int kLineGone = EIO; // hang-up, or readable again and again with nothing in
    inline constexpr int kWriteTimedOut = ETIMEDOUT; // no room in the driver within the timeout
    inline constexpr int kSettingsRefused = EINVAL; // the line did not take all of its settings
    inline constexpr int kNotALine = ENOTTY; // not a serial line, or this program's own terminal
} // namespace code

// advice: a second line for the operator, where the step itself knows what to say.
[[noreturn]] void Fail(const char* text, int code = errno, const std::string& advice = {});

template <typename Call> auto RetryOnSignal(Call call)
{
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

// A moment a wait must not pass.
class Deadline
{
public:
    explicit Deadline(Clock::time_point at)
        : at_(at)
    {
    }
    static Deadline In(Clock::duration d) { return Deadline(Clock::now() + d); }
    Clock::time_point At() const { return at_; }
    bool Passed() const { return Clock::now() >= at_; }
    // For poll(): rounded up, so that a wait never ends just short of its deadline and loops.
    int PollMs() const;

private:
    Clock::time_point at_;
};

// The open serial device. Giving up exclusivity before the close matters when another holder
// (the simulator keeps its end open) keeps the terminal alive: it would otherwise stay closed to
// everyone but root.
class Device
{
public:
    Device() = default;
    explicit Device(UniqueFd fd);
    Device(Device&& other) noexcept;
    Device& operator=(Device&& other) noexcept;
    ~Device();

    int Get() const { return fd_.Get(); }
    explicit operator bool() const { return static_cast<bool>(fd_); }

private:
    void Release();
    UniqueFd fd_;
};

// --- comport_termios.cpp: the device and its line; no thread, no lock ---

// Opens the device for this program alone.
Device OpenDevice(const std::string& path);
// Raw 9600 8N1 from the line's table, no flow control, DTR and RTS off, reads that never wait.
void ApplyLineSettings(int fd);
// One byte to the driver within the write timeout.
void WriteByte(int fd, char c);
// Gives output still queued one frame's time on the line to leave, then discards the rest.
void DiscardStaleOutput(int fd);
void DiscardDeviceInput(int fd);
// Reads until `text` holds `wanted` bytes, the gap after a byte passes or the deadline does.
void ReadWithTimeouts(int fd, std::string& text, std::size_t wanted, Deadline total);

struct Pulled
{
    bool got = false; // some byte came
    bool eventChar = false; // one of them was the event character
    int error = 0; // errno of a failed read
};
// What becomes of bytes beyond a pull's limit.
enum class Overflow {
    StaysInDriver, // a read takes no more than it was asked for
    Lost, // the input buffer, like a driver's: what does not fit is gone
};
// Moves what the device holds into `buffer`, up to `limit` bytes in it.
Pulled PullInto(int fd, std::string& buffer, std::size_t limit, Overflow overflow);

// --- comport_events.cpp: the event thread of one open and the input buffer it fills ---

class LineEvents
{
public:
    // Starts the thread on the open device; its hand-overs go to `owner` through `dispatcher`.
    LineEvents(int fd, TComPort& owner, Dispatcher& dispatcher);
    ~LineEvents();
    LineEvents(const LineEvents&) = delete;
    LineEvents& operator=(const LineEvents&) = delete;

    // Stops the thread. A hand-over already queued still runs first, with the port still open.
    void Stop();
    // Runs `use` on the input buffer while the event thread keeps off the device.
    void HoldInput(const std::function<void(std::string& buffered)>& use);

    struct Session;

private:
    std::shared_ptr<Session> session_;
    UniqueFd stopRead_;
    UniqueFd stopWrite_;
    std::thread thread_;
};

} // namespace zoravek::comport

namespace zoravek {

struct TComPort::Impl
{
    explicit Impl(Dispatcher& d)
        : dispatcher(d)
    {
    }

    Dispatcher& dispatcher;
    std::string port = kDefaultPort;
    std::string deviceFolder = "/dev";
    // Window's thread only.
    comport::Device device;
    std::optional<comport::LineEvents> events; // while the device is open
    bool closing = false;
};

} // namespace zoravek
