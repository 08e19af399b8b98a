// SPDX-License-Identifier: GPL-3.0-or-later
// Any datagram on the contest logger's port: a rotor packet or nothing; a turn always comes to a
// heading on the compass.

#include "net/stationdatagrams.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    if (const auto packet = zoravek::stationnet::ReadN1mmRotor(datagram)) {
        if (packet->rotor.size() > size)
            std::abort();
        if (!packet->stop) {
            const auto heading = zoravek::stationnet::N1mmRotorAzimuth(*packet);
            if (heading < 0 || heading > 359)
                std::abort();
        }
    }
    return 0;
}
