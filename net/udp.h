// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Datagram sockets for the station's programs: a listener bound where the setting says (a
// multicast group is joined, shared with the other programs that listen to it), and a sender.
// No Qt: the window watches the descriptor.

#include "core/unique_fd.h"
#include "net/listen.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zoravek::stationnet {

// A non-blocking, close-on-exec socket bound to the address. For an IPv4 multicast group the
// socket is bound to the group itself, with the port shared, and joins it. Raises Exception with
// the reason when the address cannot be taken.
UniqueFd ListenUdp(const rotctl::ListenAddress& address);

// The port the socket was bound to (a listener on port 0 takes any free one).
std::uint16_t LocalPort(int fd);

// The next datagram waiting, at most limit + 1 bytes of it (so a longer one shows as too long);
// nullopt when none waits.
std::optional<std::string> ReceiveDatagram(int fd, std::size_t limit);

// A non-blocking socket for sending to the address; raises Exception when it cannot be made.
UniqueFd OpenUdpSender(const rotctl::ListenAddress& address);
// Sends one datagram; a full queue or an absent listener loses it, as datagrams may be lost.
void SendDatagram(int fd, const rotctl::ListenAddress& address, std::string_view bytes);

} // namespace zoravek::stationnet
