// SPDX-License-Identifier: GPL-3.0-or-later
// The rotctld server's threads against a rotator on the window's thread: clients on threads of
// their own poll and command at once, the window's thread publishes what changes, and the server
// goes while they flood. Built with ThreadSanitizer too.

#include "net/server.h"

#include "tests/support/loopback.h"
#include "tests/support/qtwait.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zoravek;
using namespace zoravek::testing;

namespace {

// A rotator that is wherever it was last sent; every call is checked to come on the window's
// thread, and the azimuths are kept in the order they reached it.
class InstantRotator : public rotctl::Rotator
{
public:
    bool Point(std::int32_t azimuth, std::optional<double>) override
    {
        Called();
        azimuth_ = azimuth;
        pointed.push_back(azimuth);
        return true;
    }
    std::optional<rotctl::ElevationRange> Elevations() const override
    {
        Called();
        return std::nullopt;
    }
    std::optional<double> Elevation() const override
    {
        Called();
        return std::nullopt;
    }
    bool Stop() override
    {
        Called();
        return true;
    }
    rotctl::Code Park() override
    {
        Called();
        return rotctl::kNotImplemented;
    }
    std::optional<std::int32_t> Azimuth() const override
    {
        Called();
        return azimuth_;
    }
    bool Silent() const override
    {
        Called();
        return false;
    }

    std::int32_t azimuth_ = 0;
    std::vector<std::int32_t> pointed;
    mutable std::atomic<int> elsewhere = 0; // calls that came on another thread

private:
    void Called() const { elsewhere += QThread::currentThread() != qApp->thread(); }
};

// A blocking client socket, for a thread of the test's own.
class Socket
{
public:
    explicit Socket(std::uint16_t port)
    {
        fd_ = zoravek::testing::ConnectLoopback(port, connected_);
    }
    ~Socket() { ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool Connected() const { return connected_; }
    bool Send(const std::string& text)
    {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL)
            == static_cast<ssize_t>(text.size());
    }
    // The next `lines` lines; nullopt when the server closes first.
    std::optional<std::string> Lines(int lines)
    {
        std::string text;
        while (lines > 0) {
            char c;
            if (::recv(fd_, &c, 1, 0) != 1)
                return std::nullopt;
            text += c;
            lines -= c == '\n';
        }
        return text;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string Position(std::int32_t azimuth)
{
    return std::to_string(azimuth) + ".00\n0.00\n";
}

class Server : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<RotctlServer>(rotator);
        server->OnClientsChanged = [this] {
            told.push_back(server->Clients());
            elsewhere += QThread::currentThread() != qApp->thread();
        };
        server->Listen({ "127.0.0.1", 0 });
        port = server->Port();
    }

    InstantRotator rotator;
    std::unique_ptr<RotctlServer> server;
    std::uint16_t port = 0;
    std::vector<int> told; // Clients() each time a client came or went
    int elsewhere = 0;
};

// Pollers are answered from what the window's thread publishes while others turn the antenna:
// a client's set_pos is answered before its get_pos that came after it, and that get_pos sees
// where the set_pos sent the antenna.
TEST_F(Server, PollersAndCommandsAtOnceEachInTheirOrder)
{
    constexpr int kPollers = 16;
    constexpr int kCommanders = 4;
    constexpr int kCommands = 50;
    std::atomic<int> done = 0;
    std::atomic<int> bad = 0;
    std::atomic<bool> stop = false;
    std::vector<std::thread> clients;
    for (int i = 0; i < kPollers; ++i)
        clients.emplace_back([&] {
            Socket socket(port);
            bad += !socket.Connected();
            while (socket.Connected() && !stop) {
                const auto reply = socket.Send("p\n") ? socket.Lines(2) : std::nullopt;
                bad += !reply || !reply->ends_with(".00\n0.00\n");
                if (!reply)
                    break;
            }
            ++done;
        });
    for (int k = 0; k < kCommanders; ++k)
        clients.emplace_back([&, k] {
            Socket socket(port);
            bad += !socket.Connected();
            for (int i = 0; i < kCommands && socket.Connected(); ++i) {
                // Each commander has azimuths of its own: 1..50, 101..150, ...
                const int azimuth = 100 * k + 1 + i;
                const std::string line = "P " + std::to_string(azimuth) + " 0\n";
                const auto reply = socket.Send(line + "p\n") ? socket.Lines(3) : std::nullopt;
                bad += reply != "RPRT 0\n" + Position(azimuth);
            }
            ++done;
        });

    ASSERT_TRUE(WaitFor([&] { return done >= kCommanders || bad > 0; }));
    stop = true;
    ASSERT_TRUE(WaitFor([&] { return done == kPollers + kCommanders; }));
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(rotator.elsewhere, 0) << "the rotator was called off the window's thread";

    // Every commander's azimuths reached the rotator in the order it sent them.
    ASSERT_EQ(rotator.pointed.size(), std::size_t { kCommanders * kCommands });
    for (int k = 0; k < kCommanders; ++k) {
        std::vector<std::int32_t> own;
        for (const std::int32_t azimuth : rotator.pointed)
            if (azimuth / 100 == k)
                own.push_back(azimuth);
        EXPECT_TRUE(std::is_sorted(own.begin(), own.end())) << "commander " << k;
    }

    // The clients that came and went were told on the window's thread, the last with none left.
    ASSERT_TRUE(WaitFor([&] { return server->Clients() == 0; }));
    EXPECT_EQ(elsewhere, 0);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 0);
}

// What the window's thread publishes is what the next query reads.
TEST_F(Server, QueriesReadWhatWasPublished)
{
    Socket socket(port);
    ASSERT_TRUE(socket.Connected());
    for (const std::int32_t azimuth : { 10, 200, 359 }) {
        SCOPED_TRACE(azimuth);
        rotator.azimuth_ = azimuth;
        server->Publish();
        ASSERT_TRUE(socket.Send("p\n"));
        EXPECT_EQ(socket.Lines(2), Position(azimuth));
    }
}

// The window closes while clients flood it with queries and commands: every thread of the server
// ends, every client sees its connection close, and nothing is called once the server is gone.
// With more clients than places, connections are let go and made again all the while.
TEST_F(Server, GoesWhileClientsFlood)
{
    for (const int clientCount : { 16, RotctlServer::kMaxClients + 8 }) {
        SCOPED_TRACE(clientCount);
        if (!server) {
            server = std::make_unique<RotctlServer>(rotator);
            server->Listen({ "127.0.0.1", 0 });
            port = server->Port();
        }
        std::atomic<int> answered = 0;
        std::atomic<int> closed = 0;
        std::vector<std::thread> clients;
        for (int i = 0; i < clientCount; ++i)
            clients.emplace_back([&, i] {
                const std::string ask = i % 2 ? "p\n" : "P 90 0\n";
                const int lines = i % 2 ? 2 : 1;
                // Until the server is gone: a client let go comes again at once.
                for (;;) {
                    Socket socket(port);
                    if (!socket.Connected())
                        break;
                    while (socket.Send(ask) && socket.Lines(lines))
                        ++answered;
                }
                ++closed;
            });
        ASSERT_TRUE(WaitFor([&] { return answered > 20 * clientCount; }));
        server.reset();
        for (auto& client : clients)
            client.join();
        EXPECT_EQ(closed, clientCount);
        EXPECT_EQ(rotator.elsewhere, 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
