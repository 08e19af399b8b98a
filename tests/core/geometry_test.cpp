// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace zoravek {
namespace {

    const MapPoint kCentre { 200, 200 }; // the 400 x 400 map

    struct AzimuthRow
    {
        float x, y;
        std::int32_t azimuth;
    };

    // Streamed, not concatenated: g++ 12 at -O3 warns falsely (-Wrestrict) on "(" + std::string.
    testing::Message PointName(const AzimuthRow& row)
    {
        return testing::Message() << '(' << static_cast<int>(row.x) << ", "
                                  << static_cast<int>(row.y) << ')';
    }

    // The worked examples: each result lies a hair from a whole number, where pi's constant and
    // the single-precision distance decide the integer.
    TEST(AzimuthFromPoint, WorkedExamples)
    {
        const AzimuthRow rows[] = {
            { 200, 0, 0 },
            { 201, 0, 0 },
            { 199, 0, 359 },
            { 399, 199, 89 },
            { 399, 200, 90 },
            { 399, 201, 90 },
            { 200, 399, 180 },
            { 0, 201, 269 },
            { 0, 199, 270 },
            { 300, 100, 44 },
            { 399, 1, 45 },
            { 300, 300, 135 },
            { 399, 399, 134 },
            { 100, 300, 225 },
            { 0, 399, 225 },
            { 0, 0, 314 },
        };
        for (const AzimuthRow& row : rows) {
            SCOPED_TRACE(PointName(row));
            EXPECT_EQ(AzimuthFromPoint({ row.x, row.y }, kCentre), row.azimuth);
        }
    }

    TEST(AzimuthFromPoint, CentreHasNoDirectionAndCentreRowLeftIsWest)
    {
        EXPECT_EQ(AzimuthFromPoint(kCentre, kCentre), std::nullopt);
        EXPECT_EQ(AzimuthFromPoint({ 150, 150 }, { 150, 150 }), std::nullopt);

        const AzimuthRow rows[] = {
            { 0, 200, 270 },
            { 199, 200, 270 },
            { -5000, 200, 270 },
            { 201, 200, 90 },
        };
        for (const AzimuthRow& row : rows) {
            SCOPED_TRACE(PointName(row));
            EXPECT_EQ(AzimuthFromPoint({ row.x, row.y }, kCentre), row.azimuth);
        }
    }

    // Every pixel of the map, and a margin around it where a drag can end: the azimuth lies in
    // 0..359 and at most one degree below the true direction (it is truncated).
    TEST(AzimuthFromPoint, EveryPixelTruncatesTheTrueDirection)
    {
        for (int y = -20; y <= 420; ++y) {
            for (int x = -20; x <= 420; ++x) {
                if (x == 200 && y == 200)
                    continue;
                const auto azimuth
                    = AzimuthFromPoint({ static_cast<float>(x), static_cast<float>(y) }, kCentre);
                ASSERT_TRUE(azimuth.has_value()) << x << "," << y;
                double truth = std::atan2(x - 200.0, 200.0 - y) * 180.0 / std::acos(-1.0);
                if (truth < 0)
                    truth += 360.0;
                // Just left of straight up the truth is a hair under 360.
                ASSERT_GE(*azimuth, 0) << x << "," << y;
                ASSERT_LE(*azimuth, 359) << x << "," << y;
                ASSERT_LE(*azimuth, truth + 1e-6) << x << "," << y;
                ASSERT_GT(*azimuth, truth - 1.0 - 1e-6) << x << "," << y;
            }
        }
    }

    TEST(MapCentre, HalvesTheSizeTruncating)
    {
        EXPECT_EQ(MapCentre(400, 400), (MapPoint { 200, 200 }));
        EXPECT_EQ(MapCentre(401, 401), (MapPoint { 200, 200 }));
        EXPECT_EQ(MapCentre(400, 300), (MapPoint { 200, 150 }));
        EXPECT_EQ(MapCentre(1, 0), (MapPoint { 0, 0 }));
    }

    struct BearingRow
    {
        std::int32_t azimuth;
        double ex, ey; // before rounding to single precision
        int px, py; // the drawn end pixel
    };

    TEST(BearingEndPoint, WorkedExamples)
    {
        const BearingRow rows[] = {
            { 1, 203.1414335, 20.0274149, 203, 20 },
            { 30, 290.0000002, 44.1154274, 290, 44 },
            { 45, 327.2792207, 72.7207795, 327, 72 },
            { 90, 380, 200, 380, 200 },
            { 120, 355.8845727, 289.9999999, 355, 290 },
            { 135, 327.2792207, 327.2792205, 327, 327 },
            { 180, 200.0000003, 380.0000000, 200, 380 },
            { 225, 72.7207797, 327.2792210, 72, 327 },
            { 270, 20.0000000, 200.0000006, 20, 200 },
            { 315, 72.7207788, 72.7207800, 72, 72 },
            { 330, 109.9999993, 44.1154277, 110, 44 },
            { 359, 196.8585659, 20.0274149, 196, 20 },
            { 360, 199.9999990, 20.0000000, 200, 20 },
        };
        for (const BearingRow& row : rows) {
            SCOPED_TRACE("azimuth " + std::to_string(row.azimuth));
            const MapPoint end = BearingEndPoint(row.azimuth, kCentre);
            EXPECT_NEAR(end.x, row.ex, 1e-4);
            EXPECT_NEAR(end.y, row.ey, 1e-4);
            EXPECT_EQ(static_cast<int>(end.x), row.px);
            EXPECT_EQ(static_cast<int>(end.y), row.py);
        }
    }

    TEST(BearingEndPoint, RadiusComesFromTheHorizontalCentre)
    {
        // 400 x 300: radius 180 from the width, centre row 150.
        const MapPoint wide = BearingEndPoint(90, MapCentre(400, 300));
        EXPECT_EQ(static_cast<int>(wide.x), 380);
        EXPECT_EQ(static_cast<int>(wide.y), 150);
        const MapPoint up = BearingEndPoint(360, MapCentre(400, 300));
        EXPECT_EQ(static_cast<int>(up.x), 200);
        EXPECT_EQ(static_cast<int>(up.y), -30);
        // 300 x 400: radius 130.
        const MapPoint tall = BearingEndPoint(180, MapCentre(300, 400));
        EXPECT_EQ(static_cast<int>(tall.x), 150);
        EXPECT_EQ(static_cast<int>(tall.y), 330);
    }

} // namespace
} // namespace zoravek
