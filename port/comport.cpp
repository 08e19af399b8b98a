#include "port/comport.h"

#include "core/unique_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace zoravek {

namespace {

    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;

    constexpr const char* kUnableToOpen = "Unable to open com port";
    constexpr const char* kSetupComm = "SetupComm function failed";
    constexpr const char* kSetCommState = "SetCommState function failed";
    constexpr const char* kSetCommTimeouts = "SetCommTimeouts failed";
    constexpr const char* kTransmit = "TransmitCommChar function failed";
    constexpr const char* kPurge = "PurgeComm function failed";
    constexpr const char* kPortNotOpen = "Port Not Open";
    constexpr const char* kReadFile = "ReadFile function failed";
    constexpr const char* kClearCommError = "ClearCommError function failed";

    std::string ErrorMessage(const std::string& text, int code)
    {
        return code == 0 ? text : text + " (Error: " + std::to_string(code) + ")";
    }

    // The one place where a failed system call becomes the port's error.
    [[noreturn]] void Fail(const char* text, int code = errno)
    {
        throw EComPort(text, code);
    }

    template <typename Call> auto RetryOnSignal(Call call)
    {
        for (;;) {
            auto result = call();
            if (result != -1 || errno != EINTR)
                return result;
        }
    }

    int PollTimeoutMs(Clock::time_point deadline)
    {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return 0;
        // Round up, so that a wait never ends just short of its deadline and loops at once.
        return static_cast<int>(std::chrono::ceil<milliseconds>(left).count());
    }

    bool IsHangUp(short revents)
    {
        return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    // The open serial device. Giving up exclusivity before the close matters when another
    // holder (the simulator keeps its end open) keeps the terminal alive: it would otherwise
    // stay closed to everyone but root.
    class Device
    {
    public:
        Device() = default;
        explicit Device(UniqueFd fd)
            : fd_(std::move(fd))
        {
        }
        Device(Device&& other) noexcept
            : fd_(std::move(other.fd_))
            , exclusive_(std::exchange(other.exclusive_, false))
        {
        }
        Device& operator=(Device&& other) noexcept
        {
            if (this != &other) {
                Release();
                fd_ = std::move(other.fd_);
                exclusive_ = std::exchange(other.exclusive_, false);
            }
            return *this;
        }
        ~Device() { Release(); }

        int Get() const { return fd_.Get(); }
        explicit operator bool() const { return static_cast<bool>(fd_); }
        void MarkExclusive() { exclusive_ = true; }

    private:
        void Release()
        {
            if (fd_ && exclusive_)
                ::ioctl(fd_.Get(), TIOCNXCL);
            exclusive_ = false;
            fd_.Reset();
        }

        UniqueFd fd_;
        bool exclusive_ = false;
    };

    enum class LineEvent { None, RxFlag, LineLost };

    // What one open of the port shares between the window's thread, its event thread and the
    // calls posted to the dispatcher. Posted calls hold it too, so one that runs after the port
    // was closed or destroyed finds nothing to do instead of a dead component.
    struct Session
    {
        std::mutex mutex;
        std::condition_variable changed;
        TComPort* owner = nullptr;
        Dispatcher* dispatcher = nullptr;
        LineEvent pending = LineEvent::None;
        std::optional<EComPort> lostError;
        bool handled = false; // the last hand-over has run
        bool stopping = false;
        bool ended = false; // the event thread has finished
    };

    // Runs the hand-over waiting in the session, if any, on the calling (window's) thread.
    void RunPendingHandOver(const std::shared_ptr<Session>& session)
    {
        std::unique_lock lock(session->mutex);
        if (session->pending == LineEvent::None || session->owner == nullptr)
            return;
        const LineEvent event = std::exchange(session->pending, LineEvent::None);
        std::optional<EComPort> lostError = std::exchange(session->lostError, std::nullopt);
        TComPort& port = *session->owner;
        Dispatcher& dispatcher = *session->dispatcher;
        lock.unlock();

        // The handler owns the window's thread now; its error goes to the window, and the event
        // thread keeps waiting for further reports either way.
        try {
            if (event == LineEvent::RxFlag) {
                if (port.OnRxFlag)
                    port.OnRxFlag(port);
            } else if (port.OnLineLost) {
                port.OnLineLost(port, *lostError);
            }
        } catch (const std::exception& error) {
            dispatcher.HandlerError(error);
        } catch (...) {
            dispatcher.HandlerError(Exception("Unknown error in a port event handler"));
        }

        lock.lock();
        session->handled = true;
        session->changed.notify_all();
    }

} // namespace

EComPort::EComPort(const std::string& text, int code)
    : Exception(ErrorMessage(text, code))
    , code_(code)
{
}

struct TComPort::Impl
{
    explicit Impl(Dispatcher& d)
        : dispatcher(d)
    {
    }

    Dispatcher& dispatcher;
    std::string port = kDefaultPort;

    // Window's thread only.
    Device device;
    UniqueFd stopRead;
    UniqueFd stopWrite;
    std::thread eventThread;
    std::shared_ptr<Session> session;
    bool closing = false;

    // The component's input buffer. While a read runs on the window's thread (readerActive), the
    // event thread leaves the device alone, so bytes cannot slip past a read into the buffer.
    std::mutex inputMutex;
    std::condition_variable readerDone;
    std::string input;
    bool readerActive = false;
    bool stopRequested = false;

    void EventLoop(int fd, int stopFd, std::shared_ptr<Session> session);
    bool HandOver(const std::shared_ptr<Session>& session, LineEvent event,
        std::optional<EComPort> lostError);

    struct Pull
    {
        bool eventChar = false;
        bool got = false;
        int error = 0; // errno of a failed read
    };
    std::optional<Pull> PullFromDevice(int fd);
};

// Moves waiting bytes from the device into the input buffer. nullopt when a read on the window's
// thread had the device: the caller polls again once it is done.
std::optional<TComPort::Impl::Pull> TComPort::Impl::PullFromDevice(int fd)
{
    std::unique_lock lock(inputMutex);
    if (readerActive) {
        readerDone.wait(lock, [this] { return !readerActive || stopRequested; });
        return std::nullopt;
    }
    Pull pull;
    std::array<char, 256> chunk;
    for (;;) {
        const ssize_t n = RetryOnSignal([&] { return ::read(fd, chunk.data(), chunk.size()); });
        if (n > 0) {
            pull.got = true;
            // Like a driver's buffer: what does not fit is lost. Its event character still
            // raises the event, or a buffer filled with noise would never be read and purged
            // again and every later report would be lost with it.
            const auto room = static_cast<std::size_t>(line::kInputBufferSize) - input.size();
            const auto kept = std::min(room, static_cast<std::size_t>(n));
            input.append(chunk.data(), kept);
            if (std::memchr(chunk.data(), line::kEventChar, static_cast<std::size_t>(n)) != nullptr)
                pull.eventChar = true;
            continue;
        }
        // With VMIN = VTIME = 0 an empty terminal reads 0 bytes (or EAGAIN): all taken.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            pull.error = errno;
        return pull;
    }
}

// Gives one line event to the window's thread and waits until its handler has run or the port
// is closing. Returns false when closing.
bool TComPort::Impl::HandOver(
    const std::shared_ptr<Session>& session, LineEvent event, std::optional<EComPort> lostError)
{
    Session& s = *session;
    {
        std::lock_guard lock(s.mutex);
        s.pending = event;
        s.lostError = std::move(lostError);
        s.handled = false;
    }
    std::weak_ptr<Session> weak = session;
    try {
        dispatcher.Post([weak] {
            if (auto shared = weak.lock())
                RunPendingHandOver(shared);
        });
    } catch (...) {
        // Not delivered (out of memory): drop this event rather than wait for it forever.
        std::lock_guard lock(s.mutex);
        s.pending = LineEvent::None;
        s.lostError.reset();
        return !s.stopping;
    }
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.handled || s.stopping; });
    return !s.stopping;
}

void TComPort::Impl::EventLoop(int fd, int stopFd, std::shared_ptr<Session> s)
{
    int lostCode = 0;
    int emptyWakeUps = 0;
    for (;;) {
        std::array<pollfd, 2> fds { { { fd, POLLIN, 0 }, { stopFd, POLLIN, 0 } } };
        if (RetryOnSignal([&] { return ::poll(fds.data(), fds.size(), -1); }) < 0) {
            lostCode = errno;
            break;
        }
        if (fds[1].revents != 0)
            break;
        const short revents = fds[0].revents;
        if (revents == 0)
            continue;
        const auto pull = PullFromDevice(fd);
        if (!pull)
            continue;
        if (pull->eventChar && !HandOver(s, LineEvent::RxFlag, std::nullopt))
            break;
        if (pull->error != 0 || IsHangUp(revents)) {
            // The far end is gone (adapter unplugged, other side of the line closed).
            lostCode = pull->error != 0 ? pull->error : EIO;
            break;
        }
        // Readable yet nothing to read, again and again: a hung-up device that does not say
        // so. Give up on it rather than spin.
        emptyWakeUps = pull->got ? 0 : emptyWakeUps + 1;
        if (emptyWakeUps >= 8) {
            lostCode = EIO;
            break;
        }
    }

    bool stopped;
    {
        std::lock_guard lock(s->mutex);
        stopped = s->stopping;
    }
    if (lostCode != 0 && !stopped) {
        HandOver(s, LineEvent::LineLost, EComPort(kReadFile, lostCode));
        // Say it once, then wait only for the stop signal: the dead device would wake us at once.
        pollfd stop { stopFd, POLLIN, 0 };
        RetryOnSignal([&] { return ::poll(&stop, 1, -1); });
    }

    std::lock_guard lock(s->mutex);
    s->ended = true;
    s->changed.notify_all();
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
    return "/dev/" + impl_->port;
}

bool TComPort::Connected() const
{
    return static_cast<bool>(impl_->device);
}

void TComPort::Open()
{
    if (Connected())
        return;
    const std::string path = DevicePath();
    UniqueFd fd(RetryOnSignal(
        [&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd)
        Fail(kUnableToOpen);
    // Both locks: TIOCEXCL does not stop root, and flock does not stop programs that ignore it.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) < 0)
        Fail(kUnableToOpen, errno == EWOULDBLOCK ? EBUSY : errno);
    if (::ioctl(fd.Get(), TIOCEXCL) < 0)
        Fail(kUnableToOpen);
    Device device(std::move(fd));
    device.MarkExclusive();
    const int d = device.Get();

    // The driver keeps its own buffers; start with them empty, as a freshly opened line.
    termios tio {};
    if (::tcgetattr(d, &tio) < 0 || ::tcflush(d, TCIOFLUSH) < 0)
        Fail(kSetupComm);

    // 9600 8N1, raw, no flow control of either kind.
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    if (::cfsetispeed(&tio, B9600) < 0 || ::cfsetospeed(&tio, B9600) < 0)
        Fail(kSetCommState);
    if (RetryOnSignal([&] { return ::tcsetattr(d, TCSANOW, &tio); }) < 0)
        Fail(kSetCommState);
    // tcsetattr succeeds when any part was applied: check that the line took all of it.
    termios applied {};
    if (::tcgetattr(d, &applied) < 0)
        Fail(kSetCommState);
    const tcflag_t lineFlags = CSIZE | PARENB | CSTOPB | CRTSCTS;
    if (::cfgetispeed(&applied) != B9600 || ::cfgetospeed(&applied) != B9600
        || (applied.c_cflag & lineFlags) != (tio.c_cflag & lineFlags))
        Fail(kSetCommState, EINVAL);
    // DTR and RTS off. Pseudo-terminals have no modem lines and refuse the call.
    const int modemLines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(d, TIOCMBIC, &modemLines) < 0 && errno != ENOTTY && errno != EINVAL)
        Fail(kSetCommState);

    // Reads never wait in the driver; ReadStr keeps the line's timeouts itself.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (RetryOnSignal([&] { return ::tcsetattr(d, TCSANOW, &tio); }) < 0)
        Fail(kSetCommTimeouts);

    std::array<int, 2> pipeFds {};
    if (::pipe2(pipeFds.data(), O_CLOEXEC | O_NONBLOCK) < 0)
        Fail(kUnableToOpen);
    UniqueFd stopRead(pipeFds[0]);
    UniqueFd stopWrite(pipeFds[1]);

    auto session = std::make_shared<Session>();
    session->owner = this;
    session->dispatcher = &impl_->dispatcher;
    {
        std::lock_guard lock(impl_->inputMutex);
        impl_->input.clear();
        impl_->readerActive = false;
        impl_->stopRequested = false;
    }
    impl_->session = session;
    impl_->eventThread = std::thread(&Impl::EventLoop, impl_.get(), d, stopRead.Get(), session);
    impl_->device = std::move(device);
    impl_->stopRead = std::move(stopRead);
    impl_->stopWrite = std::move(stopWrite);
}

void TComPort::Close()
{
    Impl& impl = *impl_;
    if (!Connected() || impl.closing)
        return;
    impl.closing = true;
    const std::shared_ptr<Session> session = impl.session;

    const char stop = 1;
    RetryOnSignal([&] { return ::write(impl.stopWrite.Get(), &stop, 1); });
    {
        std::lock_guard lock(session->mutex);
        session->stopping = true;
    }
    session->changed.notify_all();
    {
        std::lock_guard lock(impl.inputMutex);
        impl.stopRequested = true;
    }
    impl.readerDone.notify_all();

    // A report handed over before the stop is still handled, with the port still open.
    {
        std::unique_lock lock(session->mutex);
        for (;;) {
            if (session->pending != LineEvent::None) {
                lock.unlock();
                RunPendingHandOver(session);
                lock.lock();
                continue;
            }
            if (session->ended)
                break;
            session->changed.wait(lock);
        }
        session->owner = nullptr;
    }
    impl.eventThread.join();

    // Unread input goes; output still on its way (a stop frame sent just before) is left to the
    // driver, whose close lets it drain.
    ::tcflush(impl.device.Get(), TCIFLUSH);
    impl.device = Device();
    impl.stopRead.Reset();
    impl.stopWrite.Reset();
    impl.session.reset();
    {
        std::lock_guard lock(impl.inputMutex);
        impl.input.clear();
    }
    impl.closing = false;
}

void TComPort::TransmitChar(char c)
{
    if (!Connected())
        Fail(kTransmit, EBADF);
    const int fd = impl_->device.Get();
    const auto deadline
        = Clock::now() + milliseconds(line::kWriteTotalMultiplierMs + line::kWriteTotalConstantMs);
    for (;;) {
        const ssize_t n = RetryOnSignal([&] { return ::write(fd, &c, 1); });
        if (n == 1)
            return;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            Fail(kTransmit);
        // The driver's output buffer is full: wait for room, within the write timeout.
        pollfd out { fd, POLLOUT, 0 };
        const int ready = RetryOnSignal([&] { return ::poll(&out, 1, PollTimeoutMs(deadline)); });
        if (ready < 0)
            Fail(kTransmit);
        if (ready == 0)
            Fail(kTransmit, ETIMEDOUT);
        if (IsHangUp(out.revents) && !(out.revents & POLLOUT))
            Fail(kTransmit, EIO);
    }
}

void TComPort::ClearBuffer(bool input, bool output)
{
    if (!Connected())
        Fail(kPurge, EBADF);
    const int fd = impl_->device.Get();
    if (output) {
        // All output goes by TransmitChar, and a transmitted byte must never be taken back: a
        // command frame purged on its way would not reach the controller. So only what could not
        // leave within the write timeout is discarded.
        const auto deadline = Clock::now()
            + milliseconds(line::kWriteTotalMultiplierMs + line::kWriteTotalConstantMs);
        int unsent = 0;
        for (;;) {
            if (::ioctl(fd, TIOCOUTQ, &unsent) < 0)
                Fail(kPurge);
            if (unsent == 0 || Clock::now() >= deadline)
                break;
            // About one character time at 9600 bit/s.
            ::usleep(1000);
        }
        if (unsent > 0 && ::tcflush(fd, TCOFLUSH) < 0)
            Fail(kPurge);
    }
    if (input) {
        // Under the buffer's lock, so the event thread cannot move bytes across the purge.
        std::lock_guard lock(impl_->inputMutex);
        if (::tcflush(fd, TCIFLUSH) < 0)
            Fail(kPurge);
        impl_->input.clear();
    }
}

int TComPort::ReadStr(std::string& text, int count)
{
    text.clear();
    if (count <= 0)
        return 0;
    text.reserve(static_cast<std::size_t>(count));
    if (!Connected())
        Fail(kPortNotOpen, 0);

    Impl& impl = *impl_;
    const int fd = impl.device.Get();
    const auto wanted = static_cast<std::size_t>(count);

    // Keep the event thread off the device while this read takes bytes from it.
    {
        std::lock_guard lock(impl.inputMutex);
        impl.readerActive = true;
    }
    struct ReaderRelease
    {
        Impl& impl;
        ~ReaderRelease()
        {
            {
                std::lock_guard lock(impl.inputMutex);
                impl.readerActive = false;
            }
            impl.readerDone.notify_all();
        }
    } release { impl };

    const auto started = Clock::now();
    const auto totalDeadline = started
        + milliseconds(
            std::int64_t { line::kReadTotalMultiplierMs } * count + line::kReadTotalConstantMs);
    Clock::time_point lastByte {};
    bool hungUp = false;
    for (;;) {
        const std::size_t before = text.size();
        int readError = 0;
        {
            std::lock_guard lock(impl.inputMutex);
            const auto taken = std::min(wanted - text.size(), impl.input.size());
            text.append(impl.input, 0, taken);
            impl.input.erase(0, taken);
        }
        while (text.size() < wanted) {
            std::array<char, 256> chunk;
            const auto want = std::min(chunk.size(), wanted - text.size());
            const ssize_t n = RetryOnSignal([&] { return ::read(fd, chunk.data(), want); });
            if (n > 0) {
                text.append(chunk.data(), static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                readError = errno;
            break;
        }
        if (text.size() > before)
            lastByte = Clock::now();
        else if (readError != 0 || hungUp)
            Fail(kReadFile, readError != 0 ? readError : EIO);
        if (text.size() == wanted)
            break;

        auto deadline = totalDeadline;
        if (!text.empty())
            deadline = std::min(deadline, lastByte + milliseconds(line::kReadIntervalMs));
        if (Clock::now() >= deadline)
            break;
        pollfd in { fd, POLLIN, 0 };
        if (RetryOnSignal([&] { return ::poll(&in, 1, PollTimeoutMs(deadline)); }) < 0)
            Fail(kReadFile);
        hungUp = IsHangUp(in.revents);
    }

    // Whatever still waits is left for the next read; the query only has to succeed.
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) < 0)
        Fail(kClearCommError);
    return static_cast<int>(text.size());
}

int TComPort::InputCount() const
{
    if (!Connected())
        return 0;
    int waiting = 0;
    std::lock_guard lock(impl_->inputMutex);
    if (::ioctl(impl_->device.Get(), FIONREAD, &waiting) < 0)
        waiting = 0;
    return static_cast<int>(impl_->input.size()) + waiting;
}

} // namespace zoravek
