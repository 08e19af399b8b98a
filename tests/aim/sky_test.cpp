// SPDX-License-Identifier: GPL-3.0-or-later
// The Sun and the Moon against published figures: the points under them from the worked examples
// of Meeus, Astronomical Algorithms (2nd ed.), and the Sun's declination at the equinoxes and
// solstices whose instants the almanacs publish; the azimuth and elevation from the station
// against spherical trigonometry from those points.

#include "aim/sky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace zoravek;

namespace {

using Clock = std::chrono::system_clock;

Clock::time_point Utc(int year, unsigned month, unsigned day, int hour, int minute)
{
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute);
}

constexpr double kRad = std::numbers::pi / 180.0;

// The longitudes' difference folded into -180..180.
double Apart(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

// Elevation and azimuth of a body overhead at `under`, seen from `station`, on a sphere and
// without parallax: 90° less the arc between them, and the arc's initial bearing.
std::pair<double, double> Spherical(GeoPoint station, GeoPoint under)
{
    const double f1 = station.lat * kRad, f2 = under.lat * kRad;
    const double dl = (under.lon - station.lon) * kRad;
    const double arc
        = std::acos(std::sin(f1) * std::sin(f2) + std::cos(f1) * std::cos(f2) * std::cos(dl));
    const double bearing = std::atan2(std::sin(dl) * std::cos(f2),
        std::cos(f1) * std::sin(f2) - std::sin(f1) * std::cos(f2) * std::cos(dl));
    return { 90.0 - arc / kRad, std::fmod(bearing / kRad + 360.0, 360.0) };
}

TEST(Sky, PointsUnderTheSunAndTheMoon)
{
    // Longitudes: the examples' apparent right ascension less the Greenwich sidereal time of
    // Meeus (12.4) at that instant. The examples are in dynamical time, taken here as UT: about a
    // minute apart, under 0.01° for the Moon. Tolerance 0.02°, libnova's Sun being good to about
    // 0.001° and its Moon to about 0.003° over these centuries.
    const struct
    {
        const char* what;
        SkyBody body;
        Clock::time_point at;
        double lat, lon;
    } rows[] = {
        // Example 25.b: RA 198.378178°, dec -7.783871°; sidereal time 21.801339°.
        { "Sun 1992-10-13", SkyBody::Sun, Utc(1992, 10, 13, 0, 0), -7.783871, 176.576839 },
        // Example 47.a: RA 134.688470°, dec 13.768368°; sidereal time 200.442224°.
        { "Moon 1992-04-12", SkyBody::Moon, Utc(1992, 4, 12, 0, 0), 13.768368, -65.753754 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const SkyPlace place = WhereIs(row.body, GeoPoint { 48.1458, 11.625 }, row.at);
        EXPECT_NEAR(place.under.lat, row.lat, 0.02);
        EXPECT_NEAR(Apart(place.under.lon, row.lon), 0.0, 0.02);
    }
}

TEST(Sky, TheSunsDeclinationAtTheEquinoxesAndSolstices)
{
    // The instants as the almanacs publish them for 2024 (UT, to the minute; the Sun's
    // declination moves at most 0.007° a minute then). Tolerance 0.01°.
    const struct
    {
        Clock::time_point at;
        double declination;
    } rows[] = {
        { Utc(2024, 3, 20, 3, 6), 0.0 },
        { Utc(2024, 6, 20, 20, 51), 23.4393 },
        { Utc(2024, 9, 22, 12, 44), 0.0 },
        { Utc(2024, 12, 21, 9, 21), -23.4393 },
    };
    for (const auto& row : rows) {
        const SkyPlace place = WhereIs(SkyBody::Sun, GeoPoint { 0, 0 }, row.at);
        EXPECT_NEAR(place.under.lat, row.declination, 0.01);
    }
}

TEST(Sky, AzimuthAndElevationFromTheStation)
{
    // From Munich, Sydney and Anchorage: the Sun within 0.02° of the sphere's figures (its
    // parallax is 0.002°); the Moon lower by its parallax, 0.99° times the cosine of its
    // elevation at 368 410 km (Example 47.a's distance), within 0.05°.
    const GeoPoint stations[] = { { 48.1458, 11.625 }, { -33.87, 151.21 }, { 61.2, -149.9 } };
    const Clock::time_point sun = Utc(2024, 6, 20, 20, 51);
    const Clock::time_point moon = Utc(1992, 4, 12, 0, 0);
    for (const GeoPoint station : stations) {
        SCOPED_TRACE(station.lat);
        const SkyPlace s = WhereIs(SkyBody::Sun, station, sun);
        const auto [sunUp, sunAzimuth] = Spherical(station, s.under);
        EXPECT_NEAR(s.elevation, sunUp, 0.02);
        EXPECT_NEAR(Apart(s.azimuth, sunAzimuth), 0.0, 0.02);

        const SkyPlace m = WhereIs(SkyBody::Moon, station, moon);
        const auto [moonUp, moonAzimuth] = Spherical(station, m.under);
        const double parallax = std::asin(6378.14 / 368409.7 * std::cos(moonUp * kRad)) / kRad;
        EXPECT_NEAR(m.elevation, moonUp - parallax, 0.05);
        EXPECT_NEAR(Apart(m.azimuth, moonAzimuth), 0.0, 0.5); // parallax moves it a little
    }
}

TEST(Sky, NamesAndTheLine)
{
    for (const char* sun : { "SUN", "sun", "Sun", " СОЛНЦЕ ", "солнце", "Солнце", "сОлНцЕ" })
        EXPECT_EQ(SkyNamed(sun), SkyBody::Sun) << sun;
    for (const char* moon : { "MOON", "moon", "ЛУНА", "луна", "Луна" })
        EXPECT_EQ(SkyNamed(moon), SkyBody::Moon) << moon;
    for (const char* none : { "", "SU", "SUNN", "СОЛН", "MOON1", "ЛУНЫ" })
        EXPECT_FALSE(SkyNamed(none)) << none;

    EXPECT_EQ(SkyLine(SkyBody::Sun, SkyPlace { {}, 131.6, 23.7 }), "Солнце 132° ↑24°");
    EXPECT_EQ(SkyLine(SkyBody::Moon, SkyPlace { {}, 359.7, -9.6 }), "Луна 0° ↓10°");
    EXPECT_EQ(SkyLine(SkyBody::Moon, SkyPlace { {}, 250, -0.4 }), "Луна 250° ↓0°");
}

TEST(Sky, FollowingTurnsOnceTheBodyHasMovedAStep)
{
    // A morning of the Sun and an evening of the Moon over Munich, looked at every minute: a
    // turn whenever the body has moved more than the step from the last turn, none before.
    const GeoPoint munich { 48.1458, 11.625 };
    const struct
    {
        SkyBody body;
        Clock::time_point from;
        double beamWidth, step;
    } rows[] = {
        { SkyBody::Sun, Utc(2024, 6, 20, 4, 0), 0, 2.0 }, // no beam width: 2°
        { SkyBody::Sun, Utc(2024, 6, 20, 4, 0), 30, 15.0 }, // half the beam
        { SkyBody::Moon, Utc(2024, 6, 20, 19, 0), 8, 4.0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        SkyFollow follow(row.body, munich, row.beamWidth);
        EXPECT_EQ(follow.Step(), row.step);
        std::optional<SkyPlace> turnedTo;
        int turns = 0;
        for (int minute = 0; minute <= 6 * 60; ++minute) {
            const auto at = row.from + std::chrono::minutes(minute);
            const SkyPlace there = WhereIs(row.body, munich, at);
            const bool moved = !turnedTo
                || std::fabs(Apart(there.azimuth, turnedTo->azimuth)) > row.step
                || std::fabs(there.elevation - turnedTo->elevation) > row.step;
            const auto turn = follow.Due(at);
            ASSERT_EQ(turn.has_value(), moved) << "minute " << minute;
            if (!turn)
                continue;
            ++turns;
            turnedTo = there;
            EXPECT_EQ(turn->azimuth, std::lround(there.azimuth) % 360);
            EXPECT_EQ(turn->elevation, std::max(there.elevation, 0.0));
        }
        // The Sun climbs about 60° and swings over 100° that morning; the Moon less.
        EXPECT_GT(turns, 3);
        EXPECT_LT(turns, 6 * 60 / 4);
    }
}

} // namespace
