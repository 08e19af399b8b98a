// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mapmaker/projection.h"

#include <QImage>

#include <string>

namespace zoravek::mapmaker {

// The map's colours. Pure red and pure blue are the program's bearing and target lines, and the
// background white becomes the map view's see-through colour (its bottom-left pixel): nothing
// inside the disc uses any of them.
namespace colours {
    inline constexpr QRgb kBackground = qRgb(255, 255, 255);
    inline constexpr QRgb kSea = qRgb(212, 230, 245);
    inline constexpr QRgb kLand = qRgb(236, 230, 204);
    inline constexpr QRgb kGrid = qRgb(160, 178, 196);
    inline constexpr QRgb kBorder = qRgb(170, 120, 120);
    inline constexpr QRgb kCoast = qRgb(60, 92, 130);
    inline constexpr QRgb kRing = qRgb(110, 110, 160);
    inline constexpr QRgb kRim = qRgb(40, 40, 40);
    inline constexpr QRgb kInk = qRgb(20, 20, 20); // labels and the station's cross
    inline constexpr QRgb kHalo = qRgb(250, 250, 250);
} // namespace colours

// What a map is made from.
struct MapRequest
{
    std::string locator;
    int size = kDefaultSize; // pixels, square
    int radiusKm = kWholeWorldKm;

    friend bool operator==(const MapRequest&, const MapRequest&) = default;
};

// Checks the request: the locator (ELocatorError "Неверный локатор: ..."), the size (200 to 2000)
// and the radius (100 to 20 004 km). Throws zoravek::Exception with the message.
void CheckRequest(const MapRequest& request);

// The map: an azimuthal equidistant picture centred on the locator, with land and sea,
// coastlines, country borders, a 30° grid, range rings, bearing ticks and the locator and radius
// in the top-left corner. The same request gives the same pixels. Throws as CheckRequest does.
enum class MapWork {
    Shared, // on every core, whole blocks of land or sea at once
    Plain, // test seam: one painter and every pixel placed on its own, the reference for Shared
};
QImage MakeMap(const MapRequest& request, MapWork work = MapWork::Shared);

// Makes the map and writes it as a 24-bit bitmap to the path, then the two files that place it for
// GIS tools beside it (WriteGeoref). Nothing is written when the request is bad. Throws
// zoravek::Exception when the picture cannot be written. Returns why the placing files could not
// be written, empty when they were: the picture is written and usable either way.
[[nodiscard]] std::string MakeMapFile(const MapRequest& request, const std::string& path);

// "LOCATOR-SIZE.bmp", with "-RADIUSkm" before ".bmp" when the map is not of the whole world;
// the locator in its usual spelling.
std::string MapFileName(const MapRequest& request);

} // namespace zoravek::mapmaker
