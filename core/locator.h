// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/errors.h"

#include <string>
#include <string_view>

namespace zoravek {

// A place on the WGS84 ellipsoid in degrees: latitude north, longitude east.
struct GeoPoint
{
    double lat = 0;
    double lon = 0;
};

// A locator that is not a Maidenhead locator of 4, 6 or 8 characters.
class ELocatorError : public Exception
{
public:
    using Exception::Exception;
};

// The centre of the Maidenhead square that the locator names (field, square, subsquare and
// extended square; letters in any case). Throws ELocatorError "Неверный локатор: ...".
GeoPoint LocatorCentre(std::string_view locator);

// The locator in its usual spelling: field letters upper case, subsquare letters lower case.
// Throws ELocatorError as LocatorCentre does.
std::string CanonicalLocator(std::string_view locator);

// The locator of the square that holds the place, in its usual spelling, of 2 to 8 characters
// (an even number). The poles and the antimeridian fall in the last square.
std::string LocatorOf(GeoPoint place, int length = 6);

} // namespace zoravek
