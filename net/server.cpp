// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/server.h"

#include "core/errors.h"
#include "core/refusal.h"
#include "core/text.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace zoravek {

struct RotctlServer::Client
{
    Client(std::uint64_t i, UniqueFd f, rotctl::Rotator& rotator)
        : id(i)
        , fd(std::move(f))
        , session(rotator)
    {
    }
    std::uint64_t id;
    UniqueFd fd;
    rotctl::Session session;
    QSocketNotifier* reading = nullptr;
    QSocketNotifier* writing = nullptr;
    std::uint64_t lastHeard = 0; // the server's activity count when it came or last sent bytes
    std::string unread; // read from the socket, left for the next turn
    std::string unsent; // replies the kernel has not taken yet
    bool turnQueued = false;
    // The far end sent its last byte: a half-close (answered to the end) or a close (found out
    // when a reply meets the reset).
    bool ended = false;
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

    // How many bytes at the front hold at most `lines` whole lines; the rest waits for the next
    // turn. A tail without a line end goes with them (the session keeps it).
    std::size_t TurnLength(const std::string& unread, int lines)
    {
        std::size_t take = 0;
        for (int i = 0; i < lines; ++i) {
            const std::size_t end = unread.find_first_of("\r\n", take);
            if (end == std::string::npos)
                return unread.size();
            take = end + 1;
        }
        return take;
    }

} // namespace

RotctlServer::RotctlServer(rotctl::Rotator& rotator, QObject* parent)
    : QObject(parent)
    , rotator_(rotator)
{
}

RotctlServer::~RotctlServer()
{
    // The notifiers go before their sockets close.
    if (accepting_)
        accepting_->setEnabled(false);
    for (auto& client : clients_) {
        client->reading->setEnabled(false);
        client->writing->setEnabled(false);
    }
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

    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&bound), &length);
    address_ = address;
    address_->port = ntohs(at.family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                                 : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    listener_ = std::move(fd);
    accepting_ = new QSocketNotifier(listener_.Get(), QSocketNotifier::Read, this);
    connect(accepting_, &QSocketNotifier::activated, this, [this] { Accept(); });
    acceptPause_ = new QTimer(this);
    acceptPause_->setSingleShot(true);
    acceptPause_->setInterval(kAcceptPauseMs);
    connect(acceptPause_, &QTimer::timeout, this, [this] { accepting_->setEnabled(true); });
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
    return static_cast<int>(clients_.size());
}

void RotctlServer::Accept()
{
    bool changed = false;
    for (;;) {
        UniqueFd fd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // The waiting connection keeps the listener readable: without a rest its notifier
            // would wake the window again at once, for ever.
            if (OutOfDescriptors(errno)) {
                accepting_->setEnabled(false);
                acceptPause_->start();
            }
            break; // EAGAIN: none left; anything else: the next wake-up
        }
        if (Clients() >= kMaxClients)
            RemoveGone();
        if (Clients() >= kMaxClients)
            EvictLongestIdle();
        // Replies are small and awaited one by one: send each at once. Keep what the kernel
        // holds for a client that does not read near the limit we count.
        SetOption(fd.Get(), IPPROTO_TCP, TCP_NODELAY, 1);
        SetOption(fd.Get(), SOL_SOCKET, SO_SNDBUF, 16 * 1024);
        const std::uint64_t id = nextId_++;
        auto client = std::make_unique<Client>(id, std::move(fd), rotator_);
        client->lastHeard = ++activity_;
        client->reading = new QSocketNotifier(client->fd.Get(), QSocketNotifier::Read, this);
        client->writing = new QSocketNotifier(client->fd.Get(), QSocketNotifier::Write, this);
        client->writing->setEnabled(false);
        connect(client->reading, &QSocketNotifier::activated, this, [this, id] { Serve(id); });
        connect(client->writing, &QSocketNotifier::activated, this, [this, id] { Writable(id); });
        clients_.push_back(std::move(client));
        changed = true;
    }
    if (changed && OnClientsChanged)
        OnClientsChanged();
}

void RotctlServer::EvictLongestIdle()
{
    const auto idlest = std::min_element(clients_.begin(), clients_.end(),
        [](const auto& a, const auto& b) { return a->lastHeard < b->lastHeard; });
    if (idlest != clients_.end())
        Remove((*idlest)->id);
}

RotctlServer::Client* RotctlServer::Find(std::uint64_t id)
{
    for (auto& client : clients_)
        if (client->id == id)
            return client.get();
    return nullptr;
}

void RotctlServer::Serve(std::uint64_t id)
{
    Client* client = Find(id);
    if (!client)
        return;
    client->turnQueued = false;
    // A client that closed (not half-closed) has its commands dropped: nobody waits for them.
    // Asked only of bytes read in an earlier turn: a turn that reads afresh learns it from the
    // read or from its reply's send, one system call fewer for every request.
    const bool fresh = client->unread.empty() && !client->ended;
    if (!fresh && PeerGone(client->fd.Get()))
        return Remove(id);
    if (fresh) {
        std::array<char, kReadChunk> chunk;
        const ssize_t n = ::recv(client->fd.Get(), chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (n > 0) {
            client->unread.assign(chunk.data(), static_cast<std::size_t>(n));
            client->lastHeard = ++activity_;
        } else if (n == 0)
            client->ended = true;
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return Remove(id);
    }

    const std::size_t take = TurnLength(client->unread, kLinesPerTurn);
    client->unsent += client->session.Receive(std::string_view(client->unread).substr(0, take));
    client->unread.erase(0, take);
    if (client->session.Refused())
        return Remove(id);
    if (!Flush(*client))
        return Remove(id);
    if (client->unsent.size() > kMaxUnread)
        return Remove(id); // it does not read its replies: nothing more it sent is done

    if (client->session.Closed()) {
        // The replies before the quit still go out; nothing more is read.
        client->unread.clear();
        client->ended = true;
    }
    if (!client->unread.empty())
        return QueueTurn(*client);
    if (client->ended) {
        client->reading->setEnabled(false);
        if (client->unsent.empty())
            Remove(id);
        return;
    }
    client->reading->setEnabled(true);
}

void RotctlServer::QueueTurn(Client& client)
{
    // Its notifier rests while the bytes already read wait for their turn.
    client.reading->setEnabled(false);
    if (client.turnQueued)
        return;
    client.turnQueued = true;
    // The rest waits for the next turn of the event loop, after the window's own events.
    QMetaObject::invokeMethod(
        this, [this, id = client.id] { Serve(id); }, Qt::QueuedConnection);
}

bool RotctlServer::Flush(Client& client)
{
    std::size_t sent = 0;
    while (sent < client.unsent.size()) {
        const ssize_t n = ::send(client.fd.Get(), client.unsent.data() + sent,
            client.unsent.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        else
            return false;
    }
    client.unsent.erase(0, sent);
    client.writing->setEnabled(!client.unsent.empty());
    return true;
}

void RotctlServer::Writable(std::uint64_t id)
{
    Client* client = Find(id);
    if (!client)
        return;
    if (!Flush(*client))
        return Remove(id);
    // A client that ended waits only for its last replies to go.
    if (client->ended && client->unsent.empty() && client->unread.empty() && !client->turnQueued)
        Remove(id);
}

void RotctlServer::Remove(std::uint64_t id)
{
    const auto it = std::find_if(
        clients_.begin(), clients_.end(), [id](const auto& client) { return client->id == id; });
    if (it == clients_.end())
        return;
    // Called from a notifier's own signal: it is stopped now and deleted later.
    for (QSocketNotifier* notifier : { (*it)->reading, (*it)->writing }) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    clients_.erase(it);
    if (OnClientsChanged)
        OnClientsChanged();
}

void RotctlServer::RemoveGone()
{
    std::vector<std::uint64_t> gone;
    for (const auto& client : clients_)
        if (PeerGone(client->fd.Get()))
            gone.push_back(client->id);
    for (const std::uint64_t id : gone)
        Remove(id);
}

} // namespace zoravek
