// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol.h"

#include <cstdint>

namespace zoravek {

// The controller under the map as target tracking drives it: a command toward an azimuth as the
// controller counts it (0..359, or any count within the rotator's range), and a stop. Both raise
// the line's error on failure.
class RotatorLine
{
public:
    virtual ~RotatorLine() = default;
    virtual void SendTarget(std::int32_t azimuth) = 0;
    virtual void SendStop() = 0;
};

// The default controller: the three-digit protocol on the serial port.
class ThreeDigitLine : public RotatorLine
{
public:
    explicit ThreeDigitLine(SerialLine& port)
        : port_(port)
    {
    }
    // A frame that fails part-way is dropped, never resent: the next command sends its own bytes.
    void SendTarget(std::int32_t azimuth) override
    {
        SendCommandFrame(port_, BuildCommandFrame(azimuth));
    }
    void SendStop() override { SendStopFrame(port_); }

private:
    SerialLine& port_;
};

} // namespace zoravek
