#pragma once

// The far end of a port under test: a fresh pseudo-terminal whose slave the port opens and whose
// master the test reads and writes as the rotator controller would.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace zoravek::porttest {

// Generous: the machine is shared, and only a broken port ever waits this long.
inline constexpr std::chrono::seconds kPatience { 10 };

class LinePeer
{
public:
    LinePeer()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slavePath_ = ::ptsname(master_);
    }
    ~LinePeer() { HangUp(); }
    LinePeer(const LinePeer&) = delete;
    LinePeer& operator=(const LinePeer&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int Master() const { return master_; }

    void Write(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                throw std::runtime_error("far end write failed");
            } else {
                pollfd out { master_, POLLOUT, 0 };
                ::poll(&out, 1, 100);
            }
        }
    }

    // Reads until `until` has arrived (returning everything up to and including it) or the
    // patience runs out (returning what came).
    std::string ReadUntil(char until)
    {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            char c;
            const ssize_t n = ::read(master_, &c, 1);
            if (n == 1) {
                got += c;
                if (c == until)
                    return got;
                continue;
            }
            pollfd in { master_, POLLIN, 0 };
            ::poll(&in, 1, 100);
        }
        return got;
    }

    // The far end goes away, as an unplugged adapter would.
    void HangUp()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

// Waits for a condition another thread makes true, polling gently.
template <typename Condition> bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(2000);
    }
    return true;
}

inline double ProcessCpuSeconds()
{
    timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace zoravek::porttest
