// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's commands in the real window, a pseudo-terminal as the controller's line: each
// goes out as the window's own would, and the window says who pointed the antenna.

#include "tests/support/pty.h"
#include "tests/support/qtwait.h"
#include "tests/support/window_fixture.h"
#include "tests/support/window_view.h"
#include "tests/web/web_client.h"
#include "ui/form1.h"
#include "web/accounts.h"
#include "web/loader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace zoravek;
using namespace zoravek::testing;

namespace {

class WebWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        web::PluginFile = ZORAVEK_WEB_PLUGIN;
        link = (folder.Path() / "rotator").string();
        fs::create_symlink(line.SlavePath(), link);
        const std::string map = (folder.Path() / "map.bmp").string();
        SavePlainMap(map, QColor(200, 220, 240));
        std::ofstream ini(folder.Path() / "options.ini");
        ini << "[ComPort]\nComPort1=" << link << "\n[Image]\nImage1=" << map
            << "\n[Rotator]\nPark=200\n[Web]\nListen=127.0.0.1:0\n";
        ini.close();
        web::Accounts((folder.Path() / "web-users").string())
            .Put("anna", web::Role::Operator, "secret");
        settings = std::make_unique<TIniFile>((folder.Path() / "options.ini").string());
        form = std::make_unique<TForm1>(*settings, tracking, WithNoHostPorts());
        form->show();
        ASSERT_TRUE(View(*form).PortOpen());
        line.Send("045\r");
        ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth == 45; }));
        const std::string address = form->WebAddress();
        ASSERT_FALSE(address.empty()) << (boxes.messages.empty() ? "" : boxes.messages.front());
        origin = address;
        port = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
    }
    void TearDown() override
    {
        live.reset();
        form.reset();
    }

    // A live connection of anna's, its first state received.
    void GoLive()
    {
        const std::string body = "user=anna&password=secret";
        const Answer login = Ask(port,
            "POST /login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
                + "\r\nOrigin: " + origin + "\r\nContent-Length: " + std::to_string(body.size())
                + "\r\n\r\n" + body);
        ASSERT_EQ(login.status, 303);
        const std::string cookie = login.Header("set-cookie");
        live = std::make_unique<QWebSocket>(QString::fromStdString(origin));
        QObject::connect(live.get(), &QWebSocket::textMessageReceived,
            [this](const QString& message) { messages.push_back(message.toStdString()); });
        QNetworkRequest request(
            QUrl(QString::fromStdString("ws://127.0.0.1:" + std::to_string(port) + "/api/live")));
        request.setRawHeader(
            "Cookie", QByteArray::fromStdString(cookie.substr(0, cookie.find(';'))));
        live->open(request);
        ASSERT_TRUE(WaitFor([&] { return !messages.empty(); }));
    }
    QJsonObject State()
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            const QJsonObject object
                = QJsonDocument::fromJson(QByteArray::fromStdString(*it)).object();
            if (object.contains(QStringLiteral("azimuth")))
                return object;
        }
        return {};
    }
    // What the program sends on the line: at least bytes of it.
    std::string LineGets(std::size_t bytes)
    {
        std::string sent;
        WaitFor([&] {
            sent += line.Received(1, std::chrono::milliseconds(20));
            return sent.size() >= bytes;
        });
        return sent;
    }

    TempFolder folder { "web-window" };
    FakeController line;
    std::string link;
    ErrorBoxes boxes;
    TrackingState tracking;
    std::unique_ptr<TIniFile> settings;
    std::unique_ptr<TForm1> form;
    std::string origin;
    std::uint16_t port = 0;
    std::unique_ptr<QWebSocket> live;
    std::vector<std::string> messages;
};

TEST_F(WebWindow, EachCommandGoesOutAsTheWindowsOwnAndIsShownWithWho)
{
    GoLive();
    QJsonObject state = State();
    EXPECT_EQ(state["azimuth"].toInt(), 45);
    EXPECT_EQ(state["status"].toString(), View(*form).StatusLine1().text());
    EXPECT_EQ(state["controller"].toString(), "open");
    EXPECT_EQ(state["map"].toObject()["width"].toInt(), 400);
    const int x = state["image1"].toObject()["width"].toInt() / 2;
    const int y = state["image1"].toObject()["height"].toInt() / 2;

    struct Case
    {
        std::string message;
        std::string frame;
        std::string notice;
        std::int32_t reported; // where the controller then reports it
    };
    const std::vector<Case> cases = {
        { R"({"azimuth": 90})", "090\r", "Web (anna) → 90°", 90 },
        // Straight down from the antenna: south, as a click there in the window.
        { R"({"click": {"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y + 100) + "}}",
            "180\r", "Web (anna) → 180°", 180 },
        { R"({"aim": "270"})", "270\r", "Web (anna) → 270°", 270 },
        { R"({"aim": "30", "long": true})", "210\r", "Web (anna) → 210°", 210 },
        { R"({"park": true})", "200\r", "Web (anna) → парковка", 200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        live->sendTextMessage(QString::fromStdString(c.message));
        EXPECT_EQ(LineGets(c.frame.size()), c.frame);
        EXPECT_TRUE(WaitFor([&] { return View(*form).NoticeText() == c.notice; }))
            << View(*form).NoticeText();
        EXPECT_TRUE(WaitFor([&] { return State()["who"].toString().toStdString() == c.notice; }));
        line.Send(c.frame); // the controller has come there
        ASSERT_TRUE(WaitFor([&] { return tracking.currentAzimuth == c.reported; }));
    }

    // The red line's report reaches the page.
    line.Send("201\r");
    EXPECT_TRUE(WaitFor([&] { return State()["azimuth"].toInt() == 201; }));

    // СТОП, as the window's button sends it.
    live->sendTextMessage(QStringLiteral(R"({"aim": "100"})"));
    EXPECT_EQ(LineGets(4), "100\r");
    live->sendTextMessage(QStringLiteral(R"({"stop": true})"));
    EXPECT_EQ(LineGets(1), "\r");
    EXPECT_TRUE(WaitFor([&] { return !State()["moving"].toBool(); }));

    // What "Цель:" cannot aim at is answered, and the window opens no box.
    const std::size_t before = messages.size();
    live->sendTextMessage(QStringLiteral(R"({"aim": "XX99zz"})"));
    EXPECT_TRUE(WaitFor([&] {
        return messages.size() > before && messages.back().find("\"error\"") != std::string::npos;
    }));
    EXPECT_TRUE(boxes.messages.empty()) << boxes.messages.front();
}

} // namespace
