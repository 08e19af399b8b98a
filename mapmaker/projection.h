// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/locator.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>

namespace zoravek::mapmaker {

// The whole world: the longest geodesic on WGS84 (pole to pole, 20 003.93 km) fits in it.
inline constexpr int kWholeWorldKm = 20004;
inline constexpr int kMinRadiusKm = 100;
inline constexpr int kMinSize = 200;
inline constexpr int kMaxSize = 2000;
inline constexpr int kDefaultSize = 400;

// A point in map-control coordinates: pixels, origin top-left, y downward; pixel (i, j) is the
// point (i, j), as a click on it gives.
struct PixelPoint
{
    double x = 0;
    double y = 0;
};

// Azimuthal equidistant projection of WGS84 centred on the station, north up, on a square map of
// `size` pixels whose rim lies `radiusKm` from the station. The station is the map control's centre
// (size div 2, size div 2), so the direction of a drawn place from the centre is the geodesic's
// initial bearing to it, and its distance from the centre is proportional to the geodesic's length.
class MapProjection
{
public:
    MapProjection(GeoPoint station, int size, int radiusKm);

    int Size() const { return size_; }
    int RadiusKm() const { return radiusKm_; }
    GeoPoint Station() const { return station_; }
    PixelPoint Centre() const { return centre_; }
    // The rim's radius in pixels; outside it the picture is background, ticks and labels.
    double RimPixels() const { return rimPixels_; }
    // Pixels per metre of geodesic distance.
    double Scale() const { return scale_; }
    // Label size: each glyph pixel is this many map pixels.
    int TextScale() const { return textScale_; }

    struct Projected
    {
        PixelPoint at;
        double metres = 0; // geodesic distance from the station
    };
    Projected Project(GeoPoint place) const;
    // The place drawn at a map point (beyond the rim too, continuing along the geodesic).
    GeoPoint Unproject(PixelPoint at) const;

    const GeographicLib::Geodesic& Earth() const { return earth_; }

private:
    GeoPoint station_;
    int size_;
    int radiusKm_;
    PixelPoint centre_;
    int textScale_;
    double rimPixels_;
    double scale_;
    GeographicLib::Geodesic earth_;
    GeographicLib::AzimuthalEquidistant projection_;
};

} // namespace zoravek::mapmaker
