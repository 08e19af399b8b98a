// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/udp.h"

#include "core/errors.h"
#include "core/refusal.h"
#include "core/text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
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
        throw Exception(ListenRefusal(error, rotctl::ShowListen(address), Listener::Datagrams));
    }

    std::optional<HostAddress> AddressOf(const sockaddr* at)
    {
        if (at == nullptr)
            return std::nullopt;
        HostAddress result;
        if (at->sa_family == AF_INET) {
            result.family = AF_INET;
            const auto& in = reinterpret_cast<const sockaddr_in&>(*at);
            std::memcpy(result.bytes.data(), &in.sin_addr, 4);
            return result;
        }
        if (at->sa_family == AF_INET6) {
            const auto& in6 = reinterpret_cast<const sockaddr_in6&>(*at);
            if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
                result.family = AF_INET;
                std::memcpy(result.bytes.data(), in6.sin6_addr.s6_addr + 12, 4);
            } else {
                result.family = AF_INET6;
                std::memcpy(result.bytes.data(), in6.sin6_addr.s6_addr, 16);
            }
            return result;
        }
        return std::nullopt;
    }

    // How long the interfaces' addresses read are trusted before an unknown sender has them read
    // again (an address the network hands out may change while the program runs).
    constexpr std::chrono::seconds kOwnAddressesFresh { 1 };

} // namespace

std::vector<Interface> MulticastInterfaces()
{
    std::vector<Interface> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // The loopback carries multicast though it does not say so.
        const unsigned flags = entry->ifa_flags;
        if ((flags & IFF_UP) == 0 || (flags & (IFF_MULTICAST | IFF_LOOPBACK)) == 0)
            continue;
        const unsigned index = ::if_nametoindex(entry->ifa_name);
        if (index == 0 || std::any_of(result.begin(), result.end(), [&](const Interface& seen) {
                return seen.index == index;
            }))
            continue;
        Interface found { entry->ifa_name, index };
        if (flags & IFF_LOOPBACK)
            result.insert(result.begin(), std::move(found));
        else
            result.push_back(std::move(found));
    }
    ::freeifaddrs(list);
    return result;
}

UniqueFd ListenUdp(const rotctl::ListenAddress& address, std::vector<std::string>* joined,
    const std::optional<std::vector<Interface>>& interfaces)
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
        // Joined on every interface that takes it, not where the route points: an offline station
        // has no route for the group, yet WSJT-X on the same computer sends it over the loopback.
        std::vector<std::string> names;
        int refused = 0;
        for (const Interface& at : interfaces ? *interfaces : MulticastInterfaces()) {
            ip_mreqn join {};
            join.imr_multiaddr = endpoint.group;
            join.imr_ifindex = static_cast<int>(at.index);
            if (setsockopt(fd.Get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) == 0)
                names.push_back(at.name);
            else
                refused = errno;
        }
        if (names.empty()) {
            if (refused != 0 && RefusalOf(refused) != Refusal::Other)
                Fail(address, refused);
            throw Exception(Text::tr(
                "группу %1 не принимает ни один сетевой интерфейс", rotctl::ShowListen(address)));
        }
        if (joined)
            *joined = std::move(names);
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

std::optional<HostAddress> ParseHostAddress(std::string_view text)
{
    const std::string host(text);
    HostAddress result;
    if (::inet_pton(AF_INET, host.c_str(), result.bytes.data()) == 1) {
        result.family = AF_INET;
        return result;
    }
    in6_addr v6 {};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) != 1)
        return std::nullopt;
    sockaddr_in6 at {};
    at.sin6_family = AF_INET6;
    at.sin6_addr = v6;
    return AddressOf(reinterpret_cast<const sockaddr*>(&at));
}

std::string ShowHostAddress(const HostAddress& address)
{
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(address.family, address.bytes.data(), text, sizeof text);
    return text;
}

bool IsLoopback(const HostAddress& address)
{
    // The whole of 127/8 is this computer's; the kernel drops it when it comes from outside.
    if (address.family == AF_INET)
        return address.bytes[0] == 127;
    static constexpr std::array<unsigned char, 16> kLoopback6 { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 1 };
    return address.family == AF_INET6 && address.bytes == kLoopback6;
}

std::vector<HostAddress> ParseSenders(std::string_view value)
{
    std::vector<HostAddress> result;
    std::size_t at = 0;
    while (at < value.size()) {
        const std::size_t start = value.find_first_not_of(", \t", at);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(value.find_first_of(", \t", start), value.size());
        const std::string_view item = value.substr(start, end - start);
        const auto address = ParseHostAddress(item);
        if (!address)
            throw Exception(Text::tr("неверный адрес «%1» в [Network] Senders: нужны IP-адреса "
                                     "через запятую, например 192.168.1.20",
                item));
        result.push_back(*address);
        at = end;
    }
    return result;
}

std::vector<HostAddress> ThisComputersAddresses()
{
    std::vector<HostAddress> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
        if (const auto address = AddressOf(entry->ifa_addr))
            result.push_back(*address);
    ::freeifaddrs(list);
    return result;
}

Senders::Senders(std::vector<HostAddress> others, Addresses own)
    : others_(std::move(others))
    , own_(std::move(own))
{
}

bool Senders::Accept(const HostAddress& from)
{
    auto listed = [&](const std::vector<HostAddress>& addresses) {
        return std::find(addresses.begin(), addresses.end(), from) != addresses.end();
    };
    if (IsLoopback(from) || listed(others_) || listed(ownNow_))
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (everRead_ && now - read_ < kOwnAddressesFresh)
        return false;
    ownNow_ = own_();
    read_ = now;
    everRead_ = true;
    return listed(ownNow_);
}

std::optional<std::string> ReceiveDatagram(int fd, std::size_t limit)
{
    auto datagram = ReceiveDatagramFrom(fd, limit);
    if (!datagram)
        return std::nullopt;
    return std::move(datagram->bytes);
}

std::optional<Datagram> ReceiveDatagramFrom(int fd, std::size_t limit)
{
    Datagram result { std::string(limit + 1, '\0'), std::nullopt };
    for (;;) {
        sockaddr_storage from {};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd, result.bytes.data(), result.bytes.size(), MSG_TRUNC,
            reinterpret_cast<sockaddr*>(&from), &length);
        if (n >= 0) {
            // MSG_TRUNC gives the datagram's whole length: a longer one is left too long.
            result.bytes.resize(std::min(static_cast<std::size_t>(n), result.bytes.size()));
            if (length > 0)
                result.from = AddressOf(reinterpret_cast<const sockaddr*>(&from));
            if (from.ss_family == AF_INET)
                result.port = ntohs(reinterpret_cast<const sockaddr_in&>(from).sin_port);
            else if (from.ss_family == AF_INET6)
                result.port = ntohs(reinterpret_cast<const sockaddr_in6&>(from).sin6_port);
            return result;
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
    // Loggers on the other computers of the station listen on the network's broadcast address.
    const int on = 1;
    setsockopt(fd.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    return fd;
}

int SendDatagram(int fd, const rotctl::ListenAddress& address, std::string_view bytes)
{
    const Endpoint endpoint = EndpointOf(address);
    for (;;) {
        if (::sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                reinterpret_cast<const sockaddr*>(&endpoint.storage), endpoint.length)
            >= 0)
            return 0;
        if (errno == EINTR)
            continue;
        // A full queue loses this one datagram as the network may; the next goes as usual.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS ? 0 : errno;
    }
}

} // namespace zoravek::stationnet
