// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol.h"

#include <cstdint>
#include <string>

namespace zoravek {

// A whole azimuth as the status line shows a report of it: three digits.
std::string AzimuthText(std::int32_t azimuth);

// A position a controller read in degrees (any turn, any sign) as a valid report of the map's
// kind: rounded to a whole degree, north as 360.
ReportDisplay PositionReport(double azimuth);

} // namespace zoravek
