// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/server.h"

#include "core/errors.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <array>

namespace zoravek {

struct RotctlServer::Client
{
    Client(QTcpSocket* s, rotctl::Rotator& rotator)
        : socket(s)
        , session(rotator)
    {
    }
    QTcpSocket* socket;
    rotctl::Session session;
    std::string unread; // read from the socket, left for the next turn
    bool turnQueued = false;
    // The client has gone: what it sent before is still carried out, its replies are dropped.
    bool gone = false;
};

namespace {

    QHostAddress HostAddress(const std::string& host)
    {
        if (host == "localhost")
            return QHostAddress(QHostAddress::LocalHost);
        return QHostAddress(QString::fromStdString(host));
    }

    std::string Reason(QAbstractSocket::SocketError error, const std::string& where)
    {
        switch (error) {
        case QAbstractSocket::AddressInUseError:
            return "адрес " + where + " уже занят другой программой (например, rotctld)";
        case QAbstractSocket::SocketAccessError:
            return "нет прав принимать соединения на " + where;
        case QAbstractSocket::SocketAddressNotAvailableError:
            return "адреса " + where + " нет на этом компьютере";
        default:
            return "не удаётся принимать соединения на " + where;
        }
    }

} // namespace

RotctlServer::RotctlServer(rotctl::Rotator& rotator, QObject* parent)
    : QObject(parent)
    , rotator_(rotator)
    , server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, [this] { Accept(); });
}

RotctlServer::~RotctlServer()
{
    for (auto& client : clients_) {
        client->socket->disconnect(this);
        client->socket->abort();
    }
}

void RotctlServer::Listen(const rotctl::ListenAddress& address)
{
    if (!server_->listen(HostAddress(address.host), address.port))
        throw Exception(Reason(server_->serverError(), rotctl::ShowListen(address)));
    address_ = address;
    address_->port = server_->serverPort();
}

std::optional<std::string> RotctlServer::Address() const
{
    if (!address_)
        return std::nullopt;
    return rotctl::ShowListen(*address_);
}

quint16 RotctlServer::Port() const
{
    return server_->serverPort();
}

int RotctlServer::Clients() const
{
    return static_cast<int>(std::count_if(
        clients_.begin(), clients_.end(), [](const auto& client) { return !client->gone; }));
}

void RotctlServer::Accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (Clients() >= kMaxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Replies are small and awaited one by one: send each at once.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Keep what the kernel holds for a client that does not read near the limit we count.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16 * 1024);
        socket->setReadBufferSize(kReadChunk);
        clients_.push_back(std::make_unique<Client>(socket, rotator_));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); });
        if (OnClientsChanged)
            OnClientsChanged();
        // Bytes may have come with the connection itself.
        if (socket->bytesAvailable() > 0)
            Serve(socket);
    }
}

RotctlServer::Client* RotctlServer::Find(QTcpSocket* socket)
{
    for (auto& client : clients_)
        if (client->socket == socket)
            return client.get();
    return nullptr;
}

void RotctlServer::Serve(QTcpSocket* socket)
{
    Client* client = Find(socket);
    if (!client)
        return;
    client->turnQueued = false;
    if (client->unread.empty()) {
        std::array<char, kReadChunk> chunk;
        const qint64 n = socket->read(chunk.data(), chunk.size());
        if (n > 0)
            client->unread.assign(chunk.data(), static_cast<std::size_t>(n));
    }
    std::size_t take = 0;
    for (int lines = 0; lines < kLinesPerTurn; ++lines) {
        const std::size_t end = client->unread.find_first_of("\r\n", take);
        take = end == std::string::npos ? client->unread.size() : end + 1;
        if (end == std::string::npos)
            break;
    }
    const std::string replies
        = client->session.Receive(std::string_view(client->unread).substr(0, take));
    client->unread.erase(0, take);

    const bool more
        = !client->session.Closed() && (!client->unread.empty() || socket->bytesAvailable() > 0);
    if (client->gone) {
        if (more)
            QueueTurn(*client);
        else
            Remove(socket);
        return;
    }
    if (!replies.empty()) {
        socket->write(replies.data(), static_cast<qint64>(replies.size()));
        // Out now, not at the next turn of the event loop.
        socket->flush();
        // A write can find the client gone; Drop has then taken over.
        client = Find(socket);
        if (!client || client->gone)
            return;
    }
    if (socket->bytesToWrite() > kMaxUnread) {
        // A client that does not read its replies: cut off, nothing more it sent is done.
        client->gone = true;
        socket->abort();
        Remove(socket);
        if (OnClientsChanged)
            OnClientsChanged();
        return;
    }
    if (client->session.Closed()) {
        // The replies before the quit still go out; nothing more is read.
        socket->disconnectFromHost();
        return;
    }
    if (more)
        QueueTurn(*client);
}

void RotctlServer::QueueTurn(Client& client)
{
    if (client.turnQueued)
        return;
    client.turnQueued = true;
    // The rest waits for the next turn of the event loop, after the window's own events.
    QMetaObject::invokeMethod(
        this, [this, socket = client.socket] { Serve(socket); }, Qt::QueuedConnection);
}

void RotctlServer::Drop(QTcpSocket* socket)
{
    Client* client = Find(socket);
    if (!client || client->gone)
        return;
    client->gone = true;
    if (OnClientsChanged)
        OnClientsChanged();
    // A script may send its commands and close at once ("echo P 90 0 | nc"): what it sent
    // before closing is still carried out.
    if (!client->session.Closed() && (!client->unread.empty() || socket->bytesAvailable() > 0))
        QueueTurn(*client);
    else
        Remove(socket);
}

void RotctlServer::Remove(QTcpSocket* socket)
{
    const auto it = std::find_if(clients_.begin(), clients_.end(),
        [socket](const auto& client) { return client->socket == socket; });
    if (it == clients_.end())
        return;
    clients_.erase(it);
    socket->deleteLater();
}

} // namespace zoravek
