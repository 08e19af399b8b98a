// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rotctld-compatible TCP server. Its sockets are served off the window's thread: a thread
// accepts, and each connection has a thread of its own that reads, splits and parses its lines
// and sends its replies. What turns or stops the antenna (set_pos, stop, park) is handed to the
// window's thread in the order it came from all clients and carried out there, so network
// commands, clicks and reports still reach the one serial line in one order; the station and the
// rotator are only ever called on the window's thread. Queries that only read (get_pos,
// dump_state, get_info) are answered on the connection's thread from what the window's thread
// last published (Publish), unless that connection still has a command with the window's thread:
// each connection's replies keep the order of its lines. A connection that goes on turning the
// antenna is read by the window's thread itself until it sends queries alone, so that its next
// command does not wait for two threads to wake.

#include "core/unique_fd.h"
#include "net/listen.h"
#include "net/rotctl.h"

#include <QObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QSocketNotifier;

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
    // What one read takes from a client's socket; its lines are done before the next read.
    static constexpr std::size_t kReadChunk = 4096;
    // What one client's turn on the window's thread may carry out, so that a busy client cannot
    // hold up the window.
    static constexpr int kLinesPerTurn = 16;

    // The rotator is called on the window's thread (the one that makes the server) only.
    explicit RotctlServer(rotctl::Rotator& rotator, QObject* parent = nullptr);
    // Every connection is closed and every thread of the server ended before it returns.
    ~RotctlServer() override;

    // Starts listening; raises Exception with the reason when the address cannot be taken.
    void Listen(const rotctl::ListenAddress& address);
    // Where it listens, with the port it got ("127.0.0.1:4533"); nullopt when not listening.
    std::optional<std::string> Address() const;
    std::uint16_t Port() const;
    // The clients connected, as last told to the window's thread (OnClientsChanged).
    int Clients() const;

    // What the queries read (the azimuth or count, silent, the range, the elevations) may have
    // changed: read it from the rotator again for the connections' threads. Window's thread.
    void Publish();

    // For tests: runs around each wake-up's accepts, on the accepting thread, so that a test can
    // take the descriptors away just there. Set or cleared from any thread.
    void WrapAccepts(std::function<void(const std::function<void()>& accept)> wrap);

    // Called on the window's thread when a client comes or goes.
    std::function<void()> OnClientsChanged;

    // What the rotator tells the queries: read on the window's thread, answered from elsewhere.
    struct Readings
    {
        std::optional<std::int32_t> azimuth;
        bool silent = false;
        std::optional<double> elevation;
        std::optional<rotctl::ElevationRange> elevations;
        std::optional<RotatorRange> range;
        bool operator==(const Readings&) const = default;
    };

private:
    struct Connection;
    void Accepting();
    // Takes every waiting connection; true when the system had no descriptor for one.
    bool AcceptAll();
    void Serve(const std::shared_ptr<Connection>& connection);
    // One connection's lines that only read, answered here from the readings; the first line that
    // turns the antenna and every line after it go to the window's thread.
    void Answer(const std::shared_ptr<Connection>& connection, std::string_view bytes);
    void HandOver(const std::shared_ptr<Connection>& connection);

    // The window's thread: a turn for each connection with commands waiting.
    void CarryOut();
    // How a connection's turn ended: more commands wait for another turn; the window's thread
    // keeps reading it; or it goes back to its own thread.
    enum class TurnEnd { More, Keep, Back };
    TurnEnd Turn(Connection& connection);
    // Acts on how the turn ended; true when the connection is to have another turn.
    bool Turned(const std::shared_ptr<Connection>& connection, TurnEnd end);
    void Later(const std::vector<std::shared_ptr<Connection>>& connections);
    void Keep(const std::shared_ptr<Connection>& connection);
    void Release(const std::shared_ptr<Connection>& connection);
    // A connection the window's thread keeps has sent more.
    void Read(Connection* connection);
    void Ended(const std::shared_ptr<Connection>& connection);
    void TellClients();
    void Wake(int fd);
    Readings ReadRotator() const;

    rotctl::Rotator& rotator_;
    std::optional<rotctl::ListenAddress> address_;
    UniqueFd listener_;
    UniqueFd stopAccepting_; // an event that wakes the accepting thread to end
    UniqueFd commandsWaiting_; // an event that wakes the window's thread for commands
    QSocketNotifier* commandsNotifier_ = nullptr;
    std::thread accepting_;
    std::mutex wrapMutex_;
    std::function<void(const std::function<void()>&)> wrapAccepts_;
    std::atomic<std::uint64_t> activity_ = 0; // connections made and reads that brought bytes
    int clients_ = 0; // window's thread
    // The connections whose sockets the window's thread reads now, each with its notifier.
    std::vector<std::shared_ptr<Connection>> kept_;

    mutable std::mutex readingsMutex_;
    Readings readings_; // what the connections' threads answer from
    Readings published_; // the window's thread's copy of the same, to see what changed

    // The connections and their threads.
    std::mutex connectionsMutex_;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::vector<std::thread> ended_; // threads of connections gone, to be joined
    std::uint64_t nextId_ = 1;
    bool stopping_ = false;

    // Connections with commands for the window's thread, in the order they came.
    std::mutex waitingMutex_;
    std::deque<std::shared_ptr<Connection>> waiting_;
    bool clientsChanged_ = false;
};

} // namespace zoravek
