// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port component's public calls, each a short sequence of the steps in
// comport_termios.cpp (the device and its line) and comport_events.cpp (the event thread).

#include "port/comport.h"

#include "port/comport_private.h"
#include "port/open_trouble.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cstdint>
#include <utility>

namespace zoravek {

using namespace comport;

namespace {
    std::string ErrorMessage(const std::string& text, int code, const std::string& advice)
    {
        std::string message = code == 0 ? text : text + " (Error: " + std::to_string(code) + ")";
        if (!advice.empty())
            message += "\n" + advice;
        return message;
    }

    // Opens the device; a refusal says on a second line why, in terms the operator can act on.
    Device OpenExplained(const std::string& path)
    {
        try {
            return OpenDevice(path);
        } catch (const EComPort& error) {
            const std::string advice = OpenTrouble(path, error.Code());
            if (advice.empty())
                throw;
            throw EComPort(msg::kUnableToOpen, error.Code(), advice);
        }
    }
} // namespace

namespace comport {
    // The one place where a failed step becomes the port's error.
    void Fail(const char* text, int code, const std::string& advice)
    {
        throw EComPort(text, code, advice);
    }

    Device::Device(UniqueFd fd)
        : fd_(std::move(fd))
    {
    }
    Device::Device(Device&& other) noexcept
        : fd_(std::move(other.fd_))
    {
    }
    Device& Device::operator=(Device&& other) noexcept
    {
        if (this != &other) {
            Release();
            fd_ = std::move(other.fd_);
        }
        return *this;
    }
    Device::~Device()
    {
        Release();
    }
    void Device::Release()
    {
        if (fd_)
            ::ioctl(fd_.Get(), TIOCNXCL);
        fd_.Reset();
    }
} // namespace comport

EComPort::EComPort(const std::string& text, int code, const std::string& advice)
    : Exception(ErrorMessage(text, code, advice))
    , code_(code)
{
}

TComPort::TComPort(Dispatcher& dispatcher)
    : impl_(std::make_unique<Impl>(dispatcher))
{
}

TComPort::~TComPort()
{
    try {
        Close();
    } catch (...) {
        // Nothing can be reported from a destructor; the descriptor is closed regardless.
    }
}

const std::string& TComPort::Port() const
{
    return impl_->port;
}

void TComPort::SetPort(const std::string& name)
{
    if (name == impl_->port)
        return;
    impl_->port = name;
    if (Connected()) {
        Close();
        Open();
    }
}

std::string TComPort::DevicePath() const
{
    if (impl_->port.find('/') != std::string::npos)
        return impl_->port;
    return impl_->deviceFolder + "/" + impl_->port;
}

void TComPort::SetDeviceFolder(const std::string& folder)
{
    impl_->deviceFolder = folder;
}

bool TComPort::Connected() const
{
    return static_cast<bool>(impl_->device);
}

void TComPort::Open()
{
    if (Connected())
        return;
    Device device = OpenExplained(DevicePath());
    ApplyLineSettings(device.Get());
    impl_->events.emplace(device.Get(), *this, impl_->dispatcher);
    impl_->device = std::move(device);
}

void TComPort::Close()
{
    Impl& impl = *impl_;
    if (!Connected() || impl.closing)
        return;
    impl.closing = true;
    // Stopped before it is destroyed: a handler run by the stop may still read the port.
    impl.events->Stop();
    impl.events.reset();
    // Unread input goes; output still on its way (a stop frame sent just before) is left to the
    // driver, whose close lets it drain.
    ::tcflush(impl.device.Get(), TCIFLUSH);
    impl.device = Device();
    impl.closing = false;
}

void TComPort::TransmitChar(char c)
{
    if (!Connected())
        Fail(msg::kTransmit, code::kNotOpen);
    WriteByte(impl_->device.Get(), c);
}

void TComPort::ClearBuffer(bool input, bool output)
{
    // A port that is not open has no output waiting: a command frame sent to it fails at its
    // first byte, with the transmit text the operator knows.
    if (!Connected() && (input || !output))
        Fail(msg::kPurge, code::kNotOpen);
    if (!Connected())
        return;
    const int fd = impl_->device.Get();
    if (output)
        DiscardStaleOutput(fd);
    if (input) {
        // With the buffer held, so the event thread cannot move bytes across the purge.
        impl_->events->HoldInput([fd](std::string& buffered) {
            DiscardDeviceInput(fd);
            buffered.clear();
        });
    }
}

void TComPort::CommandFrameSent()
{
    if (OnCommandSent)
        OnCommandSent(*this);
}

int TComPort::ReadStr(std::string& text, int count)
{
    text.clear();
    if (count <= 0)
        return 0;
    if (!Connected())
        Fail(msg::kPortNotOpen, code::kNone);
    const auto wanted = static_cast<std::size_t>(count);
    text.reserve(wanted);
    const auto total = Deadline::In(std::chrono::milliseconds(
        std::int64_t { line::kReadTotalMultiplierMs } * count + line::kReadTotalConstantMs));
    const int fd = impl_->device.Get();
    // The buffer is held for the whole read, though the window reads only inside a hand-over,
    // while the event thread waits anyway: a read between reports (the port's tests make them)
    // would otherwise race the event thread for the device's bytes and take them out of order.
    impl_->events->HoldInput([&](std::string& buffered) {
        const auto taken = std::min(wanted, buffered.size());
        text.append(buffered, 0, taken);
        buffered.erase(0, taken);
        ReadWithTimeouts(fd, text, wanted, total);
    });
    return static_cast<int>(text.size());
}

} // namespace zoravek
