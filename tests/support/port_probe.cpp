// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/port_probe.h"

#include "port/comport_private.h"

namespace zoravek {

int PortProbe::InputCount(const TComPort& port)
{
    if (!port.Connected())
        return 0;
    int count = 0;
    TComPort::Impl& impl = *port.impl_;
    impl.events->HoldInput([&](std::string& buffered) {
        count = static_cast<int>(buffered.size()) + comport::BytesWaiting(impl.device.Get());
    });
    return count;
}

} // namespace zoravek
