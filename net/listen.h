// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zoravek::rotctl {

// Where network control listens: options.ini, [Network] Listen.
inline constexpr std::string_view kDefaultListen = "127.0.0.1:4533";

struct ListenAddress
{
    std::string host; // an IPv4 or IPv6 literal (without brackets), or "localhost"
    std::uint16_t port = 0; // 0: any free port
};

// "HOST:PORT" with an IPv4 literal, a bracketed IPv6 literal or localhost. An empty value turns
// it off (nullopt); anything else that does not fit raises Exception with the reason, naming the
// [Network] key the value was read from.
std::optional<ListenAddress> ParseListen(std::string_view value, std::string_view key = "Listen");

// The address as the operator writes it: "127.0.0.1:4533", "[::1]:4533".
std::string ShowListen(const ListenAddress& address);

// The address as the socket calls take it; localhost is 127.0.0.1.
struct SocketAddress
{
    sockaddr_storage storage {};
    socklen_t length = 0;
    int family = AF_INET;
};
SocketAddress ToSocketAddress(const ListenAddress& address);

} // namespace zoravek::rotctl
