// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Sun and the Moon as the station sees them: the points of the Earth under them, and their
// azimuth and elevation from the station, at a time the caller gives. No widgets.

#include "core/locator.h"

#include <chrono>
#include <cstdint>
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

// Following the Sun or the Moon: the antenna is turned again once the body has moved more than a
// step (half the beam width, or 2° without one) from where it was last turned to.
class SkyFollow
{
public:
    SkyFollow(SkyBody body, GeoPoint station, double beamWidth);

    struct Turn
    {
        std::int32_t azimuth = 0; // whole degrees
        double elevation = 0; // not below the horizon
    };
    // Where to turn now: the first time always, later only once the body has moved more than the
    // step in azimuth or in elevation from the last turn given.
    std::optional<Turn> Due(std::chrono::system_clock::time_point at);

    SkyBody Body() const { return body_; }
    double Step() const { return step_; }

private:
    SkyBody body_;
    GeoPoint station_;
    double step_;
    std::optional<SkyPlace> last_;
};

} // namespace zoravek
