// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/server.h"

#include "core/errors.h"
#include "core/filereader.h"
#include "core/text.h"
#include "web/pagetexts.h"
#include "web/state.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <set>

namespace zoravek::web {

namespace {
    using Status = QHttpServerResponder::StatusCode;

    const QByteArray kCookie = "zoravek_session";
    constexpr std::size_t kMaxPem = 1 << 20;

    // Headers of every answer: the page loads nothing from elsewhere and is framed nowhere.
    const std::pair<const char*, const char*> kEveryAnswer[] = {
        { "Content-Security-Policy",
            "default-src 'self'; img-src 'self' data: blob:; connect-src 'self'; "
            "frame-ancestors 'none'" },
        { "Referrer-Policy", "same-origin" },
        { "X-Content-Type-Options", "nosniff" },
    };

    // An answer of status and common headers alone, used mostly for refusals.
    QHttpServerResponse Plain(Status status)
    {
        QHttpServerResponse response(status);
        for (const auto& [name, value] : kEveryAnswer)
            response.setHeader(name, value);
        return response;
    }

    // Adds the common headers to an answer with a body. loggedIn also stands for pages that depend
    // on the session, such as the login form, which must not be shown again from a cache after a
    // login.
    QHttpServerResponse With(QHttpServerResponse response, bool loggedIn)
    {
        for (const auto& [name, value] : kEveryAnswer)
            response.setHeader(name, value);
        // What needs a login is never kept by a browser or a proxy.
        if (loggedIn)
            response.setHeader("Cache-Control", "no-store");
        return response;
    }

    QByteArray ReasonOf(int status)
    {
        // The phrases for the statuses RequestFramer and LookAtHead give. Refuse writes its answer
        // by hand, so a new status there needs its phrase here or goes out as "Error".
        switch (status) {
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Error";
        }
    }

    std::string Q(const QString& text)
    {
        return text.toStdString();
    }

    // The session's token from a Cookie header ("a=b; zoravek_session=…").
    std::string TokenIn(const QByteArray& cookies)
    {
        // The '=' is part of the test, so a cookie whose name merely begins with ours does not
        // match. No such cookie gives an empty token, which callers treat as no session.
        for (const QByteArray& piece : cookies.split(';')) {
            const QByteArray pair = piece.trimmed();
            if (pair.startsWith(kCookie + '='))
                return pair.mid(kCookie.size() + 1).toStdString();
        }
        return {};
    }

    QByteArray ReadPem(const std::string& file)
    {
        QByteArray bytes;
        // Reading is capped at kMaxPem (1 << 20 bytes, 1 MiB), so a wrong path to a huge file ends
        // in an Exception, not in memory filled.
        if (!ReadWholeFile(file, kMaxPem, bytes).Ok())
            throw Exception(Text::tr("Веб-страница не открыта: не удаётся прочитать %1", file));
        return bytes;
    }

    // Builds the listener's TLS settings from the two PEM files, and raises Exception naming the
    // file at fault, so a bad certificate or key stops the start rather than each later handshake.
    QSslConfiguration Tls(const WebConfig& config)
    {
        const QByteArray certificatePem = ReadPem(*config.certificate);
        const QByteArray keyPem = ReadPem(*config.key);
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certificatePem, QSsl::Pem);
        if (chain.isEmpty() || chain.front().isNull())
            throw Exception(
                Text::tr("Веб-страница не открыта: в %1 нет сертификата PEM", *config.certificate));
        // QSslKey has to be told the algorithm, so RSA is tried first and then EC; a key of
        // another kind ends in the Exception below.
        QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
        if (key.isNull())
            key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
        if (key.isNull())
            throw Exception(Text::tr("Веб-страница не открыта: в %1 нет ключа PEM", *config.key));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(key);
        // Browsers are not asked for a certificate of their own; logins are by password.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        return tls;
    }

    // The listener hands each connection to the watch before Qt HttpServer connects to it, so
    // the watch reads every byte first.
    template <typename Listener> class Watched : public Listener
    {
    public:
        Watched(std::function<void(QTcpSocket*)> watch, QObject* parent)
            : Listener(parent)
            , watch_(std::move(watch))
        {
        }
        // Null means nothing is pending and is passed on unwatched. The watch runs before the
        // socket is returned, which puts its readyRead connection ahead of the caller's.
        QTcpSocket* nextPendingConnection() override
        {
            QTcpSocket* socket = Listener::nextPendingConnection();
            if (socket)
                watch_(socket);
            return socket;
        }

    private:
        std::function<void(QTcpSocket*)> watch_;
    };
} // namespace

// Listens, sets the routes, binds Qt HttpServer, then starts the timers and asks the host for
// news. Raises Exception when the PEM files or the listening address fail, before the host holds
// any callback.
Server::Server(WebHost& host, const WebConfig& config, const std::string& accountsFile,
    std::function<Clock::time_point()> now, QObject* parent)
    : QObject(parent)
    , host_(host)
    , config_(config)
    , logins_(std::make_shared<Logins>(accountsFile))
    , now_(std::move(now))
    , http_(new QHttpServer(this))
    , sweep_(new QTimer(this))
    , pushGap_(new QTimer(this))
    , poll_(new QTimer(this))
{
    StartSodium();
    const auto watch = [this](QTcpSocket* socket) { Watch(socket); };
    if (config.Tls()) {
        auto* tls = new Watched<QSslServer>(watch, this);
        tls->setSslConfiguration(Tls(config));
        // Counted from the first byte of the handshake, so a crowd of them cannot grow past the
        // cap.
        connect(tls, &QSslServer::startedEncryptionHandshake, this,
            [this](QSslSocket* socket) { Watch(socket); });
        listener_ = tls;
    } else {
        listener_ = new Watched<QTcpServer>(watch, this);
    }
    // QHostAddress parses numeric addresses and looks no names up, so "localhost" is turned into
    // the IPv4 loopback by hand.
    const QString listenHost = QString::fromStdString(config.host);
    const QHostAddress address = listenHost == QLatin1String("localhost")
        ? QHostAddress(QHostAddress::LocalHost)
        : QHostAddress(listenHost);
    if (!listener_->listen(address, config.port))
        throw Exception(Text::tr("Веб-страница на %1:%2 не открыта: %3", config.host, config.port,
            Q(listener_->errorString())));
    Route();
    // Bound after listen, as Qt HttpServer expects a server that is already listening, and after
    // Route, so that no request meets an empty table.
    http_->bind(listener_);
    connect(http_, &QAbstractHttpServer::newWebSocketConnection, this, [this] { Live(); });

    // Limits are checked at this step, so a connection may outlive its limit by up to about five
    // seconds.
    sweep_->setInterval(std::chrono::seconds(5));
    connect(sweep_, &QTimer::timeout, this, [this] { Sweep(); });
    sweep_->start();
    pushGap_->setSingleShot(true);
    pushGap_->setInterval(kPushGap);
    // Sends what gathered during the gap. The flag is cleared before the push, and the gap starts
    // again only if something went out, so the timer falls silent once changes stop.
    connect(pushGap_, &QTimer::timeout, this, [this] {
        if (std::exchange(pushWaiting_, false) && Push())
            pushGap_->start();
    });
    // What the window tells is the quick way; this catches anything it does not tell (the
    // window's size, a map drawn again), and only a state that differs goes out.
    poll_->setInterval(std::chrono::seconds(1));
    connect(poll_, &QTimer::timeout, this, [this] { SchedulePush(); });
    // Told from inside the window's handlers, before all they change is in place (a report sets
    // Label1, then draws the red line): the push waits for the handler to return.
    host_.Changed([self = QPointer<Server>(this)] {
        // One queued call is enough for a burst of changes: until it has run, further news finds
        // pushQueued_ set and returns. The QPointer covers a callback that comes after the server
        // is gone.
        if (!self || self->pushQueued_)
            return;
        self->pushQueued_ = true;
        // Queued to the server's own event loop; Qt drops the call if the server is destroyed
        // first.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                self->pushQueued_ = false;
                self->SchedulePush();
            },
            Qt::QueuedConnection);
    });
}

Server::~Server()
{
    // Replaces the callback with an empty one, so the host keeps nothing that refers to this
    // server.
    host_.Changed({});
}

std::string Server::Address() const
{
    // An IPv6 host needs brackets to keep its colons apart from the port's: ::1 with port 8080
    // becomes [::1]:8080.
    const std::string host
        = config_.host.find(':') != std::string::npos ? "[" + config_.host + "]" : config_.host;
    return std::string(config_.Tls() ? "https://" : "http://") + host + ":"
        + std::to_string(Port());
}

std::uint16_t Server::Port() const
{
    // Asked of the listener and not of the settings: with port 0 configured the system picks one,
    // and this gives the real one.
    return listener_->serverPort();
}

std::size_t Server::Connections() const
{
    // An entry whose sockets are both gone is not counted; Sweep removes it later.
    return std::count_if(clients_.begin(), clients_.end(),
        [](const auto& entry) { return entry.second.socket || entry.second.live; });
}

// --- the routes ---

void Server::Route()
{
    // The live route only lets the upgrade through (the watch has checked the session and the
    // Origin already); a plain GET there is told to upgrade.
    http_->route(QStringLiteral("/api/live"),
        [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
                Plain(Status::UpgradeRequired).write(std::move(responder));
        });
    http_->route(QStringLiteral("/login"), QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest& request) { return Login(request); });
    // Everything else by our own table: the path is compared whole, never turned into a file.
    http_->setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            Answer(request, std::move(responder));
        });
}

// Looks a request up by its path first and its method second, so a known path with the wrong
// method gets 405 and an unknown path 404. Each handler checks the session itself; a new route has
// to do so too.
void Server::Answer(const QHttpServerRequest& request, QHttpServerResponder&& responder)
{
    using Method = QHttpServerRequest::Method;
    using Handler = QHttpServerResponse (Server::*)(const QHttpServerRequest&);
    struct Route
    {
        const char* path;
        Method method;
        Handler handler;
    };
    static const Route kRoutes[] = {
        { "/", Method::Get, &Server::Page },
        { "/api/state", Method::Get, &Server::State },
        { "/api/map", Method::Get, &Server::Map },
        { "/api/texts", Method::Get, &Server::Texts },
        { "/logout", Method::Post, &Server::Logout },
    };
    // Kept encoded, so %2F stays as it is and does not turn into a slash; kResource admits no '%',
    // and such a path ends as 404.
    const QString path = request.url().path(QUrl::FullyEncoded);
    // POST /login has a route of its own: its answer comes from a thread of the pool.
    if (path == QLatin1String("/login")) {
        Plain(Status::MethodNotAllowed).write(std::move(responder));
        return;
    }
    for (const Route& route : kRoutes) {
        if (path != QLatin1String(route.path))
            continue;
        if (request.method() != route.method) {
            Plain(Status::MethodNotAllowed).write(std::move(responder));
            return;
        }
        (this->*route.handler)(request).write(std::move(responder));
        return;
    }
    // The page's scripts and styles, from the resources built into the plugin; a name of
    // letters, digits, '-' and '_' with one extension, so nothing can climb out of them.
    static const QRegularExpression kResource(
        QStringLiteral("^/([A-Za-z0-9_-]+\\.(js|css|svg|png|ico))$"));
    const QRegularExpressionMatch match = kResource.match(path);
    if (match.hasMatch() && request.method() == Method::Get) {
        Resource(match.captured(1)).write(std::move(responder));
        return;
    }
    Plain(Status::NotFound).write(std::move(responder));
}

// Serves a file built into the plugin under :/web/. It asks for no session, since the login page
// needs its styles and scripts before there is one.
QHttpServerResponse Server::Resource(const QString& name)
{
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return Plain(Status::NotFound);
    static const std::map<QString, QByteArray> kTypes = {
        { QStringLiteral("js"), "text/javascript; charset=utf-8" },
        { QStringLiteral("css"), "text/css; charset=utf-8" },
        { QStringLiteral("svg"), "image/svg+xml" },
        { QStringLiteral("png"), "image/png" },
        { QStringLiteral("ico"), "image/x-icon" },
    };
    // at() throws for an unknown extension. The extensions in Answer's pattern and the keys of
    // this table must stay the same set: a new one goes into both.
    const QByteArray type = kTypes.at(name.section(u'.', -1));
    return With(QHttpServerResponse(type, file.readAll()), false);
}

// Fills the form's one placeholder; an empty message just removes it. Login calls this on a thread
// of the pool, so it must not come to use the server's members.
QHttpServerResponse Server::LoginPage(const QString& message, int status)
{
    QFile file(QStringLiteral(":/web/login.html"));
    QByteArray page = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Escaped, so that the message shows as text and cannot become markup.
    page.replace("<!--message-->", message.toHtmlEscaped().toUtf8());
    return With(
        QHttpServerResponse("text/html; charset=utf-8", page, static_cast<Status>(status)), true);
}

QHttpServerResponse Server::Page(const QHttpServerRequest& request)
{
    // Without a session the same path gives the login form with status 200 and no redirect, so
    // after a login "/" simply shows the other page.
    if (!SessionOf(request.value("Cookie")))
        return LoginPage(QString(), 200);
    QFile file(QStringLiteral(":/web/index.html"));
    if (!file.open(QIODevice::ReadOnly))
        return Plain(Status::NotFound);
    return With(QHttpServerResponse("text/html; charset=utf-8", file.readAll()), true);
}

QHttpServerResponse Server::State(const QHttpServerRequest& request)
{
    const auto who = SessionOf(request.value("Cookie"));
    // The scripts' requests get a bare 401 here, not the login form, which they could not read as
    // JSON.
    if (!who)
        return Plain(Status::Unauthorized);
    return With(
        QHttpServerResponse("application/json", StateJson(host_.Show(), *who, ConnectedNames())),
        true);
}

QHttpServerResponse Server::Map(const QHttpServerRequest& request)
{
    if (!SessionOf(request.value("Cookie")))
        return Plain(Status::Unauthorized);
    // The map's version in quotes is its ETag: version 7 gives "7". A request that names the same
    // tag is answered 304 below, without asking the host for the picture.
    const QByteArray tag = '"' + QByteArray::number(qulonglong(host_.Show().mapVersion)) + '"';
    if (request.value("If-None-Match") == tag) {
        QHttpServerResponse unchanged = With(QHttpServerResponse(Status::NotModified), true);
        unchanged.setHeader("ETag", tag);
        return unchanged;
    }
    const std::string png = host_.MapPng();
    // No picture to give is a 404 without a tag, so the browser cannot take the emptiness for this
    // version of the map.
    if (png.empty())
        return With(QHttpServerResponse(Status::NotFound), true);
    QHttpServerResponse response = With(
        QHttpServerResponse("image/png", QByteArray(png.data(), qsizetype(png.size()))), true);
    response.setHeader("ETag", tag);
    return response;
}

QHttpServerResponse Server::Texts(const QHttpServerRequest& request)
{
    // The browser's first language: English for en, else the Russian the texts are written in.
    const QByteArray first = request.value("Accept-Language").split(',').front().trimmed();
    // "en-US,en;q=0.9" gives en-US and so English; "ru,en" gives Russian though English is also
    // listed. Weights are not looked at.
    const bool english = first.toLower().startsWith("en");
    QJsonObject texts;
    // The Russian source text is the key in either language, so the page looks its texts up the
    // same way; in Russian the value equals the key.
    for (const char* source : PageTexts())
        texts.insert(QString::fromUtf8(source),
            QString::fromStdString(english ? host_.English(source) : std::string(source)));
    return With(QHttpServerResponse(texts), false);
}

// Checks a password and opens a session, off the window's thread. The lambda takes copies and does
// not capture this: logins_ is a shared pointer, so an attempt still running when the server is
// destroyed keeps what it works on.
QFuture<QHttpServerResponse> Server::Login(const QHttpServerRequest& request)
{
    struct Attempt
    {
        bool sameOrigin;
        QByteArray body;
        std::string address;
    };
    // Taken from the request now, because the thread may run after the request is gone. The origin
    // is judged here too, as SameOrigin reads the server's settings.
    Attempt attempt { SameOrigin(request.value("Origin"), request.value("Host")), request.body(),
        Q(request.remoteAddress().toString()) };
    // The hash takes tens of milliseconds on purpose: the whole login on a thread of the pool,
    // so the window draws its reports meanwhile.
    return QtConcurrent::run([logins = logins_, now = now_, tls = config_.Tls(),
                                 attempt = std::move(attempt)]() mutable {
        if (!attempt.sameOrigin)
            return Plain(Status::Forbidden);
        // A form's body: name=value pairs, '+' for a space.
        attempt.body.replace('+', "%20");
        const QUrlQuery form(QString::fromUtf8(attempt.body));
        const std::string name = Q(form.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded));
        {
            // Guards the throttle and the sessions, which the window's thread uses as well. It is
            // let go before Verify, so the slow hash does not hold up SessionFor there.
            std::lock_guard lock(logins->mutex);
            const auto wait = logins->throttle.Wait(attempt.address, name, now());
            if (wait.count() > 0) {
                QHttpServerResponse slowed = LoginPage(
                    QString::fromStdString(Text::tr("Слишком много попыток входа; подождите")),
                    429);
                // Retry-After is in whole seconds, rounded up so the browser is not told to come
                // back too early: 1 gives 1, 1000 gives 1, 1001 gives 2.
                slowed.setHeader(
                    "Retry-After", QByteArray::number(qlonglong((wait.count() + 999) / 1000)));
                return slowed;
            }
            // Counted as failed until the password proves right, so that attempts sent together
            // are slowed as those sent one after another.
            logins->throttle.Failed(attempt.address, name, now());
        }
        const auto who = logins->accounts.Verify(
            name, Q(form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded)));
        // An unknown name and a wrong password get the same answer, so it does not tell which
        // names exist.
        if (!who)
            return LoginPage(QString::fromStdString(Text::tr("Неверное имя или пароль")), 401);
        std::lock_guard lock(logins->mutex);
        // Takes back the failure counted ahead of Verify, then opens the session under the same
        // lock.
        logins->throttle.Succeeded(attempt.address, name);
        const std::string token = logins->sessions.Open(*who, now());
        // 303 makes the browser fetch "/" with GET, so a reload does not send the password again.
        QHttpServerResponse response = With(QHttpServerResponse(Status::SeeOther), true);
        response.setHeader("Location", "/");
        // Scripts cannot read the token (HttpOnly), and other sites' requests do not carry it
        // (SameSite). Secure is added when this server speaks TLS itself; over plain HTTP a
        // browser may refuse to store such a cookie.
        response.setHeader("Set-Cookie",
            kCookie + '=' + QByteArray::fromStdString(token) + "; Path=/; HttpOnly; SameSite=Strict"
                + (tls ? "; Secure" : ""));
        return response;
    });
}

// Needs the same origin, so another site's form cannot log a user out. Without a session cookie it
// still redirects and clears the cookie, so a second logout does no harm.
QHttpServerResponse Server::Logout(const QHttpServerRequest& request)
{
    if (!SameOrigin(request.value("Origin"), request.value("Host")))
        return Plain(Status::Forbidden);
    const std::string token = TokenIn(request.value("Cookie"));
    if (!token.empty()) {
        {
            // Held just for the sessions table; the live connections belong to the server's own
            // thread and need no lock.
            std::lock_guard lock(logins_->mutex);
            logins_->sessions.Close(token);
        }
        // Its live connections end with it.
        for (auto& [object, client] : clients_)
            if (client.live && client.token == token)
                client.live->close(QWebSocketProtocol::CloseCodeNormal);
    }
    QHttpServerResponse response = With(QHttpServerResponse(Status::SeeOther), true);
    response.setHeader("Location", "/");
    // A browser replaces a cookie by its name and path, so Path must match the one Login set;
    // Max-Age=0 then removes it at once.
    response.setHeader("Set-Cookie",
        kCookie + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict"
            + (config_.Tls() ? "; Secure" : ""));
    return response;
}

std::optional<Account> Server::SessionOf(const QByteArray& cookies)
{
    const std::string token = TokenIn(cookies);
    if (token.empty())
        return std::nullopt;
    return SessionFor(token);
}

// Gives the account behind a token if the session still stands and the account is still the one
// that logged in. Requests, live connections and their messages all come through here, so a
// changed password or role takes effect at their next check.
std::optional<Account> Server::SessionFor(const std::string& token)
{
    std::optional<Account> who;
    {
        // Let go at the end of this block, because the branch below locks the same mutex again.
        std::lock_guard lock(logins_->mutex);
        who = logins_->sessions.Find(token, now_());
    }
    if (!who)
        return std::nullopt;
    // An account replaced or removed since its login (a new password after a leak, a role
    // taken back) ends every session it had.
    const auto now = logins_->accounts.Find(who->name);
    // The hash stands for the password: setting a new one changes it, and the comparison with the
    // copy taken at login fails.
    if (!now || now->hash != who->hash || now->role != who->role) {
        std::lock_guard lock(logins_->mutex);
        logins_->sessions.CloseAllOf(who->name);
        return std::nullopt;
    }
    return who;
}

// True when Origin is this host with an allowed scheme. Host carries any port as Origin does, so
// both are compared whole, without regard to case. A missing header counts as foreign.
bool Server::SameOrigin(const QByteArray& origin, const QByteArray& host) const
{
    if (origin.isEmpty() || host.isEmpty())
        return false;
    const QByteArray lowerOrigin = origin.toLower();
    const QByteArray lowerHost = host.toLower();
    // Behind a reverse proxy that adds TLS the page is https while this server is plain HTTP.
    if (lowerOrigin == "https://" + lowerHost)
        return true;
    // With TLS on, a page loaded over plain HTTP is another origin and is refused.
    return !config_.Tls() && lowerOrigin == "http://" + lowerHost;
}

// --- the watch over every connection ---

Server::Client* Server::Find(QObject* object)
{
    // The result points into clients_ and is dead once that entry is erased; null means the
    // connection is no longer watched, which the callers must expect.
    const auto found = clients_.find(object);
    return found == clients_.end() ? nullptr : &found->second;
}

// Begins the count of a connection and puts a framer in front of Qt HttpServer. From here Heard
// feeds the framer, Sweep looks at the times, and Gone or an upgrade removes the entry.
void Server::Watch(QTcpSocket* socket)
{
    // A TLS socket comes twice, at the start of its handshake and again from
    // nextPendingConnection; the second time must not reset its framer and times.
    if (Find(socket))
        return;
    // Room is made before the newcomer is entered, so it cannot itself be picked as the idlest.
    if (Connections() >= kMaxConnections)
        LetGoOfIdlest();
    Client& client = clients_[socket];
    client.socket = socket;
    client.framer = std::make_unique<RequestFramer>(
        [this](std::string_view head) { return LookAtHead(head); });
    // The time allowed for the first request runs from here, so a client that connects and sends
    // nothing is cut off by Sweep too.
    client.heard = client.whole = now_();
    // Connected before Qt HttpServer's: the bytes are looked at before it reads them.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Heard(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { Gone(socket); });
}

void Server::Heard(QTcpSocket* socket)
{
    Client* client = Find(socket);
    if (!client || !client->framer)
        return;
    client->heard = now_();
    // A peek leaves the bytes in the socket, where Qt HttpServer reads them next if the framer
    // lets them through.
    const QByteArray bytes = socket->peek(socket->bytesAvailable());
    // Refuse erases the entry, so client must not be used past this branch.
    if (const int status = client->framer->Take(std::string_view(bytes.data(), bytes.size()))) {
        Refuse(socket, status);
        return;
    }
    // whole moves on when a request has been completed, heard with any bytes at all. A client that
    // drips one byte at a time therefore keeps heard fresh and still runs into kSlow.
    if (client->framer->Whole() != client->requests) {
        client->requests = client->framer->Whole();
        client->whole = client->heard;
    }
    // It turns into a live connection: counted as one once the WebSocket is made.
    if (client->framer->Upgraded())
        clients_.erase(socket);
}

// Called by the framer with each complete head, before Qt HttpServer sees it. Ordinary requests
// pass, since their handlers check for themselves; an upgrade must be a GET of the live path, from
// our own page, with a session.
int Server::LookAtHead(std::string_view head)
{
    const bool upgrade = !HeaderValue(head, "Upgrade").empty();
    if (!upgrade)
        return 0;
    const std::string_view target = RequestTarget(head);
    // The query is allowed for by its '?', so /api/live?x matches and /api/livelier does not.
    const bool live = target == "/api/live" || target.starts_with("/api/live?");
    const auto bytes
        = [](std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); };
    if (!live || RequestMethod(head) != "GET"
        || !SameOrigin(bytes(HeaderValue(head, "Origin")), bytes(HeaderValue(head, "Host")))
        || !SessionOf(bytes(HeaderValue(head, "Cookie"))))
        return 403;
    return 0;
}

void Server::Refuse(QTcpSocket* socket, int status)
{
    // Written straight to the socket, since the request never becomes one Qt HttpServer could
    // answer.
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonOf(status) + "\r\n";
    for (const auto& [name, value] : kEveryAnswer)
        answer += QByteArray(name) + ": " + value + "\r\n";
    answer += "Content-Length: 0\r\nConnection: close\r\n\r\n";
    // Nothing of it reaches Qt HttpServer, whose slot comes next.
    socket->readAll();
    socket->write(answer);
    // Unlike abort, this sends what is already written before it closes, so the client gets its
    // status.
    socket->disconnectFromHost();
    clients_.erase(socket);
}

// Drops the connection heard from longest ago, live or not, so a newcomer is let in when the cap
// is reached.
void Server::LetGoOfIdlest()
{
    auto idlest = clients_.end();
    for (auto it = clients_.begin(); it != clients_.end(); ++it) {
        if (!it->second.socket && !it->second.live)
            continue;
        if (idlest == clients_.end() || it->second.heard < idlest->second.heard)
            idlest = it;
    }
    if (idlest == clients_.end())
        return;
    // Copied out before the erase, which ends the entry; the abort comes last, as its signals may
    // lead back into clients_.
    const QPointer<QTcpSocket> socket = idlest->second.socket;
    const QPointer<QWebSocket> live = idlest->second.live;
    clients_.erase(idlest);
    if (live)
        live->abort();
    else if (socket)
        socket->abort();
}

// Drops dead entries, cuts off slow requests and silent live connections, and pings those that
// have been quiet for a while.
void Server::Sweep()
{
    const auto now = now_();
    // Collected first and aborted after the loop: an abort may run handlers that erase from
    // clients_ and spoil the iterator. The QPointers allow for one abort destroying another socket
    // on the list.
    std::vector<QPointer<QTcpSocket>> slow;
    std::vector<QPointer<QWebSocket>> silent;
    for (auto it = clients_.begin(); it != clients_.end();) {
        Client& client = it->second;
        if (!client.socket && !client.live) {
            it = clients_.erase(it);
            continue;
        }
        if (client.live) {
            // A live connection that has passed kPingAfter is pinged; its pong renews heard, so
            // one that still answers does not reach kLiveSilence.
            if (now - client.heard >= kLiveSilence)
                silent.push_back(client.live);
            else if (now - client.heard >= kPingAfter)
                client.live->ping();
        } else if (now - client.whole >= kSlow) {
            slow.push_back(client.socket);
        }
        ++it;
    }
    for (const auto& socket : slow)
        if (socket)
            socket->abort();
    for (const auto& socket : silent)
        if (socket)
            socket->abort();
}

// object is being destroyed and serves as a key alone; it must not be used as a socket here. An
// entry already erased, as after an upgrade or a refusal, brings no push.
void Server::Gone(QObject* object)
{
    if (clients_.erase(object) != 0)
        SchedulePush(); // who is connected may have changed
}

// --- live clients ---

void Server::Live()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (http_->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> owned = http_->nextPendingWebSocketConnection();
        // Ownership passes from the unique_ptr to this server as the parent; deleteLater on
        // disconnecting frees the socket earlier.
        QWebSocket* socket = owned.release();
        socket->setParent(this);
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        const QNetworkRequest request = socket->request();
        const auto who = SessionOf(request.rawHeader("Cookie"));
        // The watch has checked both already; this is the same check on Qt's own reading.
        if (socket->requestUrl().path() != QLatin1String("/api/live") || !who
            || !SameOrigin(socket->origin().toUtf8(), request.rawHeader("Host"))) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            continue;
        }
        // Heard erased the entry of the plain connection at the upgrade, so this one is counted
        // anew and the cap applies again.
        if (Connections() >= kMaxConnections)
            LetGoOfIdlest();
        socket->setMaxAllowedIncomingFrameSize(kMaxMessage);
        socket->setMaxAllowedIncomingMessageSize(kMaxMessage);
        Client& client = clients_[socket];
        client.live = socket;
        client.heard = client.whole = now_();
        // Kept so that Message can check the session again and Logout can find the connections
        // that belong to it.
        client.token = TokenIn(request.rawHeader("Cookie"));
        client.who = *who;
        connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& message) { Message(socket, message); });
        // Answered as not understood; heard is not renewed by it.
        connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket] { Reply(socket, "error", Text::tr("Команда не понята")); });
        connect(socket, &QWebSocket::pong, this, [this, socket] {
            if (Client* client = Find(socket))
                client->heard = now_();
        });
        connect(socket, &QObject::destroyed, this, [this, socket] { Gone(socket); });
        // Everyone sees the newcomer in "connected"; the newcomer gets the state at once.
        Push();
    }
}

// Sends a one-member object such as {"error": "..."}; the page tells an error from a hint by the
// key.
void Server::Reply(QWebSocket* socket, const char* key, const std::string& text)
{
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(
        QJsonObject { { QLatin1String(key),
            QString::fromStdString(text) } }).toJson(QJsonDocument::Compact)));
}

void Server::Message(QWebSocket* socket, const QString& message)
{
    Client* client = Find(socket);
    if (!client)
        return;
    // Renewed for anything the client says, understood or not, so a talking client is not pinged.
    client->heard = now_();
    // A session ended meanwhile (logout, 12 hours idle, the account replaced) ends the connection.
    const auto who = SessionFor(client->token);
    if (!who) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    // Refreshed so that the next Push builds this client's state from the account as it is now.
    client->who = *who;
    const QByteArray bytes = message.toUtf8();
    const Command command = ReadCommand(std::string_view(bytes.data(), bytes.size()));
    // The readout under the pointer: for a viewer too, and nothing changes.
    if (const auto* at = std::get_if<ReadoutCommand>(&command)) {
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(
            QJsonObject {
                { QStringLiteral("readout"), QString::fromStdString(host_.Readout(at->x, at->y)) },
                { QStringLiteral("x"), at->x },
                { QStringLiteral("y"), at->y } }).toJson(QJsonDocument::Compact)));
        return;
    }
    const Outcome outcome = Run(command, *who);
    // One reply at most, and a refusal comes before a hint; a command that simply worked shows in
    // the state pushed below.
    if (outcome.refused)
        Reply(socket, "error", *outcome.refused);
    else if (!outcome.hint.empty())
        Reply(socket, "hint", outcome.hint);
    SchedulePush();
}

Outcome Server::Run(const Command& command, const Account& who)
{
    // Comes before the role check, so a viewer's garbled message is answered as not understood,
    // not as forbidden.
    if (const auto* wrong = std::get_if<NotACommand>(&command))
        return { wrong->why, {} };
    // The one place where roles are enforced for commands; it stands ahead of the visit, so a new
    // command is closed to viewers from the start.
    if (who.role != Role::Operator)
        return { Text::tr("Зритель не может поворачивать антенну"), {} };
    const std::string name = "Web (" + who.name + ")";
    // Calls the host's action for the command, with the name that says who asked. visit needs a
    // result for each alternative, so the last branch also takes NotACommand, which has already
    // returned above.
    return std::visit(
        [&](const auto& c) -> Outcome {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, TurnCommand>)
                return host_.Turn(c.azimuth, name);
            else if constexpr (std::is_same_v<C, ClickCommand>)
                return host_.Click(c.x, c.y, name);
            else if constexpr (std::is_same_v<C, AimCommand>)
                return host_.Aim(c.what, c.longPath, name);
            else if constexpr (std::is_same_v<C, StopCommand>)
                return host_.Stop(name);
            else if constexpr (std::is_same_v<C, ParkCommand>)
                return host_.Park(name);
            else
                return {};
        },
        command);
}

std::vector<std::string> Server::ConnectedNames() const
{
    // A set gives each account once, however many tabs it has open, and in a fixed order: Push
    // compares the finished JSON, and a changing order would look like news.
    std::set<std::string> names;
    for (const auto& [object, client] : clients_)
        if (client.live)
            names.insert(client.who.name);
    return { names.begin(), names.end() };
}

// Limits how often states go out. The first change is sent at once and starts the gap; a second
// and a third within it just set pushWaiting_, and the gap's end sends them as one.
void Server::SchedulePush()
{
    if (pushGap_->isActive()) {
        pushWaiting_ = true;
        return;
    }
    // The gap starts with a message sent: a look that found nothing new holds nothing back.
    if (Push())
        pushGap_->start();
}

// Sends each live client its own state, as the JSON depends on the account, and tells whether
// anything went out.
bool Server::Push()
{
    bool sent = false;
    bool anyLive = false;
    const Shown shown = host_.Show();
    const std::vector<std::string> names = ConnectedNames();
    for (auto& [object, client] : clients_) {
        if (!client.live)
            continue;
        anyLive = true;
        QByteArray state = StateJson(shown, client.who, names);
        // Skips a client that already has exactly this state. A newcomer's sent is still empty, so
        // it gets the state at its first Push.
        if (state == client.sent)
            continue;
        client.live->sendTextMessage(QString::fromUtf8(state));
        client.sent = std::move(state);
        sent = true;
    }
    // The poll runs while someone is connected and stops with the last one, so an unused server
    // does not ask the window for its state each second.
    if (anyLive && !poll_->isActive())
        poll_->start();
    else if (!anyLive)
        poll_->stop();
    return sent;
}

} // namespace zoravek::web
