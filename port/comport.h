// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/errors.h"
#include "core/protocol.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zoravek {

// A serial port error: the operation's text, then " (Error: N)" with errno unless N is 0, then
// on a line of its own what the operator can do about it, when there is something to say.
class EComPort : public Exception
{
public:
    EComPort(const std::string& text, int code, const std::string& advice = {});
    int Code() const { return code_; }

private:
    int code_;
};

// Carries the port's line events from its event thread to the window's thread.
class Dispatcher
{
public:
    virtual ~Dispatcher() = default;
    // Called on the event thread: have `call` run soon on the window's thread. It must not block.
    virtual void Post(std::function<void()> call) = 0;
    // Called on the window's thread with an error that left a handed-over handler.
    virtual void HandlerError(const std::exception& error) = 0;
};

// The serial port component: POSIX termios underneath, the rotator line's settings applied on
// Open(), and an event thread that hands every event-character wake-up to the window's thread.
class TComPort : public SerialLine
{
public:
    static constexpr const char* kDefaultPort = "ttyS0";

    explicit TComPort(Dispatcher& dispatcher);
    ~TComPort() override;
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;

    // A kernel name ("ttyUSB0", opened under /dev/) or any path containing '/'.
    const std::string& Port() const;
    // An equal name changes nothing; a new one is stored and, when open, the port is reopened on
    // it.
    void SetPort(const std::string& name);
    // The file the port name stands for.
    std::string DevicePath() const;
    // Where kernel names are opened: /dev, or a test's folder of links.
    void SetDeviceFolder(const std::string& folder);

    bool Connected() const;
    void Open();
    void Close();

    void TransmitChar(char c) override;
    void ClearBuffer(bool input, bool output) override;
    void CommandFrameSent() override;
    // Reads at most count bytes with the line's timeouts; text holds exactly the bytes read.
    int ReadStr(std::string& text, int count);

    // Raised on the window's thread once per wake-up that brought the event character.
    std::function<void(TComPort&)> OnRxFlag;
    // Raised on the calling (window's) thread after each whole command frame sent on the port.
    std::function<void(TComPort&)> OnCommandSent;
    // Raised on the window's thread once when the device goes away while open; the event thread
    // has stopped waiting on it and the port should be closed.
    std::function<void(TComPort&, const EComPort&)> OnLineLost;

private:
    friend struct PortProbe; // the tests' look at the input buffer
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Names of the serial ports present, sorted as text without regard to letter case. nullopt when
// the system's table of ports cannot be read at all.
std::optional<std::vector<std::string>> EnumComPorts(
    const std::string& sysfsRoot = "/sys/class/tty");

// What the system knows of the adapter behind a port, one item a line: manufacturer, product and
// serial number from sysfs, and its name in the by-id folder. Empty when nothing is known (a
// built-in port, a pseudo-terminal), so that adapters of one kind can be told apart.
std::string PortDescription(const std::string& name,
    const std::string& sysfsRoot = "/sys/class/tty",
    const std::string& byIdFolder = "/dev/serial/by-id");

} // namespace zoravek
