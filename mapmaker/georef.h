// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mapmaker/projection.h"

#include <optional>
#include <string>

namespace zoravek::mapmaker {

// Where a made map lies on the Earth: azimuthal equidistant on WGS84 centred on the station, north
// up, square pixels.
struct MapGeoref
{
    GeoPoint station;
    double metresPerPixel = 0;
    // The picture pixel where the station is (pixel (i, j) is the point (i, j), as the map maker
    // draws).
    PixelPoint centre;
};

// A name a made map may have: something before ".bmp" in any letter case.
bool HasBmpEnding(const std::string& path);

MapGeoref GeorefOf(const MapProjection& projection);

// The place drawn at a map point (beyond the rim too, continuing along the geodesic).
GeoPoint PlaceAt(const MapGeoref& georef, PixelPoint at);

// The two files GIS tools read beside a plain picture: "NAME.bpw" for "NAME.bmp" (the world file:
// pixel size, 0, 0, minus the pixel size, then the centre of the top-left pixel, in metres of the
// projection) and "NAME.bmp.aux.xml" (a GDAL dataset file holding the projection).
std::string WorldFilePath(const std::string& bmpPath);
std::string AuxXmlPath(const std::string& bmpPath);
std::string WorldFileText(const MapGeoref& georef);
std::string AuxXmlText(const MapGeoref& georef);

// Writes both files beside the picture, each replaced atomically. When either cannot be written,
// neither is left behind (an older pair would place the new picture wrongly) and it throws
// zoravek::Exception saying so; the picture itself is not touched.
void WriteGeoref(const std::string& bmpPath, const MapGeoref& georef);

// The map's place from the two files beside it. std::nullopt when either is missing, unreadable or
// not exactly in the form WriteGeoref writes; it never throws for what it finds in them.
std::optional<MapGeoref> ReadGeoref(const std::string& bmpPath);

} // namespace zoravek::mapmaker
