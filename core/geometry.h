// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace zoravek {

// The value the bearing geometry uses for pi, named apart from the true pi that map drawing uses.
// It is a hair below the true pi; the azimuths and line ends the program has always produced
// depend on it, so std::numbers::pi must not replace it.
inline constexpr double kBearingPi = 3.14159265;

// A point of the map control in pixels, origin top-left, y downward, held in single precision.
struct MapPoint
{
    float x = 0;
    float y = 0;
    friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

// Centre of a map control of the given size: (width div 2, height div 2).
MapPoint MapCentre(int width, int height);

// Compass azimuth (0 up, clockwise) of a point seen from the centre, 0..359. A point exactly on
// the centre has no direction: std::nullopt.
std::optional<std::int32_t> AzimuthFromPoint(MapPoint point, MapPoint centre);

// End of the bearing line for an azimuth, before truncation to pixels.
MapPoint BearingEndPoint(std::int32_t azimuth, MapPoint centre);

} // namespace zoravek
