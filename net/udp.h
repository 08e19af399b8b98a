// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Datagram sockets for the station's programs: a listener bound where the setting says (a
// multicast group is joined, shared with the other programs that listen to it), and a sender.
// No Qt: the window watches the descriptor.

#include "core/unique_fd.h"
#include "net/listen.h"

#include <array>
#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoravek::stationnet {

// A network interface a multicast group can be joined on.
struct Interface
{
    std::string name;
    unsigned index = 0;
};

// This computer's interfaces that are up and carry multicast, the loopback first.
std::vector<Interface> MulticastInterfaces();

// A non-blocking, close-on-exec socket bound to the address. For an IPv4 multicast group the
// socket is bound to the group itself, with the port shared, and joins it on each of the
// interfaces (all that can take it when none are given); joined gets the names of those that
// did. Raises Exception with the reason when the address cannot be taken or no interface joins.
UniqueFd ListenUdp(const rotctl::ListenAddress& address, std::vector<std::string>* joined = nullptr,
    const std::optional<std::vector<Interface>>& interfaces = std::nullopt);

// The port the socket was bound to (a listener on port 0 takes any free one).
std::uint16_t LocalPort(int fd);

// A datagram's sender as the kernel names it: an IPv4 address (4 bytes) or an IPv6 one (16). An
// IPv4 sender heard on an IPv6 socket ("::ffff:192.168.1.20") is the IPv4 address.
struct HostAddress
{
    int family = 0;
    std::array<unsigned char, 16> bytes {};
    auto operator<=>(const HostAddress&) const = default;
};
std::optional<HostAddress> ParseHostAddress(std::string_view text);
std::string ShowHostAddress(const HostAddress& address);
bool IsLoopback(const HostAddress& address);

// [Network] Senders: the other computers whose datagrams are taken, IP addresses separated by
// commas or spaces. Raises Exception naming the first that is no address.
std::vector<HostAddress> ParseSenders(std::string_view value);

// The addresses of this computer's interfaces.
std::vector<HostAddress> ThisComputersAddresses();

// Whom datagrams are taken from: this computer (its loopback and its interfaces' addresses) and
// the senders the settings name. Anyone else could steer the antenna.
class Senders
{
public:
    using Addresses = std::function<std::vector<HostAddress>()>;
    explicit Senders(std::vector<HostAddress> others = {}, Addresses own = ThisComputersAddresses);
    bool Accept(const HostAddress& from);

private:
    std::vector<HostAddress> others_;
    Addresses own_;
    std::vector<HostAddress> ownNow_;
    std::chrono::steady_clock::time_point read_ {};
    bool everRead_ = false;
};

// The next datagram waiting, at most limit + 1 bytes of it (so a longer one shows as too long);
// nullopt when none waits.
std::optional<std::string> ReceiveDatagram(int fd, std::size_t limit);
// The same with its sender (nullopt for a sender that is no IP address) and the sender's port.
struct Datagram
{
    std::string bytes;
    std::optional<HostAddress> from;
    std::uint16_t port = 0;
};
std::optional<Datagram> ReceiveDatagramFrom(int fd, std::size_t limit);

// A non-blocking socket for sending to the address (a broadcast address too); raises Exception
// when it cannot be made.
UniqueFd OpenUdpSender(const rotctl::ListenAddress& address);
// Sends one datagram; a full queue or an absent listener loses it, as datagrams may be lost.
// Returns 0, or the errno of a datagram the system refused to send.
int SendDatagram(int fd, const rotctl::ListenAddress& address, std::string_view bytes);

} // namespace zoravek::stationnet
