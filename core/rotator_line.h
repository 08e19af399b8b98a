// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol.h"

#include <cstdint>
#include <string>

namespace zoravek {

// The controller under the map as target tracking drives it: a command toward an azimuth as the
// controller counts it (0..359), and a stop. Both raise the line's error on failure.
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

// The operator's calibration offset in whole degrees: the map shows the reported azimuth plus the
// offset, and a target goes to the controller minus it. An offset of 0 changes nothing.
std::int32_t ControllerAzimuth(std::int32_t mapAzimuth, std::int32_t offset); // 0..359
std::int32_t MapAzimuth(std::int32_t reported, std::int32_t offset); // 1..360, north as 360

// A whole azimuth as the status line shows a report of it: three digits.
std::string AzimuthText(std::int32_t azimuth);

// A valid report seen through the offset: its value and, when the offset moves it, its status line.
ReportDisplay Calibrated(ReportDisplay display, std::int32_t offset);

// A position a controller read in degrees (any turn, any sign) as a valid report of the map's
// kind: rounded to a whole degree, north as 360.
ReportDisplay PositionReport(double azimuth);

} // namespace zoravek
