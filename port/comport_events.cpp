// SPDX-License-Identifier: GPL-3.0-or-later
// The port's event thread and its hand-over to the window's thread: the only file of the port
// with a thread, a mutex or a condition variable.

#include "port/comport_private.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace zoravek::comport {

namespace {
    enum class LineEvent { None, RxFlag, LineLost };

    // A device readable again and again with nothing to read has hung up without saying so.
    constexpr int kEmptyWakeUpsOfADeadDevice = 8;
} // namespace

// What one open of the port shares between the window's thread, its event thread and the calls
// posted to the dispatcher. Posted calls hold it too, so one that runs after the port was closed
// or destroyed finds nothing to do instead of a dead component.
struct LineEvents::Session
{
    Session(int fd, int stopFd, TComPort& owner, Dispatcher& dispatcher)
        : fd(fd)
        , stopFd(stopFd)
        , owner(&owner)
        , dispatcher(&dispatcher)
    {
    }

    const int fd;
    const int stopFd;

    std::mutex mutex;
    std::condition_variable changed;
    TComPort* owner;
    Dispatcher* dispatcher;
    LineEvent pending = LineEvent::None;
    std::optional<EComPort> lostError;
    bool handled = false; // the last hand-over has run
    bool stopping = false;
    bool ended = false; // the event thread has finished

    // The component's input buffer. Whoever holds inputMutex has the device's bytes to itself.
    std::mutex inputMutex;
    std::string input;
    std::uint64_t heldTurns = 0; // times another holder may have taken the device's bytes
};

namespace {
    using Session = LineEvents::Session;

    // Runs the hand-over waiting in the session, if any, on the calling (window's) thread.
    void RunPendingHandOver(Session& s)
    {
        std::unique_lock lock(s.mutex);
        if (s.pending == LineEvent::None || s.owner == nullptr)
            return;
        const LineEvent event = std::exchange(s.pending, LineEvent::None);
        std::optional<EComPort> lostError = std::exchange(s.lostError, std::nullopt);
        TComPort& port = *s.owner;
        Dispatcher& dispatcher = *s.dispatcher;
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
        s.handled = true;
        s.changed.notify_all();
    }

    // Gives one line event to the window's thread and waits until its handler has run or the
    // port is closing. Returns false when closing.
    bool HandOver(
        const std::shared_ptr<Session>& session, LineEvent event, std::optional<EComPort> lost)
    {
        Session& s = *session;
        {
            std::lock_guard lock(s.mutex);
            s.pending = event;
            s.lostError = std::move(lost);
            s.handled = false;
        }
        std::weak_ptr<Session> weak = session;
        try {
            s.dispatcher->Post([weak] {
                if (auto shared = weak.lock())
                    RunPendingHandOver(*shared);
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

    // Moves what the device holds into the input buffer. nullopt when another holder had the
    // device since the last pull, so that an empty read proves nothing.
    std::optional<Pulled> Pull(Session& s, std::uint64_t& seenTurns)
    {
        std::lock_guard lock(s.inputMutex);
        const bool othersRead = std::exchange(seenTurns, s.heldTurns) != s.heldTurns;
        const Pulled pulled = PullInto(
            s.fd, s.input, static_cast<std::size_t>(line::kInputBufferSize), Overflow::Lost);
        if (othersRead && !pulled.got && pulled.error == 0)
            return std::nullopt;
        return pulled;
    }

    // Waits on the device until the port closes or the device goes away; returns the errno of
    // the loss, 0 when stopped.
    int WatchLine(const std::shared_ptr<Session>& session)
    {
        Session& s = *session;
        std::uint64_t seenTurns = 0;
        int emptyWakeUps = 0;
        for (;;) {
            std::array<pollfd, 2> fds { { { s.fd, POLLIN, 0 }, { s.stopFd, POLLIN, 0 } } };
            if (RetryOnSignal([&] { return ::poll(fds.data(), fds.size(), -1); }) < 0)
                return errno;
            if (fds[1].revents != 0)
                return 0;
            const short revents = fds[0].revents;
            if (revents == 0)
                continue;
            const auto pulled = Pull(s, seenTurns);
            if (!pulled)
                continue;
            if (pulled->eventChar && !HandOver(session, LineEvent::RxFlag, std::nullopt))
                return 0;
            // The far end is gone (adapter unplugged, other side of the line closed).
            if (pulled->error != 0)
                return pulled->error;
            if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
                return code::kLineGone;
            emptyWakeUps = pulled->got ? 0 : emptyWakeUps + 1;
            if (emptyWakeUps >= kEmptyWakeUpsOfADeadDevice)
                return code::kLineGone;
        }
    }

    void EventThread(std::shared_ptr<Session> session)
    {
        Session& s = *session;
        const int lostCode = WatchLine(session);
        bool stopped;
        {
            std::lock_guard lock(s.mutex);
            stopped = s.stopping;
        }
        if (lostCode != 0 && !stopped) {
            HandOver(session, LineEvent::LineLost, EComPort(msg::kReadFile, lostCode));
            // Say it once, then wait only for the stop signal: the dead device would wake us at
            // once.
            pollfd stop { s.stopFd, POLLIN, 0 };
            RetryOnSignal([&] { return ::poll(&stop, 1, -1); });
        }
        std::lock_guard lock(s.mutex);
        s.ended = true;
        s.changed.notify_all();
    }
} // namespace

LineEvents::LineEvents(int fd, TComPort& owner, Dispatcher& dispatcher)
{
    std::array<int, 2> pipeFds {};
    if (::pipe2(pipeFds.data(), O_CLOEXEC | O_NONBLOCK) < 0)
        Fail(msg::kUnableToOpen);
    stopRead_.Reset(pipeFds[0]);
    stopWrite_.Reset(pipeFds[1]);
    session_ = std::make_shared<Session>(fd, stopRead_.Get(), owner, dispatcher);
    thread_ = std::thread(EventThread, session_);
}

LineEvents::~LineEvents()
{
    Stop();
}

void LineEvents::Stop()
{
    if (!thread_.joinable())
        return;
    Session& s = *session_;
    const char stop = 1;
    RetryOnSignal([&] { return ::write(stopWrite_.Get(), &stop, 1); });
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.changed.notify_all();

    // A report handed over before the stop is still handled, with the port still open.
    {
        std::unique_lock lock(s.mutex);
        for (;;) {
            if (s.pending != LineEvent::None) {
                lock.unlock();
                RunPendingHandOver(s);
                lock.lock();
                continue;
            }
            if (s.ended)
                break;
            s.changed.wait(lock);
        }
        s.owner = nullptr;
    }
    thread_.join();
    std::lock_guard lock(s.inputMutex);
    s.input.clear();
}

void LineEvents::HoldInput(const std::function<void(std::string& buffered)>& use)
{
    Session& s = *session_;
    std::lock_guard lock(s.inputMutex);
    ++s.heldTurns;
    use(s.input);
}

} // namespace zoravek::comport
