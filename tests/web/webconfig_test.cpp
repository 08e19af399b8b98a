// SPDX-License-Identifier: GPL-3.0-or-later
// Where the web page listens: off unless asked, plain HTTP only on this computer, any other
// address only with a certificate and a key.

#include "web/webconfig.h"

#include "core/errors.h"
#include "settings/inifile.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zoravek::web {
namespace {

    namespace fs = std::filesystem;

    struct Row
    {
        const char* name;
        std::string settings; // [Web] lines; {} stands for the test folder
        std::optional<std::string> commandLine;
        std::optional<WebConfig> config; // expected when error is empty
        std::string error; // a piece of the refusal
    };

    std::string Filled(std::string text, const std::string& folder)
    {
        for (std::size_t at; (at = text.find("{}")) != std::string::npos;)
            text.replace(at, 2, folder);
        return text;
    }

    TEST(WebConfig, Table)
    {
        const testing::TempFolder folder("web-config");
        const std::string f = folder.Path().string();
        std::ofstream(folder.Path() / "cert.pem") << "-----BEGIN CERTIFICATE-----\n";
        std::ofstream(folder.Path() / "key.pem") << "-----BEGIN PRIVATE KEY-----\n";
        fs::create_directory(folder.Path() / "folder.pem");
        const std::string tls = "Certificate={}/cert.pem\nKey={}/key.pem\n";
        const auto plain = [](const char* host, std::uint16_t port) {
            return WebConfig { host, port, std::nullopt, std::nullopt };
        };
        const auto secure = [&](const char* host, std::uint16_t port) {
            return WebConfig { host, port, f + "/cert.pem", f + "/key.pem" };
        };
        const Row rows[] = {
            { "no [Web]: off", "", {}, {}, "" },
            { "an empty Listen: off", "Listen=\n", {}, {}, "" },
            { "blanks only: off", "Listen=  \n", {}, {}, "" },
            { "the README's example", "Listen=127.0.0.1:8073\n", {}, plain("127.0.0.1", 8073), "" },
            { "all of 127/8", "Listen=127.45.0.9:80\n", {}, plain("127.45.0.9", 80), "" },
            { "localhost", "Listen=LocalHost:8073\n", {}, plain("localhost", 8073), "" },
            { "IPv6 loopback", "Listen=[::1]:8073\n", {}, plain("::1", 8073), "" },
            { "loopback keeps plain HTTP though PEM files are named",
                "Listen=127.0.0.1:8073\n" + tls, {}, plain("127.0.0.1", 8073), "" },
            { "any address needs TLS", "Listen=0.0.0.0:8073\n", {}, {}, "без шифрования" },
            { "a LAN address needs TLS", "Listen=192.168.1.5:8073\nCertificate={}/cert.pem\n", {},
                {}, "[Web] Certificate= и [Web] Key=" },
            { "IPv6 any needs TLS", "Listen=[::]:8073\nKey={}/key.pem\n", {}, {},
                "без шифрования" },
            { "a mapped loopback is not taken for one", "Listen=[::ffff:127.0.0.1]:8073\n", {}, {},
                "без шифрования" },
            { "with both files: HTTPS", "Listen=0.0.0.0:8443\n" + tls, {}, secure("0.0.0.0", 8443),
                "" },
            { "relative paths start beside the settings",
                "Listen=10.0.0.2:8443\nCertificate=cert.pem\nKey=key.pem\n", {},
                secure("10.0.0.2", 8443), "" },
            { "a missing key", "Listen=0.0.0.0:8443\nCertificate={}/cert.pem\nKey={}/nokey.pem\n",
                {}, {}, "нет файла [Web] Key " + f + "/nokey.pem" },
            { "a folder for a certificate",
                "Listen=0.0.0.0:8443\nCertificate={}/folder.pem\nKey={}/key.pem\n", {}, {},
                "не обычный файл" },
            { "a host name", "Listen=example.org:8073\n", {}, {},
                "неверный адрес «example.org:8073» в [Web] Listen" },
            { "no port", "Listen=127.0.0.1\n", {}, {},
                "нужно АДРЕС:ПОРТ, например 127.0.0.1:8073" },
            { "a comment after the value", "Listen=127.0.0.1:8073 ; local\n", {}, {},
                "Комментарий после «;»" },
            { "--web in place of Listen", "Listen=0.0.0.0:8073\n", "127.0.0.1:9000",
                plain("127.0.0.1", 9000), "" },
            { "--web alone", "", "[::1]:9000", plain("::1", 9000), "" },
            { "--web= turns it off", "Listen=127.0.0.1:8073\n", "", {}, "" },
            { "--web elsewhere takes the settings' files", tls, "0.0.0.0:8443",
                secure("0.0.0.0", 8443), "" },
            { "--web elsewhere without files", "", "0.0.0.0:8443", {}, "без шифрования" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const fs::path ini = folder.Path() / "options.ini";
            std::ofstream(ini) << (row.settings.empty() ? "" : "[Web]\n" + Filled(row.settings, f));
            const TIniFile settings(ini.string());
            try {
                const std::optional<WebConfig> config = ReadWebConfig(settings, row.commandLine);
                EXPECT_TRUE(row.error.empty()) << "taken";
                EXPECT_EQ(config, row.config);
            } catch (const Exception& e) {
                EXPECT_FALSE(row.error.empty()) << e.what();
                EXPECT_NE(std::string(e.what()).find(row.error), std::string::npos) << e.what();
            }
        }
    }

} // namespace
} // namespace zoravek::web
