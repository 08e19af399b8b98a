// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zoravek::mapmaker {

// Natural Earth keeps the 1:50 m lines at half an arc minute; the data file keeps them exactly so.
inline constexpr int kUnitsPerDegree = 120;

// A point of the data in whole units of 1/120 degree: latitude north, longitude east.
struct GridPoint
{
    std::int32_t lat = 0;
    std::int32_t lon = 0;
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

using Polyline = std::vector<GridPoint>;

// Land and sea on a plate carrée grid: row 0 starts at 90° N, column 0 at 180° W.
struct LandRaster
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> land; // width * height cells, 1 for land

    bool IsLand(double latDeg, double lonDeg) const;
};

struct WorldData
{
    std::vector<Polyline> coastlines;
    std::vector<Polyline> borders;
    LandRaster land;
};

// The compact file: "ZMAP", a version byte, then the coastlines, the borders and the land raster.
// Lines are counts and zigzag LEB128 deltas; the raster is run lengths per row, sea first.
std::vector<std::uint8_t> EncodeWorld(const WorldData& world);
// Throws zoravek::Exception on a file that is cut short or not of this kind.
WorldData DecodeWorld(std::span<const std::uint8_t> bytes);

// The data built into the program, decoded once on first use (safe from any thread).
const WorldData& BuiltInWorld();

// Where the built-in data comes from, for the README, --version and the map itself.
inline constexpr char kWorldDataCredit[]
    = "Natural Earth 1:50m coastlines, country borders and land (public domain), "
      "naturalearthdata.com";

} // namespace zoravek::mapmaker
