// SPDX-License-Identifier: GPL-3.0-or-later
#include "aim/sky.h"

#include "core/blanks.h"
#include "core/text.h"

#include <libnova/julian_day.h>
#include <libnova/lunar.h>
#include <libnova/parallax.h>
#include <libnova/precession.h>
#include <libnova/sidereal_time.h>
#include <libnova/solar.h>
#include <libnova/transform.h>

#include <cmath>

namespace zoravek {

namespace {

    constexpr double kUnixEpochJulian = 2440587.5;
    constexpr double kKilometresPerAu = 149597870.7;

    // ASCII and Cyrillic capitals to small letters, the rest as it stands.
    std::string Small(std::string_view text)
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 'A' && c <= 'Z') {
                out += static_cast<char>(c - 'A' + 'a');
            } else if (c == 0xD0 && i + 1 < text.size()) {
                const auto next = static_cast<unsigned char>(text[++i]);
                if (next >= 0x90 && next <= 0x9F) { // А..П to а..п
                    out += '\xD0';
                    out += static_cast<char>(next + 0x20);
                } else if (next >= 0xA0 && next <= 0xAF) { // Р..Я to р..я
                    out += '\xD1';
                    out += static_cast<char>(next - 0x20);
                } else {
                    out += '\xD0';
                    out += static_cast<char>(next);
                }
            } else {
                out += static_cast<char>(c);
            }
        }
        return out;
    }

    double Julian(std::chrono::system_clock::time_point at)
    {
        const double seconds = std::chrono::duration<double>(at.time_since_epoch()).count();
        return kUnixEpochJulian + seconds / 86400.0;
    }

    double Longitude(double degrees)
    {
        double d = std::fmod(degrees + 180.0, 360.0);
        if (d < 0)
            d += 360.0;
        return d - 180.0;
    }

} // namespace

std::optional<SkyBody> SkyNamed(std::string_view text)
{
    const std::string name = Small(TrimBlanks(text));
    if (name == "sun" || name == "солнце")
        return SkyBody::Sun;
    if (name == "moon" || name == "луна")
        return SkyBody::Moon;
    return std::nullopt;
}

SkyPlace WhereIs(SkyBody body, GeoPoint station, std::chrono::system_clock::time_point at)
{
    // The time is taken as UT for every step; the minute or so between UT and the dynamical time
    // moves the Moon by less than a hundredth of a degree.
    const double jd = Julian(at);
    ln_equ_posn j2000 {};
    ln_lnlat_posn observer { station.lon, station.lat };
    if (body == SkyBody::Sun)
        ln_get_solar_equ_coords(jd, &j2000);
    else
        ln_get_lunar_equ_coords(jd, &j2000);
    // libnova gives both against the equinox of 2000; the sidereal time and the horizon are of
    // the day, and a quarter of a century of precession is a third of a degree. (The nutation
    // left out is under 0.005°.)
    ln_equ_posn equ {};
    ln_get_equ_prec2(&j2000, JD2000, jd, &equ);
    const double sidereal = ln_get_apparent_sidereal_time(jd) * 15.0;
    SkyPlace place;
    place.under = GeoPoint { equ.dec, Longitude(equ.ra - sidereal) };
    if (body == SkyBody::Moon) {
        ln_equ_posn shift {};
        ln_get_parallax(
            &equ, ln_get_lunar_earth_dist(jd) / kKilometresPerAu, &observer, 0.0, jd, &shift);
        equ.ra += shift.ra;
        equ.dec += shift.dec;
    }
    ln_hrz_posn horizon {};
    ln_get_hrz_from_equ(&equ, &observer, jd, &horizon);
    // Counted from the south, westward.
    place.azimuth = std::fmod(horizon.az + 180.0, 360.0);
    place.elevation = horizon.alt;
    return place;
}

std::string SkyName(SkyBody body)
{
    return body == SkyBody::Sun ? Text::tr("Солнце") : Text::tr("Луна");
}

std::string SkyLine(SkyBody body, const SkyPlace& place)
{
    const long azimuth = std::lround(place.azimuth) % 360;
    const long elevation = std::lround(place.elevation);
    return SkyName(body) + " " + std::to_string(azimuth) + "° " + (place.elevation < 0 ? "↓" : "↑")
        + std::to_string(std::labs(elevation)) + "°";
}

SkyFollow::SkyFollow(SkyBody body, GeoPoint station, double beamWidth)
    : body_(body)
    , station_(station)
    , step_(beamWidth > 0 ? beamWidth / 2 : 2.0)
{
}

std::optional<SkyFollow::Turn> SkyFollow::Due(std::chrono::system_clock::time_point at)
{
    const SkyPlace now = WhereIs(body_, station_, at);
    if (last_) {
        const double turned = std::fabs(std::remainder(now.azimuth - last_->azimuth, 360.0));
        const double raised = std::fabs(now.elevation - last_->elevation);
        if (turned <= step_ && raised <= step_)
            return std::nullopt;
    }
    last_ = now;
    return Turn { static_cast<std::int32_t>(std::lround(now.azimuth) % 360),
        now.elevation > 0 ? now.elevation : 0.0 };
}

} // namespace zoravek
