// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rotctld-compatible TCP server. It runs on the window's thread, so network commands, clicks
// and reports reach the one serial line in the order they came. Plain non-blocking sockets, woken
// by socket notifiers as the serial port is.

#include "core/unique_fd.h"
#include "net/listen.h"
#include "net/rotctl.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace zoravek {

class RotctlServer : public QObject
{
    Q_OBJECT
public:
    // When every place is taken, the client that has sent nothing for the longest makes room:
    // a station program that comes later always gets in.
    static constexpr int kMaxClients = 32;
    // Out of descriptors, accepting rests this long before it tries again, rather than waking at
    // once for the same waiting connection.
    static constexpr int kAcceptPauseMs = 250;
    // Replies a client has not read, held here; past this the client is disconnected.
    static constexpr std::size_t kMaxUnread = 64 * 1024;
    // What one client's turn may take on, so that a busy client cannot hold up the window: a
    // chunk read from the socket, and of it at most so many commands.
    static constexpr std::size_t kReadChunk = 4096;
    static constexpr int kLinesPerTurn = 16;

    explicit RotctlServer(rotctl::Rotator& rotator, QObject* parent = nullptr);
    ~RotctlServer() override;

    // Starts listening; raises Exception with the reason when the address cannot be taken.
    void Listen(const rotctl::ListenAddress& address);
    // Where it listens, with the port it got ("127.0.0.1:4533"); nullopt when not listening.
    std::optional<std::string> Address() const;
    std::uint16_t Port() const;
    int Clients() const;

    // Called when a client comes or goes.
    std::function<void()> OnClientsChanged;

private:
    struct Client;
    void Accept();
    // The connection that has waited longest for a command from its program is closed.
    void EvictLongestIdle();
    // One turn for a client: a chunk of what it sent, and its replies.
    void Serve(std::uint64_t id);
    void QueueTurn(Client& client);
    void Writable(std::uint64_t id);
    // Sends what the kernel takes; false when the client has really gone.
    bool Flush(Client& client);
    // Closes the connection; whatever it sent and is not yet carried out is dropped.
    void Remove(std::uint64_t id);
    // Removes the clients whose far end has closed or reset the connection.
    void RemoveGone();
    Client* Find(std::uint64_t id);

    rotctl::Rotator& rotator_;
    UniqueFd listener_;
    QSocketNotifier* accepting_ = nullptr;
    QTimer* acceptPause_ = nullptr;
    std::optional<rotctl::ListenAddress> address_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::uint64_t nextId_ = 1;
    // Counts connections made and reads that brought bytes: a client's stamp from it tells who
    // has been idle longest, without a clock.
    std::uint64_t activity_ = 0;
};

} // namespace zoravek
