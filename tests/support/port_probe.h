// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "port/comport.h"

namespace zoravek {

// What the tests and benchmarks may look at inside a port.
struct PortProbe
{
    // Bytes received and not read yet: the port's input buffer and what the driver still holds.
    static int InputCount(const TComPort& port);
};

} // namespace zoravek
