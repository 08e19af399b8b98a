// SPDX-License-Identifier: GPL-3.0-or-later
// The window starts without the web page's libraries unless [Web] asks, and a web page that
// cannot be served is said in the error box while the window runs on. This program links none
// of them itself, so what its process holds is what the window loaded.

#include "tests/support/window_fixture.h"
#include "ui/form1.h"
#include "web/loader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

using namespace zoravek;
using namespace zoravek::testing;

namespace {

const char* const kWebLibraries[]
    = { "libQt6Network", "libQt6HttpServer", "libQt6WebSockets", "libsodium", "zoravek-web" };

std::string Read(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer {};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

std::string Maps()
{
    std::ifstream file("/proc/self/maps");
    return { std::istreambuf_iterator<char>(file), {} };
}

class WebStartup : public ::testing::Test
{
protected:
    void SetUp() override { web::PluginFile = ZORAVEK_WEB_PLUGIN; }
    TForm1& Start(const std::string& web)
    {
        std::ofstream ini(folder.Path() / "options.ini");
        ini << web;
        ini.close();
        settings = std::make_unique<TIniFile>((folder.Path() / "options.ini").string());
        form = std::make_unique<TForm1>(*settings, tracking, WithNoHostPorts());
        return *form;
    }

    TempFolder folder { "web-startup" };
    ErrorBoxes boxes;
    TrackingState tracking;
    std::unique_ptr<TIniFile> settings;
    std::unique_ptr<TForm1> form;
};

TEST_F(WebStartup, WithoutWebNothingOfItIsLoaded)
{
    const std::string linked = Read("ldd '" ZORAVEK_PROGRAM "'");
    ASSERT_NE(linked.find("libQt6Widgets"), std::string::npos) << linked;
    for (const char* library : kWebLibraries)
        EXPECT_EQ(linked.find(library), std::string::npos) << library;

    for (const std::string web : { "", "[Web]\nListen=\n" }) {
        Start(web);
        const std::string maps = Maps();
        ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos);
        for (const char* library : kWebLibraries)
            EXPECT_EQ(maps.find(library), std::string::npos) << library;
        EXPECT_TRUE(form->WebAddress().empty());
    }
    EXPECT_TRUE(boxes.messages.empty());
}

// The package's zoravek-web, only recommended, not installed: the window runs without the page and
// the box names what is missing. Before any test that loads the plugin, which stays loaded.
TEST_F(WebStartup, WithoutThePluginTheBoxSaysSoAndTheWindowRunsOn)
{
    web::PluginFile = (folder.Path() / "zoravek-web.so").string();
    TForm1& f = Start("[Web]\nListen=127.0.0.1:0\n");
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(
        boxes.messages.front(), "Модуль веб-страницы не загружается: zoravek-web.so не найден");
    EXPECT_TRUE(f.WebAddress().empty());
    EXPECT_TRUE(f.isEnabled());
    const std::string maps = Maps();
    for (const char* library : kWebLibraries)
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

TEST_F(WebStartup, WithWebThePluginServes)
{
    Start("[Web]\nListen=127.0.0.1:0\n");
    EXPECT_TRUE(boxes.messages.empty()) << boxes.messages.front();
    EXPECT_TRUE(form->WebAddress().starts_with("http://127.0.0.1:")) << form->WebAddress();
    EXPECT_NE(Maps().find("libQt6HttpServer"), std::string::npos);
}

TEST_F(WebStartup, APageThatCannotBeServedIsSaidAndTheWindowRunsOn)
{
    // An address taken by another program.
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t size = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string port = std::to_string(ntohs(address.sin_port));

    struct Case
    {
        std::string settings;
        std::string says;
    };
    const Case cases[] = {
        { "[Web]\nListen=127.0.0.1:" + port + "\n", "Веб-страница на 127.0.0.1:" + port },
        // Plain HTTP beyond this computer.
        { "[Web]\nListen=192.0.2.1:8073\n", "без шифрования" },
        { "[Web]\nListen=here\n", "[Web] Listen" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        boxes.messages.clear();
        TForm1& f = Start(c.settings);
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_NE(boxes.messages.front().find(c.says), std::string::npos) << boxes.messages.front();
        EXPECT_TRUE(f.WebAddress().empty());
        EXPECT_TRUE(f.isEnabled());
    }
    ::close(taken);
}

} // namespace
