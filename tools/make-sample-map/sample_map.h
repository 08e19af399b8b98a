// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace zoravek {

// The map a new user starts with: a 400 by 400 azimuthal compass map with the antenna at its
// centre (range rings, a radial every 30 degrees, a bezel with N, E, S, W and degree labels, land
// and sea). Outside the round bezel it is kSampleMapOutside, which is also its bottom-left pixel
// and is used nowhere else, so the view shows the window's background around the round map.
QImage MakeSampleMap();

inline constexpr QRgb kSampleMapOutside = 0xffefefef;

} // namespace zoravek
