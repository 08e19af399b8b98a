// SPDX-License-Identifier: GPL-3.0-or-later
// Any datagram on the WSJT-X port: a Status read or nothing, never a read past its end; what is
// read is no longer than the datagram.

#include "net/stationdatagrams.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    if (const auto status = zoravek::stationnet::ReadWsjtxStatus(datagram)) {
        if (status->id.size() + status->dxCall.size() + status->dxGrid.size() > size)
            std::abort();
    }
    return 0;
}
