// SPDX-License-Identifier: GPL-3.0-or-later
// A report's way from the line to a browser's WebSocket: the window on a pseudo-terminal with the
// web page on loopback, one client logged in (and then fifty more connected beside it), the time
// from the report's bytes on the line to the state message that carries its azimuth; and the
// memory each connected client costs.

#include "bench/bench_window.h"
#include "bench/bench_line.h"
#include "bench/stats.h"
#include "ui/errorbox.h"
#include "ui/form1.h"
#include "web/accounts.h"
#include "web/loader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QWebSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace zoravek;
using namespace zoravek::bench;
using Clock = std::chrono::steady_clock;

namespace {

template <class Done> bool Spin(Done done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void Rest(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::string LogIn(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    const QByteArray body = "user=anna&password=bench";
    socket.write("POST /login HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nOrigin: http://127.0.0.1:" + QByteArray::number(port)
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    Spin([&] {
        answer += socket.readAll();
        return answer.contains("\r\n\r\n");
    });
    const int at = static_cast<int>(answer.indexOf("zoravek_session="));
    if (at < 0) {
        std::fprintf(stderr, "no login: %s\n", answer.constData());
        std::exit(1);
    }
    return answer.mid(at, 16 + 64).toStdString();
}

std::unique_ptr<QWebSocket> Live(quint16 port, const std::string& cookie, int* azimuth)
{
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
    auto socket = std::make_unique<QWebSocket>(origin);
    if (azimuth) {
        QObject::connect(
            socket.get(), &QWebSocket::textMessageReceived, [azimuth](const QString& message) {
                const QJsonObject state = QJsonDocument::fromJson(message.toUtf8()).object();
                if (state.contains(QStringLiteral("azimuth")))
                    *azimuth = state.value(QStringLiteral("azimuth")).toInt(-1);
            });
    }
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/live").arg(port)));
    request.setRawHeader("Cookie", QByteArray::fromStdString(cookie));
    socket->open(request);
    Spin([&] { return socket->state() == QAbstractSocket::ConnectedState; });
    return socket;
}

struct Figures
{
    double medianMs, p95Ms;
};

Figures Measure(ControllerLine& line, int& seen, int samples)
{
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i) {
        const int azimuth = 100 + (i % 2) * 50 + i % 7;
        char frame[8];
        std::snprintf(frame, sizeof frame, "%03d\r", azimuth);
        const auto start = Clock::now();
        if (::write(line.Fd(), frame, 4) != 4)
            std::exit(1);
        if (!Spin([&] { return seen == azimuth; })) {
            std::fprintf(stderr, "report %d never reached the page\n", azimuth);
            std::exit(1);
        }
        ms.push_back(Ms(Clock::now() - start));
        // Past the gap between two live messages, so each report goes out on its own.
        Rest(130);
    }
    return { Percentile(ms, 0.5), Percentile(ms, 0.95) };
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int samples = argc > 1 ? std::atoi(argv[1]) : 100;
    const std::filesystem::path dir = std::filesystem::temp_directory_path()
        / ("zoravek-web-push-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ControllerLine line;
    {
        std::ofstream ini(dir / "options.ini");
        ini << "[ComPort]\nComPort1=" << line.SlavePath()
            << "\n[Network]\nListen=\n[Web]\nListen=127.0.0.1:0\n";
    }
    web::Accounts((dir / "web-users").string()).Put("anna", web::Role::Operator, "bench");
    web::PluginFile = ZORAVEK_WEB_PLUGIN;
    bench::PrintErrorBoxes();
    TIniFile settings((dir / "options.ini").string());
    TrackingState tracking;
    FormOptions options = bench::WithoutPorts();
    TForm1 form(settings, tracking, options);
    form.show();
    const std::string address = form.WebAddress();
    if (address.empty())
        return 1;
    const auto port = static_cast<quint16>(std::stoi(address.substr(address.rfind(':') + 1)));
    const auto loginStart = Clock::now();
    const std::string cookie = LogIn(port);
    std::printf("one login (the Argon2id check, on a thread of the pool): %.1f ms\n",
        Ms(Clock::now() - loginStart));
    int seen = -1;
    auto client = Live(port, cookie, &seen);
    Rest(200);

    const Figures alone = Measure(line, seen, samples);
    std::printf(
        "report on the line -> its state on a WebSocket, median of %d (p95), loopback:\n", samples);
    std::printf("  one client:           %.2f ms (%.2f ms)\n", alone.medianMs, alone.p95Ms);

    // Reports while logins are being checked: the window's thread is not held up by them.
    std::vector<double> duringLogin;
    for (int i = 0; i < 10; ++i) {
        // A plain socket: the login is on its way before the window's thread looks at anything.
        const int login = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(login, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            return 1;
        const std::string body = "user=anna&password=bench"; // right: no attempt is slowed
        const std::string request = "POST /login HTTP/1.1\r\nHost: 127.0.0.1:"
            + std::to_string(port) + "\r\nOrigin: http://127.0.0.1:" + std::to_string(port)
            + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        Rest(5); // the connection taken
        if (::send(login, request.data(), request.size(), 0)
            != static_cast<ssize_t>(request.size()))
            return 1;
        ::usleep(2000);
        const int azimuth = 200 + i;
        char frame[8];
        std::snprintf(frame, sizeof frame, "%03d\r", azimuth);
        const auto start = Clock::now();
        if (::write(line.Fd(), frame, 4) != 4)
            return 1;
        Spin([&] { return seen == azimuth; });
        duringLogin.push_back(Ms(Clock::now() - start));
        Rest(150);
        ::close(login);
    }
    std::printf(
        "  while a login is checked: %.2f ms (median of 10)\n", Percentile(duringLogin, 0.5));

    const long before = MemoryKb("VmRSS");
    std::vector<std::unique_ptr<QWebSocket>> others;
    for (int i = 0; i < 50; ++i)
        others.push_back(Live(port, cookie, nullptr));
    Rest(300);
    const long after = MemoryKb("VmRSS");
    const Figures crowded = Measure(line, seen, samples);
    std::printf("  with 50 more clients: %.2f ms (%.2f ms)\n", crowded.medianMs, crowded.p95Ms);
    std::printf("memory per connected client (both ends in this process): %.1f KiB\n",
        static_cast<double>(after - before) / 50.0);
    others.clear();
    client.reset();
    std::filesystem::remove_all(dir);
    return 0;
}
