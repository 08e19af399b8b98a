// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Sun and the Moon as the station sees them: the points of the Earth under them, and their
// azimuth and elevation from the station, at a time the caller gives. No widgets.

#include "core/locator.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zoravek {

enum class SkyBody { Sun, Moon };

struct SkyPlace
{
    GeoPoint under; // where it stands overhead; longitude -180..180, east positive
    double azimuth = 0; // from the station, degrees 0..360 from north
    double elevation = 0; // above the station's horizon, degrees; negative below it
};

// СОЛНЦЕ or SUN, ЛУНА or MOON, in any case and with blanks around; nothing for anything else.
std::optional<SkyBody> SkyNamed(std::string_view text);

// Where the body is at that moment (UTC), seen from the station. The Moon's elevation and
// azimuth are from the station's place on the Earth's surface, not from its centre: the Moon
// stands up to a degree lower there.
SkyPlace WhereIs(SkyBody body, GeoPoint station, std::chrono::system_clock::time_point at);

// "Солнце", "Луна".
std::string SkyName(SkyBody body);
// "Солнце 132° ↑24°", "Луна 250° ↓10°": whole degrees, the arrow saying above or below the horizon.
std::string SkyLine(SkyBody body, const SkyPlace& place);

} // namespace zoravek
