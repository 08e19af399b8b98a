// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/geometry.h"

#include <algorithm>
#include <cmath>

namespace zoravek {

MapPoint MapCentre(int width, int height)
{
    return MapPoint { static_cast<float>(width / 2), static_cast<float>(height / 2) };
}

std::optional<std::int32_t> AzimuthFromPoint(MapPoint point, MapPoint centre)
{
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(centre.x)
        || !std::isfinite(centre.y))
        return std::nullopt;

    const double dx = static_cast<double>(point.x) - centre.x;
    const double dy = static_cast<double>(point.y) - centre.y;
    // The distance is held in single precision; on the exact diagonals that rounding decides
    // between 44 and 45 and the like, so it must stay.
    const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    if (d == 0.0f)
        return std::nullopt; // the centre itself has no direction

    // Left along the centre row is due west; the sector rule below would give -90 there.
    if (dy == 0.0 && dx < 0.0)
        return 270;

    // Far from the map the single-precision distance can fall a hair short of |dx|.
    const double c = std::clamp(dx / static_cast<double>(d), -1.0, 1.0);
    const double a = point.y > centre.y ? std::acos(c) : -std::acos(c);
    double t = a * 180.0 / kBearingPi + 90.0;
    if (point.x < centre.x && point.y < centre.y)
        t += 360.0;
    return static_cast<std::int32_t>(t);
}

MapPoint BearingEndPoint(std::int32_t azimuth, MapPoint centre)
{
    const double cx = centre.x;
    const double cy = centre.y;
    // The bearing radius comes from the horizontal centre alone, for every map shape.
    const double r = std::trunc(cx - 20.0);
    const double theta = (static_cast<double>(azimuth) - 90.0) * kBearingPi / 180.0;
    // Rounding to single precision brings ends that lie a hair below a pixel onto it.
    return MapPoint { static_cast<float>(std::cos(theta) * r + cx),
        static_cast<float>(std::sin(theta) * r + cy) };
}

} // namespace zoravek
