// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/server.h"

#include "core/errors.h"
#include "core/refusal.h"
#include "core/text.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>

namespace zoravek {

namespace {

    // A line for the window's thread, or the mark of one that was too long.
    struct Line
    {
        std::string text;
        bool overlong = false;
    };

} // namespace

// One client. Its socket and id never change; the rest is shared by the connection's thread, the
// window's thread (while it carries out the connection's commands) and the accepting thread (to
// cut it), under its mutex.
struct RotctlServer::Connection
{
    Connection(std::uint64_t i, UniqueFd f)
        : id(i)
        , fd(std::move(f))
    {
    }
    const std::uint64_t id;
    const UniqueFd fd; // closed with the last holder of the connection, never while one uses it
    std::atomic<std::uint64_t> lastHeard = 0; // the server's activity when it came or last sent

    std::mutex mutex;
    // The window's thread has given the connection back, or the connection is cut.
    std::condition_variable settled;
    // The window's thread has it: its commands, and its socket while it keeps sending commands
    // that turn the antenna. Its own thread waits meanwhile.
    bool handedOver = false;
    std::deque<Line> commands; // for the window's thread, in the order they came
    bool turned = false; // the last read brought a command that turns the antenna
    int turns = 0; // turns the window's thread has given it since it last read
    std::string unsent; // replies the kernel has not taken yet
    bool ended = false; // the far end sent its last byte: a half-close, answered to the end
    bool quit = false; // a quit: the replies before it go out, nothing more is read
    bool cut = false; // closed without more: nothing it sent is carried out, nothing is sent
    // Whoever reads the socket (its thread, or the window's while it has it) splits the lines.
    rotctl::LineSplitter splitter;
    QSocketNotifier* reading = nullptr; // the window's thread's, while it reads the socket

    std::thread thread; // under the server's connections' mutex

    // Under mutex.
    void CutHere()
    {
        cut = true;
        commands.clear();
        settled.notify_all();
        // Wakes its thread in a read or a wait for the socket, and tells the far end at once.
        ::shutdown(fd.Get(), SHUT_RDWR);
    }
    // Sends what the kernel takes, under mutex; false when the client has really gone.
    bool Flush()
    {
        std::size_t sent = 0;
        while (sent < unsent.size()) {
            const ssize_t n = ::send(
                fd.Get(), unsent.data() + sent, unsent.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            else
                return false;
        }
        unsent.erase(0, sent);
        return true;
    }
    // The replies go out, or the client is cut: it has gone, or it does not read them. Under
    // mutex; false when cut.
    bool Send(const std::string& replies)
    {
        unsent += replies;
        if (!Flush() || unsent.size() > kMaxUnread) {
            CutHere();
            return false;
        }
        return true;
    }
};

namespace {

    std::string Reason(int error, const std::string& where)
    {
        return ListenRefusal(error, where, Listener::Connections);
    }

    void SetOption(int fd, int level, int name, int value)
    {
        // Each option only tunes the socket; one the kernel refuses leaves it working.
        ::setsockopt(fd, level, name, &value, sizeof value);
    }

    // The far end has closed the connection (a reset came back) or it failed; a half-close alone
    // is not gone.
    bool PeerGone(int fd)
    {
        pollfd p { fd, POLLOUT, 0 };
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    // The system has no descriptor left for a new connection; it stays queued until one is free.
    bool OutOfDescriptors(int error)
    {
        return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
    }

    // Waits for an event on fd for at most ms (-1: for ever); true when it came.
    bool Signalled(int fd, int ms)
    {
        pollfd p { fd, POLLIN, 0 };
        int n;
        while ((n = ::poll(&p, 1, ms)) < 0 && errno == EINTR) { }
        return n > 0;
    }

    // What the queries read, as the window's thread last published it. Nothing that turns the
    // antenna is ever asked of it: those lines go to the window's thread.
    class Published : public rotctl::Rotator
    {
    public:
        explicit Published(const RotctlServer::Readings& readings)
            : readings_(readings)
        {
        }
        bool Point(std::int32_t, std::optional<double>) override { return false; }
        bool PointCount(std::int32_t, std::optional<double>) override { return false; }
        bool Stop() override { return false; }
        rotctl::Code Park() override { return rotctl::kIoError; }
        std::optional<rotctl::ElevationRange> Elevations() const override
        {
            return readings_.elevations;
        }
        std::optional<double> Elevation() const override { return readings_.elevation; }
        std::optional<std::int32_t> Azimuth() const override { return readings_.azimuth; }
        bool Silent() const override { return readings_.silent; }
        std::optional<RotatorRange> Range() const override { return readings_.range; }

    private:
        const RotctlServer::Readings& readings_;
    };

} // namespace

RotctlServer::RotctlServer(rotctl::Rotator& rotator, QObject* parent)
    : QObject(parent)
    , rotator_(rotator)
{
}

RotctlServer::~RotctlServer()
{
    if (commandsNotifier_)
        commandsNotifier_->setEnabled(false);
    for (const auto& connection : kept_)
        connection->reading->setEnabled(false);
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(connectionsMutex_);
        stopping_ = true;
        open = connections_;
    }
    if (accepting_.joinable()) {
        Wake(stopAccepting_.Get());
        accepting_.join();
    }
    for (const auto& connection : open) {
        std::lock_guard lock(connection->mutex);
        connection->CutHere();
    }
    // Every thread's handle is with its connection or, once it ends or is let go, with the ended
    // ones.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(connectionsMutex_);
        for (const auto& connection : connections_)
            threads.push_back(std::move(connection->thread));
        for (auto& thread : ended_)
            threads.push_back(std::move(thread));
        ended_.clear();
    }
    for (auto& thread : threads)
        if (thread.joinable())
            thread.join();
}

void RotctlServer::Listen(const rotctl::ListenAddress& address)
{
    const std::string where = rotctl::ShowListen(address);
    const rotctl::SocketAddress at = rotctl::ToSocketAddress(address);
    UniqueFd fd(::socket(at.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        throw Exception(Reason(errno, where));
    // A restart finds the port free at once, though the last run's connections linger.
    SetOption(fd.Get(), SOL_SOCKET, SO_REUSEADDR, 1);
    if (at.family == AF_INET6)
        SetOption(fd.Get(), IPPROTO_IPV6, IPV6_V6ONLY, 1);
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&at.storage), at.length) < 0
        || ::listen(fd.Get(), SOMAXCONN) < 0)
        throw Exception(Reason(errno, where));
    UniqueFd stop(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    UniqueFd commands(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!stop || !commands)
        throw Exception(Reason(errno, where));

    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&bound), &length);
    address_ = address;
    address_->port = ntohs(at.family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                 : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    listener_ = std::move(fd);
    stopAccepting_ = std::move(stop);
    commandsWaiting_ = std::move(commands);

    commandsNotifier_ = new QSocketNotifier(commandsWaiting_.Get(), QSocketNotifier::Read, this);
    connect(commandsNotifier_, &QSocketNotifier::activated, this, [this] { CarryOut(); });
    // What changed without a word from the station still reaches the queries before the window
    // waits for its next event.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { Publish(); });
    published_ = ReadRotator();
    {
        std::lock_guard lock(readingsMutex_);
        readings_ = published_;
    }
    accepting_ = std::thread([this] { Accepting(); });
}

std::optional<std::string> RotctlServer::Address() const
{
    if (!address_)
        return std::nullopt;
    return rotctl::ShowListen(*address_);
}

std::uint16_t RotctlServer::Port() const
{
    return address_ ? address_->port : 0;
}

int RotctlServer::Clients() const
{
    return clients_;
}

RotctlServer::Readings RotctlServer::ReadRotator() const
{
    Readings readings;
    readings.azimuth = rotator_.Azimuth();
    readings.silent = rotator_.Silent();
    readings.elevation = rotator_.Elevation();
    readings.elevations = rotator_.Elevations();
    readings.range = rotator_.Range();
    return readings;
}

void RotctlServer::Publish()
{
    if (!address_)
        return;
    Readings now = ReadRotator();
    if (now == published_)
        return;
    published_ = now;
    std::lock_guard lock(readingsMutex_);
    readings_ = std::move(now);
}

void RotctlServer::Wake(int fd)
{
    const std::uint64_t one = 1;
    // A full counter still wakes the reader: the event is there either way.
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

// --- the accepting thread ---

void RotctlServer::Accepting()
{
    for (;;) {
        std::array<pollfd, 2> waits { pollfd { listener_.Get(), POLLIN, 0 },
            pollfd { stopAccepting_.Get(), POLLIN, 0 } };
        if (::poll(waits.data(), waits.size(), -1) < 0)
            continue; // EINTR
        if (waits[1].revents != 0)
            return;
        // The threads of connections that have ended are let go here, a few at a time.
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(connectionsMutex_);
            ended.swap(ended_);
        }
        for (auto& thread : ended)
            if (thread.joinable())
                thread.join();
        if (waits[0].revents == 0)
            continue;
        std::function<void(const std::function<void()>&)> wrap;
        {
            std::lock_guard lock(wrapMutex_);
            wrap = wrapAccepts_;
        }
        bool outOfDescriptors = false;
        if (wrap)
            wrap([&] { outOfDescriptors = AcceptAll(); });
        else
            outOfDescriptors = AcceptAll();
        // The waiting connection keeps the listener readable: without a rest the thread would
        // wake again at once, for ever. A stop during the rest stays set for the next wait.
        if (outOfDescriptors)
            Signalled(stopAccepting_.Get(), kAcceptPauseMs);
    }
}

void RotctlServer::WrapAccepts(std::function<void(const std::function<void()>& accept)> wrap)
{
    std::lock_guard lock(wrapMutex_);
    wrapAccepts_ = std::move(wrap);
}

bool RotctlServer::AcceptAll()
{
    bool changed = false;
    bool outOfDescriptors = false;
    for (;;) {
        // The connection's socket blocks: its thread reads it and waits for nothing else.
        UniqueFd fd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            outOfDescriptors = OutOfDescriptors(errno);
            break; // EAGAIN: none left; anything else: the next wake-up
        }
        // Replies are small and awaited one by one: send each at once. Keep what the kernel
        // holds for a client that does not read near the limit we count.
        SetOption(fd.Get(), IPPROTO_TCP, TCP_NODELAY, 1);
        SetOption(fd.Get(), SOL_SOCKET, SO_SNDBUF, 16 * 1024);

        std::lock_guard lock(connectionsMutex_);
        if (stopping_)
            break;
        const auto forget = [this](const std::shared_ptr<Connection>& connection) {
            {
                std::lock_guard cutting(connection->mutex);
                connection->CutHere();
            }
            std::erase(connections_, connection);
            // Its thread ends soon; it is joined with the others that ended.
            ended_.push_back(std::move(connection->thread));
        };
        if (connections_.size() >= kMaxClients) {
            std::vector<std::shared_ptr<Connection>> gone;
            for (const auto& connection : connections_)
                if (PeerGone(connection->fd.Get()))
                    gone.push_back(connection);
            for (const auto& connection : gone)
                forget(connection);
        }
        if (connections_.size() >= kMaxClients) {
            // The connection that has waited longest for a command from its program is closed.
            const auto idlest = std::min_element(connections_.begin(), connections_.end(),
                [](const auto& a, const auto& b) { return a->lastHeard < b->lastHeard; });
            forget(std::shared_ptr<Connection>(*idlest));
        }
        auto connection = std::make_shared<Connection>(nextId_++, std::move(fd));
        connection->lastHeard = ++activity_;
        try {
            connection->thread = std::thread([this, connection] { Serve(connection); });
        } catch (const std::system_error&) {
            continue; // no thread to be had: the connection closes as if refused
        }
        connections_.push_back(std::move(connection));
        changed = true;
    }
    if (changed)
        TellClients();
    return outOfDescriptors;
}

// --- a connection's thread ---

void RotctlServer::Serve(const std::shared_ptr<Connection>& connection)
{
    Connection& c = *connection;
    std::array<char, kReadChunk> chunk;
    for (;;) {
        std::unique_lock lock(c.mutex);
        c.settled.wait(lock, [&] { return !c.handedOver || c.cut; });
        if (c.cut)
            break;
        const bool reading = !c.ended && !c.quit;
        if (!reading && c.unsent.empty())
            break;
        ssize_t n = 0;
        if (c.unsent.empty()) {
            lock.unlock();
            n = ::recv(c.fd.Get(), chunk.data(), chunk.size(), 0);
        } else {
            // Replies the client has not taken yet go out as it takes them; what it sends
            // meanwhile is still read, so that one that never reads is found out.
            lock.unlock();
            pollfd p { c.fd.Get(), static_cast<short>(POLLOUT | (reading ? POLLIN : 0)), 0 };
            if (::poll(&p, 1, -1) < 0)
                continue;
            lock.lock();
            if (c.cut)
                break;
            if (!c.Flush()) {
                c.CutHere();
                break;
            }
            lock.unlock();
            if (!reading || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            n = ::recv(c.fd.Get(), chunk.data(), chunk.size(), MSG_DONTWAIT);
        }
        if (n > 0) {
            c.lastHeard = ++activity_;
            Answer(connection, std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        } else if (n == 0) {
            std::lock_guard ending(c.mutex);
            c.ended = true;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            break;
        }
    }
    Ended(connection);
}

void RotctlServer::Answer(const std::shared_ptr<Connection>& connection, std::string_view bytes)
{
    Connection& c = *connection;
    Readings readings;
    {
        std::lock_guard lock(readingsMutex_);
        readings = readings_;
    }
    Published rotator(readings);
    std::string replies;
    std::deque<Line> later;
    bool refused = false;
    bool quit = false;
    c.splitter.Feed(
        bytes,
        [&](std::string_view line) {
            if (quit || refused)
                return;
            if (!later.empty() || rotctl::Turns(line)) {
                later.push_back({ std::string(line) });
                return;
            }
            rotctl::Reply reply = rotctl::Execute(line, rotator);
            replies += reply.text;
            refused = reply.refused;
            quit = reply.close;
        },
        [&] {
            if (quit || refused)
                return;
            if (later.empty())
                replies += rotctl::OverlongReply();
            else
                later.push_back({ {}, true });
        });

    {
        std::lock_guard lock(c.mutex);
        if (c.cut)
            return;
        if (refused)
            return c.CutHere(); // nothing more from it is answered, not even what came before
        if (!c.Send(replies))
            return;
        c.quit = quit;
        if (later.empty())
            return;
        c.commands = std::move(later);
        c.handedOver = true;
        c.turned = true;
        c.turns = 0;
    }
    HandOver(connection);
}

void RotctlServer::HandOver(const std::shared_ptr<Connection>& connection)
{
    bool wake;
    {
        std::lock_guard lock(waitingMutex_);
        wake = waiting_.empty() && !clientsChanged_;
        waiting_.push_back(connection);
    }
    if (wake)
        Wake(commandsWaiting_.Get());
}

void RotctlServer::Ended(const std::shared_ptr<Connection>& connection)
{
    {
        std::lock_guard lock(connection->mutex);
        connection->CutHere();
    }
    bool tell;
    {
        std::lock_guard lock(connectionsMutex_);
        std::erase(connections_, connection);
        if (connection->thread.joinable())
            ended_.push_back(std::move(connection->thread));
        tell = !stopping_;
    }
    if (tell)
        TellClients();
}

void RotctlServer::TellClients()
{
    bool wake;
    {
        std::lock_guard lock(waitingMutex_);
        wake = waiting_.empty() && !clientsChanged_;
        clientsChanged_ = true;
    }
    if (wake)
        Wake(commandsWaiting_.Get());
}

// --- the window's thread ---

void RotctlServer::CarryOut()
{
    // The event is taken before the connections: one handed over after this wakes again.
    std::uint64_t count;
    [[maybe_unused]] const ssize_t n = ::read(commandsWaiting_.Get(), &count, sizeof count);
    std::deque<std::shared_ptr<Connection>> turn;
    bool told;
    {
        std::lock_guard lock(waitingMutex_);
        turn.swap(waiting_);
        told = std::exchange(clientsChanged_, false);
    }
    if (told) {
        int clients;
        {
            std::lock_guard lock(connectionsMutex_);
            clients = static_cast<int>(connections_.size());
        }
        if (clients != clients_) {
            clients_ = clients;
            if (OnClientsChanged)
                OnClientsChanged();
        }
    }
    std::vector<std::shared_ptr<Connection>> again;
    for (const auto& connection : turn)
        if (Turned(connection, Turn(*connection)))
            again.push_back(connection);
    Publish();
    Later(again);
}

void RotctlServer::Later(const std::vector<std::shared_ptr<Connection>>& connections)
{
    if (connections.empty())
        return;
    // The rest waits for the next turn of the event loop, after the window's own events.
    bool wake;
    {
        std::lock_guard lock(waitingMutex_);
        wake = waiting_.empty() && !clientsChanged_;
        waiting_.insert(waiting_.end(), connections.begin(), connections.end());
    }
    if (wake)
        Wake(commandsWaiting_.Get());
}

bool RotctlServer::Turned(const std::shared_ptr<Connection>& connection, TurnEnd end)
{
    switch (end) {
    case TurnEnd::More:
        if (connection->reading)
            connection->reading->setEnabled(false); // nothing more is read before these are done
        return true;
    case TurnEnd::Keep:
        Keep(connection);
        return false;
    case TurnEnd::Back:
        Release(connection);
        return false;
    }
    return false;
}

void RotctlServer::Keep(const std::shared_ptr<Connection>& connection)
{
    // A program that turns the antenna is read here while it goes on doing so: its next command
    // wakes the window's thread at once, not through its own thread.
    if (!connection->reading) {
        connection->reading
            = new QSocketNotifier(connection->fd.Get(), QSocketNotifier::Read, this);
        connect(connection->reading, &QSocketNotifier::activated, this,
            [this, at = connection.get()] { Read(at); });
        kept_.push_back(connection);
    }
    connection->reading->setEnabled(true);
}

void RotctlServer::Release(const std::shared_ptr<Connection>& connection)
{
    if (!connection->reading)
        return;
    // Called from the notifier's own signal: it is stopped now, before the socket can close, and
    // deleted later.
    connection->reading->setEnabled(false);
    connection->reading->deleteLater();
    connection->reading = nullptr;
    std::erase(kept_, connection);
}

void RotctlServer::Read(Connection* at)
{
    const auto kept
        = std::find_if(kept_.begin(), kept_.end(), [at](const auto& c) { return c.get() == at; });
    if (kept == kept_.end())
        return;
    const std::shared_ptr<Connection> connection = *kept;
    Connection& c = *connection;
    std::array<char, kReadChunk> chunk;
    const ssize_t n = ::recv(c.fd.Get(), chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    {
        std::lock_guard lock(c.mutex);
        if (c.cut)
            return Release(connection); // its thread knows it already
        if (n < 0) {
            c.CutHere();
            return Release(connection);
        }
        if (n == 0) {
            // Its thread sends what is left and closes.
            c.ended = true;
            c.handedOver = false;
            c.settled.notify_all();
            return Release(connection);
        }
        c.lastHeard = ++activity_;
        c.turned = false;
        c.turns = 0;
        c.splitter.Feed(
            std::string_view(chunk.data(), static_cast<std::size_t>(n)),
            [&](std::string_view line) {
                c.turned = c.turned || rotctl::Turns(line);
                c.commands.push_back({ std::string(line) });
            },
            [&] {
                c.commands.push_back({ {}, true });
            });
    }
    if (Turned(connection, Turn(c)))
        Later({ connection });
    Publish();
}

RotctlServer::TurnEnd RotctlServer::Turn(Connection& c)
{
    std::vector<Line> lines;
    bool earlier;
    {
        std::lock_guard lock(c.mutex);
        if (c.cut)
            return TurnEnd::Back;
        const std::size_t take = std::min<std::size_t>(c.commands.size(), kLinesPerTurn);
        lines.assign(std::make_move_iterator(c.commands.begin()),
            std::make_move_iterator(c.commands.begin() + static_cast<std::ptrdiff_t>(take)));
        c.commands.erase(
            c.commands.begin(), c.commands.begin() + static_cast<std::ptrdiff_t>(take));
        earlier = c.turns++ > 0;
    }
    // A client that closed (not half-closed) has its commands dropped: nobody waits for them.
    // Asked only of lines read before an earlier turn: the first turn learns it from its reply's
    // send, one system call fewer for every command.
    if (earlier && PeerGone(c.fd.Get())) {
        std::lock_guard lock(c.mutex);
        c.CutHere();
        return TurnEnd::Back;
    }
    std::string replies;
    bool quit = false;
    bool refused = false;
    for (const Line& line : lines) {
        if (line.overlong) {
            replies += rotctl::OverlongReply();
            continue;
        }
        rotctl::Reply reply = rotctl::Execute(line.text, rotator_);
        replies += reply.text;
        quit = reply.close;
        refused = reply.refused;
        if (quit)
            break;
    }

    std::lock_guard lock(c.mutex);
    if (c.cut)
        return TurnEnd::Back;
    if (refused) {
        c.CutHere();
        return TurnEnd::Back;
    }
    // Sent here, at once: the reply to a command goes out before the window draws what it did.
    if (!c.Send(replies))
        return TurnEnd::Back;
    if (quit) {
        c.quit = true;
        c.commands.clear();
    }
    if (!c.commands.empty())
        return TurnEnd::More;
    // Kept while it turns the antenna and its replies are gone; else its own thread reads on,
    // sends what the kernel did not take, or ends it.
    if (c.turned && !c.quit && !c.ended && c.unsent.empty())
        return TurnEnd::Keep;
    c.handedOver = false;
    c.settled.notify_all();
    return TurnEnd::Back;
}

} // namespace zoravek
