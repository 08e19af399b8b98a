// SPDX-License-Identifier: GPL-3.0-or-later
#include "aim/aim.h"

#include "core/blanks.h"
#include "core/numbers.h"
#include "core/text.h"

#include "aim/countryfile.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <cmath>
#include <vector>

namespace zoravek {

namespace {

    bool Letter(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }

    // Letter, letter, digit, digit, then letter pairs and digit pairs in turn: 4, 6 or 8 long.
    bool LocatorShaped(std::string_view text)
    {
        if (text.size() != 4 && text.size() != 6 && text.size() != 8)
            return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool letters = (i / 2) % 2 == 0;
            const char c = text[i];
            if (letters != Letter(c) || (!letters && (c < '0' || c > '9')))
                return false;
        }
        return true;
    }

    [[noreturn]] void NotUnderstood(std::string_view text)
    {
        throw EAimError(
            Text::tr("Не понимаю «%1»: введите азимут (0–360), локатор (PM95), позывной "
                     "(JA1ABC) или широту и долготу (35.68 139.69)",
                text));
    }

    // "lat lon", "lat, lon" or "lat,lon": the two numbers' texts, or nothing when it is not
    // two numbers. A comma that stands alone between blanks is a separator too.
    std::optional<std::pair<std::string_view, std::string_view>> TwoNumbers(std::string_view text)
    {
        std::vector<std::string_view> words;
        for (std::size_t i = 0; i < text.size();) {
            if (IsBlank(text[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && !IsBlank(text[end]))
                ++end;
            words.push_back(text.substr(i, end - i));
            i = end;
        }
        if (words.size() == 3 && words[1] == ",")
            words.erase(words.begin() + 1);
        if (words.size() == 2) {
            std::string_view first = words[0];
            if (first.size() > 1 && first.back() == ',')
                first.remove_suffix(1);
            return std::pair { first, words[1] };
        }
        // One word: a comma between two numbers with decimal points (a lone comma is a decimal
        // comma, "12,5", and was taken as an azimuth before this).
        if (words.size() == 1) {
            const std::size_t comma = text.find(',');
            if (comma != std::string_view::npos
                && text.find(',', comma + 1) == std::string_view::npos)
                return std::pair { text.substr(0, comma), text.substr(comma + 1) };
        }
        return std::nullopt;
    }

    AimTarget Position(std::string_view text, std::string_view latText, std::string_view lonText)
    {
        const auto lat = ParseDecimal(latText);
        const auto lon = ParseDecimal(lonText);
        if (!lat || !lon)
            NotUnderstood(text);
        if (*lat < -90 || *lat > 90)
            throw EAimError(Text::tr("Широта должна быть от -90 до 90: %1", latText));
        if (*lon < -180 || *lon > 180)
            throw EAimError(Text::tr("Долгота должна быть от -180 до 180: %1", lonText));
        return AimTarget { GeoPoint { *lat, *lon }, 0,
            std::string(latText) + " " + std::string(lonText), {} };
    }

    double Compass(double degrees)
    {
        const double d = std::fmod(degrees, 360.0);
        return d < 0 ? d + 360.0 : d;
    }

    // The long path is where the antenna points when turned round: the short path's geodesic
    // followed the other way, a whole turn of its arc less the short path. (The geodesic that
    // truly arrives that way leaves at a bearing up to a degree or so off, which the whole-degree
    // command could not follow anyway.)
    void LongPath(const GeographicLib::Geodesic& earth, GeoPoint station, double azimuth,
        double metres, GeoPaths& paths)
    {
        const GeographicLib::GeodesicLine line = earth.Line(station.lat, station.lon, azimuth);
        double lat = 0, lon = 0, turn = 0, full = 0;
        line.ArcPosition(360.0, lat, lon, turn, full);
        paths.longAzimuth = Compass(azimuth + 180.0);
        paths.longMetres = full - metres;
    }

} // namespace

AimTarget ParseAim(std::string_view text)
{
    text = TrimBlanks(text);
    if (text.empty())
        throw EAimError(Text::tr("Введите азимут (0–360), локатор (PM95), позывной (JA1ABC) или "
                                 "широту и долготу"));
    if (const auto body = SkyNamed(text))
        return AimTarget { std::nullopt, 0, SkyName(*body), body };
    if (Letter(text.front())) {
        try {
            const std::string locator = CanonicalLocator(text);
            return AimTarget { LocatorCentre(locator), 0, locator, {} };
        } catch (const ELocatorError& e) {
            throw EAimError(e.what());
        }
    }
    if (const auto number = ParseDecimal(text)) {
        if (*number < 0 || *number > 360)
            throw EAimError(Text::tr("Азимут должен быть от 0 до 360: %1", text));
        return AimTarget { std::nullopt, WholeAzimuth(*number), {}, {} };
    }
    if (const auto pair = TwoNumbers(text))
        return Position(text, pair->first, pair->second);
    NotUnderstood(text);
}

GeoPaths PathsTo(GeoPoint station, GeoPoint place)
{
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    double metres = 0, azimuth = 0, arrival = 0;
    earth.Inverse(station.lat, station.lon, place.lat, place.lon, metres, azimuth, arrival);
    if (metres < 1.0)
        throw EAimError(Text::tr("Цель совпадает со станцией: направления нет"));
    GeoPaths paths;
    paths.azimuth = Compass(azimuth);
    paths.metres = metres;
    LongPath(earth, station, azimuth, metres, paths);
    return paths;
}

void CheckAimable(std::string_view text)
{
    try {
        ParseAim(text);
    } catch (const EAimError&) {
        // What PlanAim would hand to the country file; anything else it refuses as it stands.
        const std::string call = aim::CanonicalCallsign(text);
        if (call.empty() || LocatorShaped(call))
            throw;
    }
}

AimPlan PlanAim(std::string_view text, const std::string& stationLocator,
    std::optional<GeoPoint> mapStation, const CallsignFinder& callsigns,
    std::chrono::system_clock::time_point at)
{
    AimTarget target;
    try {
        target = ParseAim(text);
    } catch (const EAimError&) {
        // An azimuth, a position or anything shaped as a locator stays what it is, and its own
        // error says what is wrong with it; the rest may be a call.
        const std::string call = aim::CanonicalCallsign(text);
        if (!callsigns || call.empty() || LocatorShaped(call))
            throw;
        target = callsigns(call);
    }
    return PlanTarget(target, stationLocator, mapStation, at);
}

AimTarget DxTarget(std::string_view call, std::string_view grid, const CallsignFinder& callsigns)
{
    call = TrimBlanks(call);
    grid = TrimBlanks(grid);
    if (!grid.empty()) {
        try {
            if (grid.size() != 4 && grid.size() != 6)
                throw ELocatorError(Text::tr("Неверный локатор: %1", grid));
            const std::string locator = CanonicalLocator(grid);
            return AimTarget { LocatorCentre(locator), 0, locator, {} };
        } catch (const ELocatorError& e) {
            // A grid half typed or mistyped: the call may still say where.
            if (call.empty())
                throw EAimError(e.what());
        }
    }
    // Never an azimuth or a position: WSJT-X's DX call names a station or nothing.
    const std::string canonical = aim::CanonicalCallsign(call);
    if (canonical.empty())
        throw EAimError(Text::tr("«%1» — не позывной", call));
    if (!callsigns)
        NotUnderstood(call);
    return callsigns(canonical);
}

AimPlan PlanTarget(const AimTarget& target, const std::string& stationLocator,
    std::optional<GeoPoint> mapStation, std::chrono::system_clock::time_point at)
{
    if (!target.place && !target.sky) {
        const std::int32_t back = Opposite(target.azimuth);
        return AimPlan { target.azimuth, back,
            Text::tr("Азимут %1°; длинный путь %2°", target.azimuth, back) };
    }
    GeoPoint station;
    bool fromMapCentre = false;
    if (!stationLocator.empty()) {
        try {
            station = LocatorCentre(stationLocator);
        } catch (const ELocatorError&) {
            throw EStationMissing(
                Text::tr("Неверный локатор станции «%1»: Enter — указать другой", stationLocator));
        }
    } else if (mapStation) {
        station = *mapStation;
        fromMapCentre = true;
    } else {
        throw EStationMissing(Text::tr("Не задан локатор станции: Enter — указать его"));
    }
    if (target.sky) {
        const SkyPlace sky = WhereIs(*target.sky, station, at);
        const std::int32_t azimuth = WholeAzimuth(sky.azimuth);
        const std::int32_t back = Opposite(azimuth);
        const std::string where = SkyLine(*target.sky, sky);
        const std::string from = fromMapCentre ? Text::tr(" (от центра карты)") : std::string();
        if (sky.elevation < 0)
            return AimPlan { azimuth, back,
                Text::tr("%1%2, за горизонтом; длинный путь %3°", where, from, back) };
        return AimPlan { azimuth, back,
            Text::tr("%1%2, над горизонтом; длинный путь %3°", where, from, back) };
    }
    const GeoPaths paths = PathsTo(station, *target.place);
    const std::int32_t azimuth = WholeAzimuth(paths.azimuth);
    const std::int32_t back = Opposite(azimuth);
    const std::string there = Kilometres(paths.metres), round = Kilometres(paths.longMetres);
    if (fromMapCentre)
        return AimPlan { azimuth, back,
            Text::tr("%1 (от центра карты): %2°, %3; длинный путь %4°, %5", target.label, azimuth,
                there, back, round) };
    return AimPlan { azimuth, back,
        Text::tr("%1: %2°, %3; длинный путь %4°, %5", target.label, azimuth, there, back, round) };
}

std::int32_t Opposite(std::int32_t azimuth)
{
    return (azimuth + 180) % 360;
}

std::int32_t WholeAzimuth(double degrees)
{
    return CompassAzimuth(degrees).value_or(0);
}

std::string Kilometres(double metres)
{
    return Text::tr("%1 км", Text::Grouped(std::llround(metres / 1000.0)));
}

} // namespace zoravek
