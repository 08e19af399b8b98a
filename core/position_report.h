// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zoravek {

// A whole azimuth as the status line shows a report of it: three digits.
std::string AzimuthText(std::int32_t azimuth);

// An azimuth a controller read in degrees as a report of the map's kind. Any turn and sign within
// one turn beyond either end of the compass is valid: rounded to a whole degree, north as 360.
// Not-a-number and infinities are reports that are not numbers, anything further out is out of
// range: neither runs the tracking step, as with the three-digit line.
ReportDisplay PositionReport(double azimuth);

// An elevation a controller read, when it is one: finite, from the nadir below the horizon over
// the zenith to the nadir on the far side.
std::optional<double> ElevationRead(double elevation);

} // namespace zoravek
