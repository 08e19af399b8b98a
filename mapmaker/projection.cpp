// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapmaker/projection.h"

#include "core/geometry.h"

#include <algorithm>
#include <cmath>

namespace zoravek::mapmaker {

namespace {

    // Room outside the rim for the bearing ticks and their labels, in glyph pixels.
    constexpr int kMarginGlyphPixels = 26;

} // namespace

MapProjection::MapProjection(GeoPoint station, int size, int radiusKm)
    : station_(station)
    , size_(size)
    , radiusKm_(radiusKm)
    , textScale_(std::max(1, size / 600))
    , earth_(GeographicLib::Constants::WGS84_a(), GeographicLib::Constants::WGS84_f())
    , projection_(earth_)
{
    // The same centre the click geometry measures azimuths from.
    const MapPoint c = MapCentre(size, size);
    centre_ = PixelPoint { c.x, c.y };
    rimPixels_ = size / 2 - kMarginGlyphPixels * textScale_;
    scale_ = rimPixels_ / (radiusKm * 1000.0);
}

MapProjection::Projected MapProjection::Project(GeoPoint place) const
{
    // The projection's forward step, without the reduced length and scale it also works out and
    // the map never uses: a map projects tens of thousands of points.
    double s = 0, azi1 = 0, azi2 = 0, x = 0, y = 0;
    earth_.Inverse(station_.lat, station_.lon, place.lat, place.lon, s, azi1, azi2);
    GeographicLib::Math::sincosd(azi1, x, y);
    x *= s;
    y *= s;
    // Easting and northing: x grows right, y grows up, so the map's y is the northing reversed.
    return Projected { PixelPoint { centre_.x + x * scale_, centre_.y - y * scale_ },
        std::hypot(x, y) };
}

GeoPoint MapProjection::Unproject(PixelPoint at) const
{
    double lat = 0, lon = 0, azi = 0, rk = 0;
    projection_.Reverse(station_.lat, station_.lon, (at.x - centre_.x) / scale_,
        (centre_.y - at.y) / scale_, lat, lon, azi, rk);
    return GeoPoint { lat, lon };
}

} // namespace zoravek::mapmaker
