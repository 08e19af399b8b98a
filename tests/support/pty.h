// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The far end of a port under test: a fresh pseudo-terminal whose slave stands in for the rotator
// controller's serial port; the test plays the controller on the master side.

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace zoravek::testing {

class FakeController
{
public:
    FakeController()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slave_ = ptsname(master_);
        termios t {};
        tcgetattr(master_, &t);
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
        // Holding the slave open keeps the master readable before the program opens it.
        keep_ = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~FakeController() { HangUp(); }
    FakeController(const FakeController&) = delete;
    FakeController& operator=(const FakeController&) = delete;

    const std::string& SlavePath() const { return slave_; }
    int Master() const { return master_; }

    void Send(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
                throw std::runtime_error("write to pseudo-terminal failed");
            } else {
                pollfd out { master_, POLLOUT, 0 };
                poll(&out, 1, 100);
            }
        }
    }

    // What the program has sent so far, waiting up to the deadline for at least `want` bytes.
    std::string Received(
        std::size_t want = 1, std::chrono::milliseconds deadline = std::chrono::milliseconds(3000))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (buffer_.size() < want && Take(end)) { }
        std::string out;
        out.swap(buffer_);
        return out;
    }

    // What the program has sent up to and including `until`, or all that came within ten seconds.
    std::string ReadUntil(char until)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string::size_type at;
        while ((at = buffer_.find(until)) == std::string::npos && Take(end)) { }
        const auto length = at == std::string::npos ? buffer_.size() : at + 1;
        std::string out = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return out;
    }

    // The far end hangs up: the program's side sees the line go away.
    void HangUp()
    {
        if (keep_ >= 0)
            close(keep_);
        keep_ = -1;
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

private:
    // Adds what comes before `end` to the buffer; false once the time is up.
    bool Take(std::chrono::steady_clock::time_point end)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p { master_, POLLIN, 0 };
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return true;
        char chunk[256];
        const ssize_t n = read(master_, chunk, sizeof chunk);
        if (n > 0)
            buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    int keep_ = -1;
    std::string slave_;
    std::string buffer_;
};

} // namespace zoravek::testing
