// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/udp.h"

#include "core/errors.h"
#include "core/text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zoravek::stationnet {

namespace {

    struct Endpoint : rotctl::SocketAddress
    {
        bool multicast = false;
        in_addr group {};
    };

    Endpoint EndpointOf(const rotctl::ListenAddress& address)
    {
        Endpoint result { rotctl::ToSocketAddress(address) };
        if (result.family == AF_INET) {
            result.group = reinterpret_cast<const sockaddr_in&>(result.storage).sin_addr;
            result.multicast = IN_MULTICAST(ntohl(result.group.s_addr));
        }
        return result;
    }

    [[noreturn]] void Fail(const rotctl::ListenAddress& address, int error)
    {
        const std::string where = rotctl::ShowListen(address);
        switch (error) {
        case EADDRINUSE:
            throw Exception(Text::tr("адрес %1 уже занят другой программой", where));
        case EACCES:
        case EPERM:
            throw Exception(Text::tr("нет прав принимать датаграммы на %1", where));
        case EADDRNOTAVAIL:
            throw Exception(Text::tr("адреса %1 нет на этом компьютере", where));
        default:
            throw Exception(where + ": " + std::strerror(error));
        }
    }

} // namespace

UniqueFd ListenUdp(const rotctl::ListenAddress& address)
{
    const Endpoint endpoint = EndpointOf(address);
    UniqueFd fd(::socket(endpoint.family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        Fail(address, errno);
    if (endpoint.multicast) {
        // Other listeners of the group (GridTracker, a logger) take the same port.
        const int on = 1;
        setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    }
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&endpoint.storage), endpoint.length)
        != 0)
        Fail(address, errno);
    if (endpoint.multicast) {
        ip_mreq join {};
        join.imr_multiaddr = endpoint.group;
        join.imr_interface.s_addr = htonl(INADDR_ANY);
        if (setsockopt(fd.Get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0)
            Fail(address, errno);
    }
    return fd;
}

std::uint16_t LocalPort(int fd)
{
    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    if (bound.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(bound).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(bound).sin_port);
}

std::optional<std::string> ReceiveDatagram(int fd, std::size_t limit)
{
    std::string bytes(limit + 1, '\0');
    for (;;) {
        const ssize_t n = ::recv(fd, bytes.data(), bytes.size(), MSG_TRUNC);
        if (n >= 0) {
            // MSG_TRUNC gives the datagram's whole length: a longer one is left too long.
            bytes.resize(std::min(static_cast<std::size_t>(n), bytes.size()));
            return bytes;
        }
        if (errno != EINTR)
            return std::nullopt;
    }
}

UniqueFd OpenUdpSender(const rotctl::ListenAddress& address)
{
    const Endpoint endpoint = EndpointOf(address);
    UniqueFd fd(::socket(endpoint.family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        Fail(address, errno);
    return fd;
}

void SendDatagram(int fd, const rotctl::ListenAddress& address, std::string_view bytes)
{
    const Endpoint endpoint = EndpointOf(address);
    while (::sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&endpoint.storage), endpoint.length)
            < 0
        && errno == EINTR) { }
}

} // namespace zoravek::stationnet
