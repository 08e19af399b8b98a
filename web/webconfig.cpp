// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/webconfig.h"

#include "core/errors.h"
#include "core/filereader.h"
#include "core/text.h"
#include "net/listen.h"
#include "settings/inifile.h"

#include <arpa/inet.h>

#include <cstring>

namespace zoravek::web {

namespace {

    // A PEM certificate chain or key is a few KiB.
    constexpr std::size_t kMaxPemBytes = std::size_t { 1 } << 20;

    // Turns both ways ParseListen can fail, an empty optional or a thrown Exception, into one
    // Exception that quotes the value and shows kExampleListen, so callers have a single failure
    // to handle.
    rotctl::ListenAddress ParseWebListen(std::string_view value)
    {
        try {
            if (std::optional<rotctl::ListenAddress> address = rotctl::ParseListen(value))
                return *address;
        } catch (const Exception&) {
        }
        throw Exception(WithCommentAdvice(
            Text::tr("неверный адрес «%1» в [Web] Listen: нужно АДРЕС:ПОРТ, например %2", value,
                kExampleListen),
            value));
    }

    // A relative path starts in the settings file's folder, as the operator reads it there.
    std::string Beside(const std::string& settingsFile, const std::string& path)
    {
        if (path.empty() || path.front() == '/')
            return path;
        const std::size_t slash = settingsFile.rfind('/');
        // With "/etc/app/rot.ini" and "web.pem", slash is 8 and the first 9 characters,
        // "/etc/app/", go in front. A settings name without a slash leaves the path relative to
        // the working directory.
        return slash == std::string::npos ? path : settingsFile.substr(0, slash + 1) + path;
    }

    // The PEM file of [Web] key, readable; raises Exception saying why the page is not served.
    std::string PemFile(const TIniFile& settings, const std::string& key, const std::string& where)
    {
        const std::string path = Beside(settings.FileName(), settings.ReadSetting("Web", key, ""));
        // Opened only to test it: the caller gets the path, not the contents, so whoever uses the
        // PEM file opens it again.
        const OpenedFile file = OpenRegularFile(path, kMaxPemBytes);
        switch (file.read.fault) {
        case FileFault::None:
            return path;
        case FileFault::Missing:
            throw Exception(WithCommentAdvice(
                Text::tr("Веб-страница на %1 не открыта: нет файла [Web] %2 %3", where, key, path),
                path));
        case FileFault::TooBig:
            throw Exception(Text::tr("Веб-страница на %1 не открыта: файл [Web] %2 %3 больше %4",
                where, key, path, ByteCountText(kMaxPemBytes)));
        case FileFault::NotRegular:
            throw Exception(Text::tr(
                "Веб-страница на %1 не открыта: [Web] %2 %3 — не обычный файл", where, key, path));
        // Leaves the switch for the throw below, the one message that carries the system's error
        // text.
        case FileFault::Unreadable:
            break;
        }
        throw Exception(
            Text::tr("Веб-страница на %1 не открыта: не удаётся прочитать [Web] %2 %3: %4", where,
                key, path, std::strerror(file.read.error)));
    }

} // namespace

bool IsLoopback(std::string_view host)
{
    // inet_pton needs a terminated string, which a string_view does not promise.
    const std::string text(host);
    if (text == "localhost")
        return true;
    unsigned char address[16];
    if (inet_pton(AF_INET, text.c_str(), address) == 1)
        return address[0] == 127;
    if (inet_pton(AF_INET6, text.c_str(), address) == 1) {
        static const unsigned char kLoopback[16]
            = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 };
        return std::memcmp(address, kLoopback, sizeof address) == 0;
    }
    return false;
}

void CheckWebListen(std::string_view value)
{
    // Blank means off, by the same test as in ReadWebConfig; keep the two alike. The parsed
    // address is dropped, as only the exception matters here.
    if (value.find_first_not_of(" \t") != std::string_view::npos)
        ParseWebListen(value);
}

std::optional<WebConfig> ReadWebConfig(
    const TIniFile& settings, const std::optional<std::string>& commandLine)
{
    // Presence decides, not content: an empty command line value still overrides the settings.
    const std::string value
        = commandLine ? *commandLine : settings.ReadSetting("Web", "Listen", "");
    if (value.find_first_not_of(" \t") == std::string::npos)
        return std::nullopt;
    const rotctl::ListenAddress address = ParseWebListen(value);
    WebConfig config;
    config.host = address.host;
    config.port = address.port;
    // Returns before the PEM settings are read, so Tls() is false here even when both are filled
    // in.
    if (IsLoopback(address.host))
        return config;

    const std::string where = rotctl::ShowListen(address);
    const bool certificate = !settings.ReadSetting("Web", "Certificate", "").empty();
    const bool key = !settings.ReadSetting("Web", "Key", "").empty();
    // One without the other is refused too, which keeps certificate and key both set or both
    // unset.
    if (!certificate || !key)
        throw Exception(
            Text::tr("Веб-страница на %1 не открыта: без шифрования она открывается только на этом "
                     "компьютере (127.0.0.1, ::1 или localhost), для другого адреса нужны [Web] "
                     "Certificate= и [Web] Key= (файлы PEM)",
                where));
    config.certificate = PemFile(settings, "Certificate", where);
    config.key = PemFile(settings, "Key", where);
    return config;
}

} // namespace zoravek::web
