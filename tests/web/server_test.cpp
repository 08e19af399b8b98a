// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's server with a window of its own making: login, sessions, Origin, the caps on
// what a client sends, the connections it keeps, the state and the commands, TLS.

#include "core/errors.h"
#include "tests/support/files.h"
#include "tests/web/web_client.h"
#include "web/server.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace zoravek::web {
namespace {

    using namespace std::chrono_literals;
    using testing::Answer;
    using testing::Ask;
    using testing::ParseAnswer;
    using testing::RawClient;
    using testing::WaitFor;

    // Stands in for the window behind the server. Every command is written to log in the order it
    // came, with the name it was asked under, so a test can compare the whole log with the strings
    // it expects. What the page is to show is set by writing to shown directly.
    class FakeHost : public WebHost
    {
    public:
        Shown Show() const override { return shown; }
        // A mapVersion of 0 gives an empty picture, so a test that asks for the map has to set a
        // version first.
        std::string MapPng() const override { return shown.mapVersion ? "PNG picture" : ""; }
        Outcome Turn(std::int32_t azimuth, const std::string& who) override
        {
            log.push_back(who + " turn " + std::to_string(azimuth));
            return {};
        }
        Outcome Click(int x, int y, const std::string& who) override
        {
            log.push_back(who + " click " + std::to_string(x) + "," + std::to_string(y));
            return {};
        }
        // Gives both kinds of reply a command can bring: the place "nowhere" returns an error,
        // anything else no error and a hint. The log entry is made before the choice, so a refused
        // aim is logged too.
        Outcome Aim(const std::string& what, bool longPath, const std::string& who) override
        {
            log.push_back(who + " aim " + what + (longPath ? " long" : ""));
            if (what == "nowhere")
                return { "not a place", {} };
            return { std::nullopt, "PM95: 54°" };
        }
        Outcome Stop(const std::string& who) override
        {
            log.push_back(who + " stop");
            return {};
        }
        Outcome Park(const std::string& who) override
        {
            log.push_back(who + " park");
            return {};
        }
        // Gets no name to log, unlike the commands, so its entry is only "readout x,y".
        std::string Readout(int x, int y) override
        {
            log.push_back("readout " + std::to_string(x) + "," + std::to_string(y));
            return "90°, 7 480 км";
        }
        // Keeps the server's callback so that a test can announce a change itself with tell().
        // Writing to shown announces nothing, and tell is empty until a server has registered.
        void Changed(std::function<void()> t) override { tell = std::move(t); }
        // The prefix makes a translated text differ from its source in a way a test can see:
        // "СТОП" becomes "EN СТОП".
        std::string English(const char* source) const override
        {
            return std::string("EN ") + source;
        }

        Shown shown;
        std::vector<std::string> log;
        std::function<void()> tell;
    };

    // The accounts are hashed once for every test: Argon2id is slow on purpose.
    class Accounts_ : public ::testing::Environment
    {
    public:
        // Leaves a file with one operator and one viewer. The Accounts object here is local; the
        // servers of the tests get only the path and open the file themselves.
        void SetUp() override
        {
            folder = std::make_unique<testing::TempFolder>("web-server");
            file = (folder->Path() / "web-users").string();
            Accounts accounts(file);
            accounts.Put("anna", Role::Operator, "anna's secret");
            accounts.Put("vera", Role::Viewer, "vera's secret");
        }
        // gtest calls this after the last test of the run, so the file is there for every server
        // the fixture starts.
        void TearDown() override { folder.reset(); }
        std::unique_ptr<testing::TempFolder> folder;
        std::string file;
    };
    // Set in main before the tests run. The fixture follows it without a check, so these tests
    // need that main and not a stock one.
    Accounts_* accountsFile = nullptr;

    // Each test gets its own host, clock and server on its own port; only the accounts file is
    // shared. Members are destroyed in reverse order, so host and now, declared before server,
    // outlive the server that uses them.
    class WebServer_ : public ::testing::Test
    {
    protected:
        // Port 0 lets the system pick a free port, so the real one is read back from the server
        // and the origin is built from it. SetUp starts a plain HTTP server; a test that needs
        // another configuration calls this again.
        void Start(WebConfig config = { "127.0.0.1", 0, {}, {} })
        {
            // The server reads the time through the lambda, so for it time passes only when a test
            // adds to now.
            server = std::make_unique<Server>(
                host, config, accountsFile->file, [this] { return now; });
            port = server->Port();
            // Scheme, host and port all belong to an origin, and the right host with another port
            // is refused. That is why this is made anew at each start.
            origin = std::string(config.Tls() ? "https" : "http")
                + "://127.0.0.1:" + std::to_string(port);
        }
        void SetUp() override { Start(); }

        // Gives the request line, Host and the lines in more, each of which must bring its own
        // CRLF. The blank line that ends the headers is left to the caller, who may still have
        // headers to add.
        std::string Head(
            const std::string& method, const std::string& path, const std::string& more = "") const
        {
            return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                + "\r\n" + more;
        }
        Answer Get(const std::string& path, const std::string& more = "")
        {
            return Ask(port, Head("GET", path, more) + "\r\n");
        }
        // Adds no Origin by itself, so that a test can leave it out or send a wrong one.
        // Content-Length is counted from the body, and an empty body is sent as length 0.
        Answer Post(const std::string& path, const std::string& body, const std::string& more)
        {
            return Ask(port,
                Head("POST", path, more)
                    + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                    + std::to_string(body.size()) + "\r\n\r\n" + body);
        }
        // Puts both values into the form as they are, so the caller must encode them:
        // "anna%27s+secret" stands for "anna's secret". The Origin is the right one, which leaves
        // name and password to decide the answer.
        Answer LogIn(const std::string& user, const std::string& password)
        {
            return Post(
                "/login", "user=" + user + "&password=" + password, "Origin: " + origin + "\r\n");
        }
        // The Cookie header of a session of user.
        std::string Session(const std::string& user)
        {
            // Knows the passwords of anna and vera only; any other name is tried with vera's. A
            // test with an account of its own has to build the cookie line itself.
            const Answer answer
                = LogIn(user, user == "anna" ? "anna%27s+secret" : "vera%27s+secret");
            // Only name=value goes back to the server; the attributes after the first semicolon
            // are meant for the browser. The result is a whole header line with its CRLF, ready to
            // be passed as more.
            const std::string cookie = answer.Header("set-cookie");
            return "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";
        }

        // Returns while the connection is still being made, so call Opened next. The string from
        // is sent as the Origin.
        std::unique_ptr<QWebSocket> Live(const std::string& cookie, const std::string& from)
        {
            auto socket = std::make_unique<QWebSocket>(QString::fromStdString(from));
            QNetworkRequest request(QUrl(
                QString::fromStdString("ws://127.0.0.1:" + std::to_string(port) + "/api/live")));
            // The cookie comes as a whole header line, but Qt wants the value alone: 8 characters
            // of "Cookie: " are cut in front and 2 of CRLF at the end, hence size minus 10. An
            // empty string sends no Cookie header.
            if (!cookie.empty())
                request.setRawHeader(
                    "Cookie", QByteArray::fromStdString(cookie.substr(8, cookie.size() - 10)));
            // Connected before open, so that the first message cannot be missed. The lambda holds
            // the plain pointer because the unique_ptr is moved out on return, while the socket
            // stays at the same address.
            QObject::connect(socket.get(), &QWebSocket::textMessageReceived,
                [this, s = socket.get()](
                    const QString& m) { messages[s].push_back(m.toStdString()); });
            socket->open(request);
            return socket;
        }
        // Waits for either outcome, so a refusal ends the wait at once instead of using up the
        // time limit. The second check then tells which of the two it was.
        bool Opened(QWebSocket& socket)
        {
            return WaitFor([&] {
                return socket.state() == QAbstractSocket::ConnectedState
                    || socket.state() == QAbstractSocket::UnconnectedState;
            }) && socket.state() == QAbstractSocket::ConnectedState;
        }
        // Needs at least one message: back() on an empty vector is undefined. Wait until messages
        // has an entry for the socket before calling this.
        QJsonObject LastMessage(QWebSocket* socket)
        {
            return QJsonDocument::fromJson(QByteArray::fromStdString(messages[socket].back()))
                .object();
        }

        FakeHost host;
        // Starts well past the clock's zero and moves only where a test adds to it, so an hour of
        // waiting costs no real time.
        std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point() + 100h;
        std::unique_ptr<Server> server;
        std::uint16_t port = 0;
        std::string origin;
        // The texts each live socket received, oldest first. An entry stays after its socket is
        // gone, so the pointer serves as a key and must not be followed.
        std::map<QWebSocket*, std::vector<std::string>> messages;
    };

    // Used on good answers and refusals alike. The values are compared whole, so a change to the
    // policy in the server has to be made here too.
    void ExpectSafeHeaders(const Answer& answer)
    {
        EXPECT_EQ(answer.Header("content-security-policy"),
            "default-src 'self'; img-src 'self' data: blob:; connect-src 'self'; "
            "frame-ancestors 'none'");
        EXPECT_EQ(answer.Header("referrer-policy"), "same-origin");
        EXPECT_EQ(answer.Header("x-content-type-options"), "nosniff");
    }

    // The order matters: each failed login starts a wait, and the clock is moved by hand wherever
    // the next attempt is meant to get through.
    TEST_F(WebServer_, LoginRightWrongAndSlowed)
    {
        const Answer right = LogIn("anna", "anna%27s+secret");
        EXPECT_EQ(right.status, 303);
        EXPECT_EQ(right.Header("location"), "/");
        const std::string cookie = right.Header("set-cookie");
        EXPECT_TRUE(cookie.starts_with("zoravek_session=")) << cookie;
        // "zoravek_session=" has 16 characters and the token 64, so what is left from position 80
        // on is the attributes. Over plain HTTP there is no Secure among them; the TLS test
        // expects it.
        EXPECT_EQ(cookie.substr(16 + 64), "; Path=/; HttpOnly; SameSite=Strict");
        EXPECT_EQ(right.Header("cache-control"), "no-store");
        ExpectSafeHeaders(right);

        // A wrong password and an unknown name read the same.
        const Answer wrong = LogIn("anna", "guess");
        EXPECT_EQ(wrong.status, 401);
        EXPECT_NE(wrong.body.find("Неверное имя или пароль"), std::string::npos);
        EXPECT_TRUE(wrong.Header("set-cookie").empty());
        ExpectSafeHeaders(wrong);
        // Lets the wait after the wrong password run out. Without this the next login, from the
        // same address, would be answered 429 and not 401.
        now += 1h;
        const Answer unknown = LogIn("nobody", "guess");
        EXPECT_EQ(unknown.status, 401);
        // The bodies must match to the letter, or the page would tell which names have an account.
        EXPECT_EQ(unknown.body, wrong.body);

        // At once again: slowed, even with the right password.
        const Answer slowed = LogIn("nobody", "anna%27s+secret");
        // The clock has not moved since nobody failed, so the wait is still running and the
        // attempt is turned away as too early.
        EXPECT_EQ(slowed.status, 429);
        EXPECT_GE(std::stoi(slowed.Header("retry-after")), 1);
        now += 1h;
        // Shows that the wait ends by itself: once the hour has passed, the right password works
        // again.
        EXPECT_EQ(LogIn("anna", "anna%27s+secret").status, 303);
    }

    // Follows one session from login to logout and asks for the same paths without a cookie, with
    // an invented one and with the real one.
    TEST_F(WebServer_, WhatNeedsASessionAsksForOne)
    {
        host.shown.mapVersion = 7;
        const std::string anna = Session("anna");
        for (const char* path : { "/api/state", "/api/map" }) {
            SCOPED_TRACE(path);
            const Answer without = Get(path);
            EXPECT_EQ(without.status, 401);
            ExpectSafeHeaders(without);
            // 64 letters have the length and the digits of a real token but were never handed out,
            // so the right form alone must not be enough.
            EXPECT_EQ(
                Get(path, "Cookie: zoravek_session=" + std::string(64, 'a') + "\r\n").status, 401);
            const Answer with = Get(path, anna);
            EXPECT_EQ(with.status, 200);
            EXPECT_EQ(with.Header("cache-control"), "no-store");
        }
        // The page: the login form without a session, the app with one.
        EXPECT_NE(Get("/").body.find("action=\"/login\""), std::string::npos);
        // Here a missing session is no error: the same path serves two pages, told apart by the
        // form's action attribute.
        EXPECT_EQ(Get("/", anna).body.find("action=\"/login\""), std::string::npos);

        const Answer map = Get("/api/map", anna);
        EXPECT_EQ(map.Header("content-type"), "image/png");
        EXPECT_EQ(map.body, "PNG picture");
        // Sends back the ETag of the answer before. The host's picture is the same as then, so the
        // server replies 304 and need not send it again.
        EXPECT_EQ(
            Get("/api/map", anna + "If-None-Match: " + map.Header("etag") + "\r\n").status, 304);

        // Logout ends the session.
        const Answer out = Post("/logout", "", anna + "Origin: " + origin + "\r\n");
        EXPECT_EQ(out.status, 303);
        // The old cookie is still sent here, so the 401 shows that the server itself has dropped
        // the session, whatever the browser keeps.
        EXPECT_EQ(Get("/api/state", anna).status, 401);
    }

    TEST_F(WebServer_, PostsFromElsewhereAreRefused)
    {
        const std::string anna = Session("anna");
        // The name and password are right, so a 403 can come only from the Origin.
        const std::string body = "user=anna&password=anna%27s+secret";
        // In turn: no Origin at all, the null origin, another host, and this host with another
        // port.
        for (const std::string from : { "", "Origin: null\r\n", "Origin: http://evil.example\r\n",
                 "Origin: http://127.0.0.1:1\r\n" }) {
            SCOPED_TRACE(from);
            EXPECT_EQ(Post("/login", body, from).status, 403);
            EXPECT_EQ(Post("/logout", "", anna + from).status, 403);
        }
        EXPECT_EQ(Get("/api/state", anna).status, 200); // the session lives on
    }

    TEST_F(WebServer_, LiveOnlyFromThePageWithASession)
    {
        const std::string anna = Session("anna");
        struct Case
        {
            const char* name;
            std::string cookie, from;
        };
        // Each case lacks exactly one thing and has the rest right, so a failure points to the
        // check that let it through.
        const std::vector<Case> refused = {
            { "no session", "", origin },
            { "another origin", anna, "http://evil.example" },
            { "no origin", anna, "" },
        };
        for (const Case& c : refused) {
            SCOPED_TRACE(c.name);
            auto socket = Live(c.cookie, c.from);
            EXPECT_FALSE(Opened(*socket));
            EXPECT_TRUE(messages[socket.get()].empty());
        }
        // A raw look at the refusal: no upgrade, a plain 403.
        const Answer raw = Get("/api/live",
            "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
            "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nOrigin: http://evil\r\n"
                + anna);
        // The cookie is valid and the upgrade headers are complete, which leaves the foreign
        // Origin as the only ground for refusal.
        EXPECT_EQ(raw.status, 403);

        auto socket = Live(anna, origin);
        ASSERT_TRUE(Opened(*socket));
        // The client has sent nothing yet: the server sends the state by itself as soon as the
        // connection is open.
        ASSERT_TRUE(WaitFor([&] { return !messages[socket.get()].empty(); }));
        EXPECT_EQ(LastMessage(socket.get())["user"].toString(), "anna");
    }

    TEST_F(WebServer_, AnAccountReplacedEndsItsSessions)
    {
        // A second Accounts object on the file the server uses. The server gets no call about the
        // change and has to notice it from the file. An account of its own keeps the sessions of
        // anna and vera out of this, though boris stays in the shared file afterwards.
        Accounts accounts(accountsFile->file);
        accounts.Put("boris", Role::Operator, "old");
        const std::string cookie = LogIn("boris", "old").Header("set-cookie");
        const std::string boris = "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";
        auto socket = Live(boris, origin);
        ASSERT_TRUE(Opened(*socket));
        ASSERT_EQ(Get("/api/state", boris).status, 200);

        // A new password after a leak: what the old one opened is shut.
        accounts.Put("boris", Role::Operator, "new");
        // The cookie is the same one that got 200 a moment ago; only the account behind it has
        // changed.
        EXPECT_EQ(Get("/api/state", boris).status, 401);
        host.log.clear();
        // Goes over a connection opened under the old password. Had the command been accepted, the
        // host would have logged a turn; instead the connection has to end and the log stay empty.
        socket->sendTextMessage(QStringLiteral(R"({"azimuth": 90})"));
        EXPECT_TRUE(WaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_TRUE(host.log.empty());
        EXPECT_EQ(Get("/api/state", Session("anna")).status, 200) << "other accounts keep theirs";
    }

    TEST_F(WebServer_, WhatAClientSendsIsCapped)
    {
        struct Case
        {
            const char* name;
            std::string request;
            int status;
        };
        // Just under 8 KiB: "/?" and 8172 letters make 8174, and with "GET " and " HTTP/1.1" the
        // line has 8187 bytes, 8189 with its CRLF.
        const std::string fits = "/?" + std::string(8 * 1024 - 20, 'a');
        // Each refusal has its own status. The two body cases send headers only: 4097 bytes are
        // announced but never sent, and a chunked body names no length, so the server has to
        // refuse before it reads a body.
        const std::vector<Case> cases = {
            { "request line", "GET /?" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414 },
            { "headers", Head("GET", "/", "X-Big: " + std::string(17 * 1024, 'b') + "\r\n\r\n"),
                431 },
            { "many headers",
                Head("GET", "/",
                    [] {
                        std::string many;
                        // Many short lines instead of one long one: each is small, but together
                        // they come to 32,890 bytes, so the cap has to count the headers as a
                        // whole.
                        for (int i = 0; i < 2000; ++i)
                            many += "X-" + std::to_string(i) + ": 1234567\r\n";
                        return many + "\r\n";
                    }()),
                431 },
            { "body", Head("POST", "/login", "Content-Length: 4097\r\n\r\n"), 413 },
            { "chunked body", Head("POST", "/login", "Transfer-Encoding: chunked\r\n\r\n"), 411 },
            { "a request line that fits", "GET " + fits + " HTTP/1.1\r\nHost: x\r\n\r\n", 200 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A connection for each case, since a refusal closes the one it came on.
            RawClient client(port);
            client.Send(c.request);
            ASSERT_TRUE(client.WaitForAnswer());
            const Answer answer = ParseAnswer(client.Got());
            EXPECT_EQ(answer.status, c.status);
            // After a refusal the rest of what the client sent cannot be read as a new request, so
            // the connection must close as well.
            if (c.status != 200) {
                ExpectSafeHeaders(answer);
                EXPECT_TRUE(client.WaitForClose());
            }
        }

        // A live message past 4 KiB ends the connection; one within is read.
        auto socket = Live(Session("anna"), origin);
        ASSERT_TRUE(Opened(*socket));
        socket->sendTextMessage(QStringLiteral("{\"aim\": \"%1\"}").arg(QString(5000, u'x')));
        EXPECT_TRUE(WaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
        // An aim that had been read would stand in the log, so an empty log shows the message was
        // dropped before it became a command.
        EXPECT_TRUE(host.log.empty());
    }

    TEST_F(WebServer_, NoPathReachesTheFileSystem)
    {
        // The same climb out of the folder written plainly, percent-encoded in full and in part,
        // and with a doubled slash, and besides these some plain file names. No session is sent,
        // yet the answer is 404 and not the 401 of /api/state.
        for (const char* path :
            { "/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/..%2f..%2fetc%2fpasswd",
                "/etc/passwd", "//etc/passwd", "/.%2e/login.html", "/web/index.html",
                "/index.html/..", "/api/../../etc/passwd", "/CMakeLists.txt" }) {
            SCOPED_TRACE(path);
            const Answer answer = Get(path);
            EXPECT_EQ(answer.status, 404);
            EXPECT_EQ(answer.body.find("root:"), std::string::npos);
            ExpectSafeHeaders(answer);
        }
    }

    TEST_F(WebServer_, SixtyFourConnectionsTheIdlestLetGo)
    {
        std::vector<std::unique_ptr<RawClient>> clients;
        // Fills the server up to its cap, each client a second after the one before, so that the
        // order of idleness is beyond doubt.
        for (std::size_t i = 0; i < Server::kMaxConnections; ++i) {
            now += 1s;
            clients.push_back(std::make_unique<RawClient>(port));
            // One letter of a request that never gets finished: the server has heard from the
            // client but has nothing to answer, and the connection stays taken.
            clients.back()->Send("G");
            // Waits until this client is counted before the clock moves on, or several could be
            // taken in at the same time.
            ASSERT_TRUE(WaitFor([&] { return server->Connections() == i + 1; }));
        }
        // The first one speaks again: the second is now the idlest.
        now += 1s;
        clients[0]->Send("E");
        ASSERT_TRUE(WaitFor([&] {
            clients[0]->Read();
            return true;
        }));
        ASSERT_TRUE(testing::RunQueued());
        now += 1s;
        // One connection more than the cap. It is served, and room is made by closing client 1: it
        // spoke at second 2, while client 0, from second 1, has spoken again since.
        RawClient newcomer(port);
        newcomer.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(newcomer.WaitForAnswer());
        EXPECT_EQ(ParseAnswer(newcomer.Got()).status, 200);
        EXPECT_TRUE(clients[1]->WaitForClose());
        // A sample of those that must stay: the one that spoke again, the next in line to go, and
        // the last to connect.
        for (std::size_t i : { std::size_t { 0 }, std::size_t { 2 }, clients.size() - 1 }) {
            clients[i]->Read();
            EXPECT_FALSE(clients[i]->Closed()) << i;
        }
        // One went and one came, so the server is exactly at its cap again.
        EXPECT_EQ(server->Connections(), Server::kMaxConnections);
    }

    TEST_F(WebServer_, SlowAndSilentClientsAreLetGo)
    {
        // Three kinds of client: one stuck in the middle of its headers, one answered and then
        // silent, and one with a live connection, to which a different limit applies.
        RawClient slow(port);
        slow.Send("GET / HTTP/1.1\r\nHo");
        RawClient keptAlive(port);
        keptAlive.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(keptAlive.WaitForAnswer());
        auto socket = Live(Session("anna"), origin);
        ASSERT_TRUE(Opened(*socket));

        // One second short of the limit, so the sweep must leave the slow client alone. Sweep is
        // called by hand because the test's clock sets off no timer.
        now += Server::kSlow - 1s;
        server->Sweep();
        ASSERT_TRUE(testing::RunQueued());
        slow.Read();
        EXPECT_FALSE(slow.Closed());

        // Now one second past the limit. The half-sent request and the idle connection both go,
        // while the live one stays.
        now += 2s;
        server->Sweep();
        EXPECT_TRUE(slow.WaitForClose());
        EXPECT_TRUE(keptAlive.WaitForClose());
        EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);

        // A live client that answers no ping for a minute.
        now += Server::kLiveSilence;
        server->Sweep();
        EXPECT_TRUE(WaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
    }

    TEST_F(WebServer_, TheStateAsThePageReadsIt)
    {
        const std::string anna = Session("anna");
        QJsonObject state
            = QJsonDocument::fromJson(QByteArray::fromStdString(Get("/api/state", anna).body))
                  .object();
        // A host that has reported nothing yet: these have no value, and the page gets null for
        // them and not a zero it might take for a bearing.
        for (const char* none : { "azimuth", "count", "target", "beam", "range" })
            EXPECT_TRUE(state[none].isNull()) << none;
        EXPECT_EQ(state["who"].toString(), "");

        // Filled by position, so this must follow the order of the fields in Shown.
        host.shown = Shown { 132, 492, 90, true, "Азимут: 132", "Порт занят", "open",
            "Web (anna) → 90°", 600, 500, 300, 250, 3, 400, 400, 60, std::pair(0, 540), -10,
            std::pair(260, 110), { { 1, "Европа", "270" } } };
        state = QJsonDocument::fromJson(QByteArray::fromStdString(Get("/api/state", anna).body))
                    .object();
        // Some of this does not come from the host: user and role belong to the session that asks,
        // and connected is empty because no live connection is open. The preset's number 1 turns
        // into the key "F1".
        const QJsonObject expected = QJsonDocument::fromJson(R"({
            "azimuth": 132, "count": 492, "target": 90, "moving": true,
            "status": "Азимут: 132", "problem": "Порт занят", "controller": "open",
            "who": "Web (anna) → 90°", "user": "anna", "role": "operator", "connected": [],
            "map": {"width": 600, "height": 500, "antenna": [300, 250], "version": 3},
            "image1": {"width": 400, "height": 400},
            "beam": 60, "range": {"from": 0, "to": 540}, "offset": -10, "clickPoint": [260, 110],
            "presets": [{"key": "F1", "name": "Европа", "target": "270"}]})")
                                         .object();
        // Compares whole objects, so a key too many fails just as a missing one does.
        EXPECT_EQ(state, expected) << QJsonDocument(state).toJson().toStdString();

        const std::string vera = Session("vera");
        auto socket = Live(vera, origin);
        ASSERT_TRUE(Opened(*socket));
        ASSERT_TRUE(WaitFor([&] { return !messages[socket.get()].empty(); }));
        EXPECT_EQ(LastMessage(socket.get())["role"].toString(), "viewer");
        // Only live connections count as connected: anna has a session too but has merely fetched
        // the state, so vera stands alone.
        EXPECT_EQ(LastMessage(socket.get())["connected"].toArray(), QJsonArray { "vera" });

        // The page's texts: English for a browser that reads English first.
        const auto texts = [&](const std::string& language) {
            return QJsonDocument::fromJson(
                QByteArray::fromStdString(
                    Get("/api/texts", "Accept-Language: " + language + "\r\n").body))
                .object()["СТОП"]
                .toString()
                .toStdString();
        };
        // The first language decides: en-GB counts as English, English in second place does not,
        // and a language that is neither gets the source text.
        EXPECT_EQ(texts("en-GB,en;q=0.9"), "EN СТОП");
        EXPECT_EQ(texts("ru,en;q=0.5"), "СТОП");
        EXPECT_EQ(texts("de"), "СТОП");
    }

    TEST_F(WebServer_, CommandsReachTheWindowAnsweredAsTheyWent)
    {
        auto socket = Live(Session("anna"), origin);
        ASSERT_TRUE(Opened(*socket));
        // Lets the first state arrive before any command is sent.
        ASSERT_TRUE(WaitFor([&] { return !messages[socket.get()].empty(); }));
        struct Case
        {
            const char* message;
            const char* log; // what the window was asked, none when nothing
            const char* answer; // the reply's key, none when none
        };
        // A full turn of 360 reaches the host as 0. A fraction of a degree, two commands in one
        // message and text that is not JSON are answered with an error and never reach the host.
        const Case cases[] = {
            { R"({"azimuth": 90})", "Web (anna) turn 90", nullptr },
            { R"({"azimuth": 360})", "Web (anna) turn 0", nullptr },
            { R"({"click": {"x": 123, "y": 45}})", "Web (anna) click 123,45", nullptr },
            { R"({"aim": "PM95", "long": true})", "Web (anna) aim PM95 long", "hint" },
            { R"({"aim": "nowhere"})", "Web (anna) aim nowhere", "error" },
            { R"({"stop": true})", "Web (anna) stop", nullptr },
            { R"({"park": true})", "Web (anna) park", nullptr },
            { R"({"azimuth": 90.5})", nullptr, "error" },
            { R"({"azimuth": 90, "stop": true})", nullptr, "error" },
            { "not json", nullptr, "error" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message);
            host.log.clear();
            const std::size_t before = messages[socket.get()].size();
            socket->sendTextMessage(QString::fromUtf8(c.message));
            // A command that went well without a hint brings no reply, so the log is then the only
            // sign that it has arrived.
            if (c.answer) {
                ASSERT_TRUE(WaitFor([&] {
                    // Looks at every message since the command and not just the newest, because a
                    // state may be pushed in between.
                    for (std::size_t i = before; i < messages[socket.get()].size(); ++i)
                        if (messages[socket.get()][i].find(std::string("\"") + c.answer + "\"")
                            != std::string::npos)
                            return true;
                    return false;
                }));
            } else {
                ASSERT_TRUE(WaitFor([&] { return !host.log.empty(); }));
            }
            // Compares the whole log: a good command has been passed on once, a bad one not at
            // all.
            EXPECT_EQ(
                host.log, c.log ? std::vector<std::string> { c.log } : std::vector<std::string> {});
        }

        // A viewer only sees.
        auto viewer = Live(Session("vera"), origin);
        ASSERT_TRUE(Opened(*viewer));
        host.log.clear();
        viewer->sendTextMessage(QStringLiteral(R"({"azimuth": 90})"));
        // The first state may arrive before the refusal, so this waits until the newest message is
        // the error.
        ASSERT_TRUE(WaitFor([&] {
            return !messages[viewer.get()].empty()
                && messages[viewer.get()].back().find("\"error\"") != std::string::npos;
        }));
        EXPECT_EQ(
            LastMessage(viewer.get())["error"].toString(), "Зритель не может поворачивать антенну");
        EXPECT_TRUE(host.log.empty());
        // The readout under the pointer turns nothing: a viewer asks too, and is told where.
        viewer->sendTextMessage(QStringLiteral(R"({"readout": {"x": 350, "y": 200}})"));
        ASSERT_TRUE(WaitFor([&] {
            return messages[viewer.get()].back().find("\"readout\"") != std::string::npos;
        }));
        // The reply repeats the x and y it was asked for, so the page can tell which place it
        // belongs to.
        EXPECT_EQ(LastMessage(viewer.get()),
            (QJsonObject { { "readout", "90°, 7 480 км" }, { "x", 350 }, { "y", 200 } }));
        EXPECT_EQ(host.log, std::vector<std::string> { "readout 350,200" });
    }

    TEST_F(WebServer_, ChangesArePushedAtMostTenASecond)
    {
        auto socket = Live(Session("anna"), origin);
        ASSERT_TRUE(Opened(*socket));
        ASSERT_TRUE(WaitFor([&] { return !messages[socket.get()].empty(); }));
        ASSERT_TRUE(testing::RunQueued());
        // Counted after the first state has come, so that only what the changes below bring is
        // measured.
        const std::size_t before = messages[socket.get()].size();
        // Twenty reports at once: the first goes out, the rest as one, the newest.
        for (int azimuth = 1; azimuth <= 20; ++azimuth) {
            host.shown.azimuth = azimuth;
            host.tell();
        }
        // Waits for 20, the last value set: reports may be merged, but the newest must not be
        // lost.
        ASSERT_TRUE(WaitFor([&] { return LastMessage(socket.get())["azimuth"].toInt() == 20; }));
        EXPECT_LE(messages[socket.get()].size() - before, 2u);
        // Nothing new, nothing sent.
        host.tell();
        ASSERT_TRUE(testing::RunQueued());
        EXPECT_EQ(LastMessage(socket.get())["azimuth"].toInt(), 20);
    }

    TEST_F(WebServer_, TlsWithTheOperatorsCertificate)
    {
        testing::TempFolder folder("web-tls");
        const std::string cert = (folder.Path() / "cert.pem").string();
        const std::string key = (folder.Path() / "key.pem").string();
        // Makes a self-signed certificate and a key without a passphrase. The paths are quoted for
        // the shell, and whatever openssl prints as errors is thrown away.
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost "
                                 "-days 2 -keyout '"
            + key + "' -out '" + cert + "' 2>/dev/null";
        if (std::system(make.c_str()) != 0)
            GTEST_SKIP() << "no openssl to make a certificate with";
        // The plain server goes first. Start alone would build the new one while the old one was
        // still running on the same host.
        server.reset();
        // With a certificate and a key the configuration counts as TLS, so origin now begins with
        // https, as the login below needs.
        Start({ "127.0.0.1", 0, cert, key });

        QSslSocket socket;
        // The certificate is signed by no authority the client knows, so verification would end
        // the connection before anything was tested.
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        std::string got;
        // An answer may arrive in several pieces, so they are joined until the blank line after
        // the headers is there.
        QObject::connect(
            &socket, &QSslSocket::readyRead, [&] { got += socket.readAll().toStdString(); });
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(WaitFor([&] { return socket.isEncrypted(); }))
            << socket.errorString().toStdString();
        const std::string body = "user=anna&password=anna%27s+secret";
        socket.write(QByteArray::fromStdString(Head("POST", "/login",
            "Origin: " + origin + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
                + body)));
        ASSERT_TRUE(WaitFor([&] { return got.find("\r\n\r\n") != std::string::npos; }));
        const Answer answer = ParseAnswer(got);
        EXPECT_EQ(answer.status, 303);
        // The same attributes as over plain HTTP, with Secure added, which keeps the browser from
        // sending the cookie unencrypted.
        EXPECT_TRUE(answer.Header("set-cookie").ends_with("; HttpOnly; SameSite=Strict; Secure"))
            << answer.Header("set-cookie");

        // Plain HTTP to it gets nothing served.
        const Answer plain = Get("/");
        EXPECT_EQ(plain.status, 0);
    }

} // namespace
} // namespace zoravek::web

int main(int argc, char** argv)
{
    // Qt's sockets and timers need an application object for their events, so it is made before
    // any test and outlives them all.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // gtest owns the environment once it is added and deletes it itself, so there is no delete
    // here. It has to be added before RUN_ALL_TESTS, which calls its SetUp.
    zoravek::web::accountsFile = new zoravek::web::Accounts_;
    ::testing::AddGlobalTestEnvironment(zoravek::web::accountsFile);
    return RUN_ALL_TESTS();
}
