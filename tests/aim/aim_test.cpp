// SPDX-License-Identifier: GPL-3.0-or-later
// What a typed target aims at: the entry's forms and refusals, and bearings and distances checked
// against GeographicLib's own command-line solver.

#include "aim/aim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

using namespace zoravek;

namespace {

// Munich; its bearings below are GeodSolve's (`echo "48.1458333 11.625 LAT LON" | GeodSolve -i`).
const std::string kStation = "JN58td";

TEST(AimEntries, AzimuthsLocatorsAndPositions)
{
    const struct
    {
        const char* entry;
        std::int32_t azimuth, longAzimuth;
        const char* hintStart; // the hint up to the distances
    } rows[] = {
        { "0", 0, 180, "Азимут 0°; длинный путь 180°" },
        { "359.6", 0, 180, "Азимут 0°" },
        { "360", 0, 180, "Азимут 0°" },
        { "12,5", 13, 193, "Азимут 13°; длинный путь 193°" }, // halves away from zero, as P
        { " 90.4 ", 90, 270, "Азимут 90°" },
        { "PM95", 41, 221, "PM95: 41°, 9\u00A0374 км; длинный путь 221°, " }, // 40.53°
        { "pm95", 41, 221, "PM95: 41°" },
        { "pm95UQ", 40, 220, "PM95uq: 40°, 9\u00A0391 км; длинный путь 220°, " }, // 39.94°
        { "Pm95uQ12", 40, 220, "PM95uq12: 40°" },
        { "35.68 139.69", 40, 220, "35.68 139.69: 40°, 9\u00A0390 км" }, // 39.96°
        { "35,68 139,69", 40, 220, "35,68 139,69: 40°" },
        { "-33.9, 151.2", 79, 259, "-33.9 151.2: 79°, 16\u00A0323 км" }, // 79.34°
        { "-33.9,151.2", 79, 259, "-33.9 151.2: 79°" },
        { "-33.9 , 151.2", 79, 259, "-33.9 151.2: 79°" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        const AimPlan plan = PlanAim(row.entry, kStation);
        EXPECT_EQ(plan.azimuth, row.azimuth);
        EXPECT_EQ(plan.longAzimuth, row.longAzimuth);
        EXPECT_EQ(plan.hint.rfind(row.hintStart, 0), 0u) << plan.hint;
    }
}

TEST(AimEntries, RefusalsSayWhatIsWrong)
{
    const struct
    {
        const char* entry;
        std::string station;
        const char* message;
        bool stationMissing;
    } rows[] = {
        { "", kStation,
            "Введите азимут (0–360), локатор (PM95), позывной (JA1ABC) или широту и долготу",
            false },
        { "   ", kStation,
            "Введите азимут (0–360), локатор (PM95), позывной (JA1ABC) или широту и долготу",
            false },
        { "ZZ99", kStation, "Неверный локатор: ZZ99", false },
        { "PM9", kStation, "Неверный локатор: PM9", false },
        { "PM95u", kStation, "Неверный локатор: PM95u", false },
        { "91 0", kStation, "Широта должна быть от -90 до 90: 91", false },
        { "0 180.5", kStation, "Долгота должна быть от -180 до 180: 180.5", false },
        { "360.1", kStation, "Азимут должен быть от 0 до 360: 360.1", false },
        { "-10", kStation, "Азимут должен быть от 0 до 360: -10", false },
        { "12a", kStation,
            "Не понимаю «12a»: введите азимут (0–360), локатор (PM95), позывной (JA1ABC) или "
            "широту и долготу "
            "(35.68 139.69)",
            false },
        { "1 2 3", kStation,
            "Не понимаю «1 2 3»: введите азимут (0–360), локатор (PM95), позывной (JA1ABC) или "
            "широту и долготу "
            "(35.68 139.69)",
            false },
        // The station's own square has no direction, as the map's centre has none.
        { "AA00aa00", "aa00AA00", "Цель совпадает со станцией: направления нет", false },
        { "PM95", "", "Не задан локатор станции: Enter — указать его", true },
        { "35 139", "", "Не задан локатор станции: Enter — указать его", true },
        { "PM95", "Munich", "Неверный локатор станции «Munich»: Enter — указать другой", true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        try {
            PlanAim(row.entry, row.station);
            ADD_FAILURE() << "aimed";
        } catch (const EStationMissing& e) {
            EXPECT_TRUE(row.stationMissing);
            EXPECT_EQ(std::string(e.what()), row.message);
        } catch (const EAimError& e) {
            EXPECT_FALSE(row.stationMissing);
            EXPECT_EQ(std::string(e.what()), row.message);
        }
    }
    // An azimuth needs no station.
    EXPECT_EQ(PlanAim("54", "").azimuth, 54);
}

TEST(AimEntries, TheSunAndTheMoonWhereTheyStandThen)
{
    using namespace std::chrono;
    // 10:00 and 20:51 UT on the day of the June solstice of 2024: the Sun up over Munich in the
    // late morning and set after dark; the Moon, nearly full, low in the south that evening.
    const auto morning = sys_days(2024y / 6 / 20) + 10h;
    const auto evening = sys_days(2024y / 6 / 20) + 20h + 51min;
    const GeoPoint munich = LocatorCentre(kStation);
    const struct
    {
        const char* entry;
        system_clock::time_point at;
        SkyBody body;
        const char* horizon;
    } rows[] = {
        { "СОЛНЦЕ", morning, SkyBody::Sun, ", над горизонтом; длинный путь " },
        { "sun", evening, SkyBody::Sun, ", за горизонтом; длинный путь " },
        { " Луна ", evening, SkyBody::Moon, ", над горизонтом; длинный путь " },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        const SkyPlace sky = WhereIs(row.body, munich, row.at);
        const AimPlan plan = PlanAim(row.entry, kStation, std::nullopt, {}, row.at);
        EXPECT_EQ(plan.azimuth, WholeAzimuth(sky.azimuth));
        EXPECT_EQ(plan.longAzimuth, Opposite(plan.azimuth));
        EXPECT_EQ(plan.hint,
            SkyLine(row.body, sky) + row.horizon + std::to_string(plan.longAzimuth) + "°");
    }
    // The morning Sun high in the south-east, the evening Sun under the north-west horizon.
    EXPECT_GT(WhereIs(SkyBody::Sun, munich, morning).elevation, 40);
    EXPECT_LT(WhereIs(SkyBody::Sun, munich, evening).elevation, 0);

    // From the map's centre when no locator is stored; without either there is nothing to aim
    // from.
    EXPECT_NE(PlanAim("moon", "", munich, {}, evening).hint.find(" (от центра карты), "),
        std::string::npos);
    EXPECT_THROW(PlanAim("MOON", "", std::nullopt, {}, evening), EStationMissing);
}

TEST(AimEntries, KilometresAreGroupedByThousands)
{
    EXPECT_EQ(Kilometres(0), "0 км");
    EXPECT_EQ(Kilometres(999'400), "999 км");
    EXPECT_EQ(Kilometres(999'600), "1\u00A0000 км");
    EXPECT_EQ(Kilometres(7'480'000), "7\u00A0480 км");
    EXPECT_EQ(Kilometres(32'530'000), "32\u00A0530 км");
}

// GeodSolve's answer to one line of input, as numbers.
std::vector<double> GeodSolve(const std::string& options, const std::string& input)
{
    const std::string command = "echo '" + input + "' | GeodSolve " + options + " -p 6";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char buffer[512] = {};
    const std::size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    pclose(pipe);
    std::istringstream in(std::string(buffer, n));
    std::vector<double> values;
    for (double v; in >> v;)
        values.push_back(v);
    return values;
}

double AngleBetween(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(AimPaths, AgreeWithGeodSolve)
{
    // How far the turned-round geodesic may pass from the place: the ellipsoid's drift over a
    // whole turn, largest along the equator.
    constexpr double kDrift = 150'000;
    const struct
    {
        const char* name;
        GeoPoint station, place;
    } rows[] = {
        { "Munich to Tokyo", { 48.1458, 11.625 }, { 35.68, 139.69 } },
        { "Moscow to Sydney", { 55.75, 37.62 }, { -33.9, 151.2 } },
        { "Svalbard over the pole", { 78.2, 15.6 }, { 71.3, -156.8 } },
        { "along the equator", { 0.0, 10.0 }, { 0.0, 100.0 } },
        { "Beijing to near its antipode", { 39.9, 116.4 }, { -39.0, -64.5 } },
        { "next door", { 52.0, 13.0 }, { 52.01, 13.02 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const GeoPaths paths = PathsTo(row.station, row.place);
        std::ostringstream pair;
        pair.precision(10);
        pair << row.station.lat << ' ' << row.station.lon << ' ' << row.place.lat << ' '
             << row.place.lon;
        const auto solved = GeodSolve("-i", pair.str()); // azi1 azi2 s12
        ASSERT_EQ(solved.size(), 3u) << "GeodSolve (geographiclib-tools) must be installed";
        EXPECT_LT(AngleBetween(paths.azimuth, solved[0]), 0.1);
        EXPECT_NEAR(paths.metres, solved[2], 1000.0);

        // The long path is where the antenna points turned round, as the frame sends it: the
        // reverse bearing, and a whole turn of the same geodesic less the short path.
        EXPECT_NEAR(AngleBetween(paths.longAzimuth, paths.azimuth + 180), 0.0, 1e-9);
        std::ostringstream turn;
        turn.precision(12);
        turn << row.station.lat << ' ' << row.station.lon << ' ' << paths.azimuth << " 360";
        const auto whole = GeodSolve("-a -f", turn.str()); // ... s12 at [6]
        ASSERT_GE(whole.size(), 7u);
        EXPECT_NEAR(paths.longMetres, whole[6] - paths.metres, 1.0);
        // Followed that way it passes the place within the ellipsoid's drift.
        std::ostringstream direct;
        direct.precision(12);
        direct << row.station.lat << ' ' << row.station.lon << ' ' << paths.longAzimuth << ' '
               << paths.longMetres;
        const auto arrived = GeodSolve("", direct.str()); // lat2 lon2 azi2
        ASSERT_EQ(arrived.size(), 3u);
        std::ostringstream miss;
        miss.precision(12);
        miss << arrived[0] << ' ' << arrived[1] << ' ' << row.place.lat << ' ' << row.place.lon;
        const auto gap = GeodSolve("-i", miss.str());
        ASSERT_EQ(gap.size(), 3u);
        EXPECT_LT(gap[2], kDrift) << "the long path passes this far from the place";
        EXPECT_GT(paths.longMetres, 40'000'000.0 - paths.metres - 100'000.0);
        EXPECT_LT(paths.longMetres, 40'075'000.0 - paths.metres + 1000.0);
    }
}

} // namespace

namespace zoravek {
namespace {

    TEST(AimCallsigns, OnlyWhatIsNoAzimuthLocatorOrPositionGoesToTheCallsigns)
    {
        std::vector<std::string> asked;
        const CallsignFinder finder = [&](const std::string& call) {
            asked.push_back(call);
            return AimTarget { GeoPoint { 36.40, 138.38 }, 0, call + " — Japan", {} };
        };
        struct Row
        {
            const char* text;
            const char* asked; // nullptr: not a callsign
        };
        for (const Row row : { Row { "ja1abc", "JA1ABC" }, Row { "DL/G3ABC/P", "DL/G3ABC/P" },
                 Row { "PM95", nullptr }, Row { "54", nullptr }, Row { "35.68 139.69", nullptr },
                 Row { "ZZ99", nullptr }, Row { "JA", nullptr }, Row { "ttyUSB7", nullptr } }) {
            asked.clear();
            try {
                const AimPlan plan = PlanAim(row.text, "KO85ts", std::nullopt, finder);
                if (row.asked) {
                    EXPECT_EQ(plan.hint.rfind(std::string(row.asked) + " — Japan: ", 0), 0u)
                        << plan.hint;
                }
            } catch (const EAimError& e) {
                EXPECT_EQ(row.asked, nullptr) << row.text << ": " << e.what();
            }
            if (row.asked) {
                EXPECT_EQ(asked, std::vector<std::string> { row.asked }) << row.text;
            } else {
                EXPECT_TRUE(asked.empty()) << row.text;
            }
        }
    }

    TEST(AimCallsigns, WsjtxDxNamesItsGridOrItsCallsignAndNothingElse)
    {
        std::vector<std::string> asked;
        const CallsignFinder finder = [&](const std::string& call) {
            asked.push_back(call);
            return AimTarget { GeoPoint { 36.40, 138.38 }, 0, call + " — Japan", {} };
        };
        struct Row
        {
            const char* call;
            const char* grid;
            const char* label; // nullptr: aims nothing
            const char* asked; // the callsign looked up, if any
        };
        for (const Row row : {
                 Row { "JA1ABC", "PM95", "PM95", nullptr },
                 Row { "", "pm95ab", "PM95ab", nullptr },
                 Row { "ja1abc", "", "JA1ABC — Japan", "JA1ABC" },
                 // A grid half typed or mistyped: the call says where.
                 Row { "JA1ABC", "PM9", "JA1ABC — Japan", "JA1ABC" },
                 Row { "JA1ABC", "PM95a", "JA1ABC — Japan", "JA1ABC" },
                 // What the aim entry would take as an azimuth, a position or a locator.
                 Row { "270", "", nullptr, nullptr },
                 Row { "35.68 139.69", "", nullptr, nullptr },
                 Row { "PM95", "", nullptr, nullptr },
                 Row { "ttyUSB7", "", nullptr, nullptr },
                 Row { "", "PM9", nullptr, nullptr },
             }) {
            SCOPED_TRACE(std::string(row.call) + "|" + row.grid);
            asked.clear();
            try {
                const AimTarget target = DxTarget(row.call, row.grid, finder);
                EXPECT_NE(row.label, nullptr) << "aimed at " << target.label;
                if (row.label) {
                    EXPECT_EQ(target.label, row.label);
                }
            } catch (const EAimError& e) {
                EXPECT_EQ(row.label, nullptr) << e.what();
            }
            EXPECT_EQ(asked,
                row.asked ? std::vector<std::string> { row.asked } : std::vector<std::string> {});
        }
        try {
            DxTarget("270", "", finder);
        } catch (const EAimError& e) {
            EXPECT_EQ(std::string(e.what()), "«270» — не позывной");
        }
        try {
            DxTarget("", "PM9", finder);
        } catch (const EAimError& e) {
            EXPECT_EQ(std::string(e.what()), "Неверный локатор: PM9");
        }
    }

} // namespace
} // namespace zoravek
