// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rotctld-compatible TCP server. It runs on the window's thread, so network commands, clicks
// and reports reach the one serial line in the order they came.

#include "net/listen.h"
#include "net/rotctl.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace zoravek {

class RotctlServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxClients = 32;
    // Replies a client has not read, held here; past this the client is disconnected.
    static constexpr qint64 kMaxUnread = 64 * 1024;
    // What one client's turn may take on, so that a busy client cannot hold up the window: a
    // chunk read from the socket, and of it at most so many commands.
    static constexpr qint64 kReadChunk = 4096;
    static constexpr int kLinesPerTurn = 16;

    explicit RotctlServer(rotctl::Rotator& rotator, QObject* parent = nullptr);
    ~RotctlServer() override;

    // Starts listening; raises Exception with the reason when the address cannot be taken.
    void Listen(const rotctl::ListenAddress& address);
    // Where it listens, with the port it got ("127.0.0.1:4533"); nullopt when not listening.
    std::optional<std::string> Address() const;
    quint16 Port() const;
    int Clients() const;

    // Called when a client comes or goes.
    std::function<void()> OnClientsChanged;

private:
    struct Client;
    void Accept();
    // One turn for a client: a chunk of what it sent, and its replies.
    void Serve(QTcpSocket* socket);
    void QueueTurn(Client& client);
    // The client went away; it is removed once what it sent has been carried out.
    void Drop(QTcpSocket* socket);
    void Remove(QTcpSocket* socket);
    Client* Find(QTcpSocket* socket);

    rotctl::Rotator& rotator_;
    QTcpServer* server_;
    std::optional<rotctl::ListenAddress> address_;
    std::vector<std::unique_ptr<Client>> clients_;
};

} // namespace zoravek
