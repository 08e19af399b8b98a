// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/port_probe.h"

#include "port/comport_private.h"

#include <sys/ioctl.h>

namespace zoravek {

namespace {
    // Bytes waiting in the driver; 0 when it cannot say.
    int BytesWaiting(int fd)
    {
        int waiting = 0;
        return ::ioctl(fd, FIONREAD, &waiting) < 0 ? 0 : waiting;
    }
} // namespace

int PortProbe::InputCount(const TComPort& port)
{
    if (!port.Connected())
        return 0;
    int count = 0;
    TComPort::Impl& impl = *port.impl_;
    impl.events->HoldInput([&](std::string& buffered) {
        count = static_cast<int>(buffered.size()) + BytesWaiting(impl.device.Get());
    });
    return count;
}

} // namespace zoravek
