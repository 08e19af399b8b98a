// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zoravek {
class TIniFile;
}

namespace zoravek::web {

// The README's example for [Web] Listen.
inline constexpr std::string_view kExampleListen = "127.0.0.1:8073";

// Where the web page listens, and the PEM files when it serves HTTPS.
struct WebConfig
{
    std::string host; // an IPv4 or IPv6 literal (without brackets), or "localhost"
    std::uint16_t port = 0;
    std::optional<std::string> certificate, key; // both or neither; paths as the files are read

    bool Tls() const { return certificate.has_value(); }
    bool operator==(const WebConfig&) const = default;
};

// 127.0.0.0/8, ::1 or localhost: plain HTTP stays on this computer.
bool IsLoopback(std::string_view host);

// Raises Exception with the reason when value is not "HOST:PORT" as [Web] Listen or --web takes
// it; an empty value (off) fits.
void CheckWebListen(std::string_view value);

// [Web] Listen, or --web in its place (commandLine: its value, an empty one turning the page
// off), [Web] Certificate and [Web] Key. Plain HTTP only on a loopback address; any other needs
// both PEM files, readable (a relative path starts in the settings file's folder). nullopt: the
// page is off. Raises Exception with the text the error box shows.
std::optional<WebConfig> ReadWebConfig(
    const TIniFile& settings, const std::optional<std::string>& commandLine);

} // namespace zoravek::web
