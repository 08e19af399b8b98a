// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A test's TCP client of a server listening on this machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

namespace zoravek::testing {

// A blocking socket connected to 127.0.0.1:port; connected says whether it got through. The
// descriptor is the caller's to close either way.
inline int ConnectLoopback(std::uint16_t port, bool& connected)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    return fd;
}

} // namespace zoravek::testing
