// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol.h"

#include <cstdint>

namespace zoravek {

// The operator's calibration offset in whole degrees: the map shows the reported azimuth plus the
// offset, and a target goes to the controller minus it. An offset of 0 changes nothing.
std::int32_t ControllerAzimuth(std::int32_t mapAzimuth, std::int32_t offset); // 0..359
std::int32_t MapAzimuth(std::int32_t reported, std::int32_t offset); // 1..360, north as 360

// A valid report seen through the offset: its value and, when the offset moves it, its status line.
ReportDisplay Calibrated(ReportDisplay display, std::int32_t offset);

} // namespace zoravek
