// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Aiming by typing: what the operator types ("Цель:") turned into the azimuths to command, short
// and long path, and the line that says so before anything moves. No widgets: the entry uses it.

#include "core/errors.h"
#include "core/locator.h"
#include "aim/sky.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zoravek {

// An entry that aims nothing; its text says what is wrong.
class EAimError : public Exception
{
public:
    using Exception::Exception;
};

// The place is being looked up (the country file is still being read); the aim is tried again
// once it has been.
class ENotYet : public EAimError
{
public:
    using EAimError::EAimError;
};

// A locator or a position was typed, and there is no usable station locator to aim from.
class EStationMissing : public EAimError
{
public:
    using EAimError::EAimError;
};

// What was typed: a place, the Sun or the Moon, or a bare azimuth.
struct AimTarget
{
    std::optional<GeoPoint> place;
    std::int32_t azimuth = 0; // whole compass degrees, when no place
    std::string label; // the place as the hint names it: canonical locator, or the position
    std::optional<SkyBody> sky; // wherever it stands when planned
};

// An azimuth 0..360 (decimal point or comma, rounded as a network P), a Maidenhead locator of 4,
// 6 or 8 characters, latitude and longitude in decimal degrees separated by blanks or a comma, or
// the Sun or the Moon by name. Throws EAimError.
AimTarget ParseAim(std::string_view text);

// The two ways from the station to a place: the WGS84 geodesic, and the long path the antenna
// turned round takes, the same geodesic the other way round the Earth.
struct GeoPaths
{
    double azimuth = 0; // initial bearing of the short path, degrees 0..360
    double metres = 0; // length of the short path
    double longAzimuth = 0; // the short path's bearing plus 180, degrees 0..360
    double longMetres = 0; // a whole turn of that geodesic less the short path
};
// Throws EAimError when the place is the station itself: there is no direction to turn to.
GeoPaths PathsTo(GeoPoint station, GeoPoint place);

// What Enter and Shift+Enter command, and the line shown while typing.
struct AimPlan
{
    std::int32_t azimuth = 0;
    std::int32_t longAzimuth = 0; // the azimuth plus 180
    std::string hint; // "PM95: 54°, 7 480 км; длинный путь 234°, 32 549 км"
};
// stationLocator: [Station] Locator as stored (empty when absent); mapStation: the station as the
// shown map's side files place it, taken when no locator is stored, and the hint says so. Throws
// EStationMissing when a place needs a station and there is none or the locator is not one,
// EAimError for anything else that aims nothing.
// callsigns: where a callsign lies ("JA1ABC — Japan" and its country's place), for a text that is
// none of the above but has letters and a digit; none: such a text is not understood.
// at: the moment the Sun or the Moon is aimed at.
using CallsignFinder = std::function<AimTarget(const std::string& callsign)>;
AimPlan PlanAim(std::string_view text, const std::string& stationLocator,
    std::optional<GeoPoint> mapStation = std::nullopt, const CallsignFinder& callsigns = {},
    std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

// What WSJT-X's DX station names: its grid when it is a square of 4 or 6 characters, else its
// call when shaped as a callsign, found by callsigns. A DX call is never read as an azimuth, a
// locator or a position. Throws EAimError when it names nothing.
AimTarget DxTarget(std::string_view call, std::string_view grid, const CallsignFinder& callsigns);
// The plan for a place, the Sun or the Moon, or a bare azimuth, from the station as PlanAim takes
// it.
AimPlan PlanTarget(const AimTarget& target, const std::string& stationLocator,
    std::optional<GeoPoint> mapStation = std::nullopt,
    std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

// Whether the text can aim at anything at all, wherever the station is and whatever the country
// file holds: an azimuth, a locator, a position, or something shaped as a callsign. Throws
// EAimError as PlanAim would refuse it.
void CheckAimable(std::string_view text);

// The azimuth the other way round: plus 180, whole compass degrees.
std::int32_t Opposite(std::int32_t azimuth);
// Whole compass degrees as the network P rounds them; a bearing of -180..360 in.
std::int32_t WholeAzimuth(double degrees);
// "7 480 км": whole kilometres, thousands grouped as the chosen language writes them.
std::string Kilometres(double metres);

} // namespace zoravek
