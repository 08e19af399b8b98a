// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The web page's server on the window's event loop: Qt HttpServer and Qt WebSockets behind a
// listener of our own that counts and watches every connection.

#include "web/accounts.h"
#include "web/command.h"
#include "web/framer.h"
#include "web/sessions.h"
#include "web/throttle.h"
#include "web/webconfig.h"
#include "web/webhost.h"

#include <QByteArray>
#include <QFuture>
#include <QHttpServerResponse>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;

namespace zoravek::web {

class Server : public QObject, public WebServer
{
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxConnections = 64;
    // A client that sends nothing whole for this long is let go; a live one that answers no
    // ping for kLiveSilence too.
    static constexpr auto kSlow = std::chrono::seconds(30);
    static constexpr auto kPingAfter = std::chrono::seconds(20);
    static constexpr auto kLiveSilence = std::chrono::seconds(60);
    // At most ten live messages a second.
    static constexpr auto kPushGap = std::chrono::milliseconds(100);

    // Listens where config says, with TLS from its PEM files; raises Exception with the error
    // box's text when it cannot. now: the clock the idle times are read on (tests give theirs).
    Server(WebHost& host, const WebConfig& config, const std::string& accountsFile,
        std::function<Clock::time_point()> now = &Clock::now, QObject* parent = nullptr);
    ~Server() override;

    std::string Address() const override;
    std::uint16_t Port() const;
    // Connections open now, live ones included.
    std::size_t Connections() const;
    // Lets go of clients too slow or too long silent, and pings the quiet live ones; a timer
    // calls it every few seconds.
    void Sweep();

private:
    struct Client
    {
        QPointer<QTcpSocket> socket; // while it speaks HTTP
        QPointer<QWebSocket> live; // once it is live
        std::unique_ptr<RequestFramer> framer;
        Clock::time_point heard; // the last bytes that came
        Clock::time_point whole; // connected, or the last request that came whole
        std::size_t requests = 0;
        std::string token; // a live client's session
        Account who;
        QByteArray sent; // the last state it was sent
    };

    void Route();
    void Answer(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    QHttpServerResponse Page(const QHttpServerRequest& request);
    QHttpServerResponse Resource(const QString& name);
    QHttpServerResponse State(const QHttpServerRequest& request);
    QHttpServerResponse Map(const QHttpServerRequest& request);
    QHttpServerResponse Texts(const QHttpServerRequest& request);
    QFuture<QHttpServerResponse> Login(const QHttpServerRequest& request);
    QHttpServerResponse Logout(const QHttpServerRequest& request);
    static QHttpServerResponse LoginPage(const QString& message, int status);
    std::optional<Account> SessionOf(const QByteArray& cookies);
    // The session's account while the accounts file still holds it as it was at the login.
    std::optional<Account> SessionFor(const std::string& token);
    bool SameOrigin(const QByteArray& origin, const QByteArray& host) const;
    // What the listener sees first of every connection.
    void Watch(QTcpSocket* socket);
    void Heard(QTcpSocket* socket);
    int LookAtHead(std::string_view head);
    void Refuse(QTcpSocket* socket, int status);
    void LetGoOfIdlest();
    void Live();
    void Message(QWebSocket* socket, const QString& message);
    void Reply(QWebSocket* socket, const char* key, const std::string& text);
    Outcome Run(const Command& command, const Account& who);
    void Gone(QObject* object);
    // Sends each live client the state when it differs from what it has; true when any was sent.
    bool Push();
    void SchedulePush();
    std::vector<std::string> ConnectedNames() const;
    Client* Find(QObject* object);

    WebHost& host_;
    WebConfig config_;
    // What a login checked on a thread of the pool shares with the server, which outlives neither.
    struct Logins
    {
        explicit Logins(std::string file)
            : accounts(std::move(file))
        {
        }
        Accounts accounts; // safe on any thread
        std::mutex mutex; // guards the two below
        Sessions sessions;
        LoginThrottle throttle;
    };
    std::shared_ptr<Logins> logins_;
    std::function<Clock::time_point()> now_;
    QHttpServer* http_;
    QTcpServer* listener_;
    std::map<QObject*, Client> clients_;
    QTimer* sweep_;
    QTimer* pushGap_;
    QTimer* poll_;
    bool pushWaiting_ = false;
    bool pushQueued_ = false;
};

} // namespace zoravek::web
