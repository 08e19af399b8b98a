// SPDX-License-Identifier: GPL-3.0-or-later
// Any datagram on PstRotator's port: a command or nothing; a turn always comes to a heading on the
// compass, and the answers stay short.

#include "net/stationdatagrams.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using zoravek::stationnet::PstCommand;
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    if (const auto command = zoravek::stationnet::ReadPst(datagram)) {
        if (command->kind == PstCommand::Kind::Turn) {
            if (command->azimuth < 0 || command->azimuth > 359)
                std::abort();
            if (command->elevation && !std::isfinite(*command->elevation))
                std::abort();
            if (command->elevation
                && zoravek::stationnet::PstElevationAnswer(*command->elevation).size() > 16)
                std::abort();
            if (zoravek::stationnet::PstAzimuthAnswer(command->azimuth).size() > 6)
                std::abort();
        }
    }
    return 0;
}
