// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration.h"
#include "core/position_report.h"
#include "core/tracking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zoravek {
namespace {

    TEST(Offset, BringsBothDirectionsIntoTheControllersRange)
    {
        const struct
        {
            const char* name;
            std::int32_t offset, map, controller; // a target on the map and what the line gets
            std::int32_t reported, shown; // a report and what the map shows
        } rows[] = {
            { "no offset changes nothing", 0, 0, 0, 360, 360 },
            { "no offset, west", 0, 270, 270, 1, 1 },
            { "positive, target wraps below north", 10, 5, 355, 355, 5 },
            { "positive, report reaches north as 360", 10, 100, 90, 350, 360 },
            { "negative, target wraps past north", -20, 350, 10, 10, 350 },
            { "more than a turn", 370, 20, 10, 10, 20 },
            { "a whole negative turn", -360, 45, 45, 45, 45 },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(ControllerAzimuth(row.map, row.offset), row.controller);
            EXPECT_EQ(MapAzimuth(row.reported, row.offset), row.shown);
        }
    }

    TEST(Offset, CalibratedReportShowsTheMapsAzimuthAndLeavesOtherReportsAlone)
    {
        const ReportDisplay raw = JudgeReport(" 45\r");
        EXPECT_EQ(Calibrated(raw, 0).label1, raw.label1); // " 45" keeps its space
        const ReportDisplay shifted = Calibrated(raw, -50);
        EXPECT_EQ(shifted.judgement.value, 355);
        EXPECT_EQ(shifted.label1, "Азимут: 355");
        EXPECT_TRUE(shifted.runTrackingStep);

        const ReportDisplay bad = JudgeReport("400\r");
        EXPECT_EQ(Calibrated(bad, 10).label1, bad.label1);
        EXPECT_EQ(Calibrated(bad, 10).judgement.value, 400);
    }

    TEST(PositionReport, RoundsToAWholeDegreeWithNorthAs360)
    {
        const struct
        {
            double read;
            std::int32_t value;
            const char* label1;
        } rows[] = {
            { 45.0, 45, "Азимут: 045" },
            { 123.5, 124, "Азимут: 124" },
            { 0.4, 360, "Азимут: 360" },
            { 359.6, 360, "Азимут: 360" },
            { -90.0, 270, "Азимут: 270" }, // a controller counting -180..180
            { 450.0, 90, "Азимут: 090" }, // an overlap past north
            { 540.0, 180, "Азимут: 180" }, // the widest overlap Hamlib knows
            { 720.0, 360, "Азимут: 360" },
            { -360.0, 360, "Азимут: 360" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.read);
            const ReportDisplay display = PositionReport(row.read);
            EXPECT_EQ(display.judgement.outcome, ReportOutcome::Valid);
            EXPECT_EQ(display.judgement.value, row.value);
            EXPECT_EQ(display.label1, row.label1);
            EXPECT_EQ(display.label2, "");
            EXPECT_TRUE(display.runTrackingStep);
        }
    }

    // A read that is not a position is an invalid report as the three-digit line has them: no
    // tracking step, no valid report for the silence watch, the last azimuth left on show.
    TEST(PositionReport, NonFiniteOrFarOutReadIsAnInvalidReport)
    {
        const double inf = std::numeric_limits<double>::infinity();
        const struct
        {
            double read;
            ReportOutcome outcome;
            std::optional<std::string> label1, label2;
        } rows[] = {
            { std::nan(""), ReportOutcome::NotANumber, std::nullopt,
                "Поступили некорректные данные: nan" },
            { inf, ReportOutcome::NotANumber, std::nullopt, "Поступили некорректные данные: inf" },
            { -inf, ReportOutcome::NotANumber, std::nullopt,
                "Поступили некорректные данные: -inf" },
            { 1e308, ReportOutcome::OutOfRange, "Азимут больше 360: 1e+308", std::nullopt },
            { 720.5, ReportOutcome::OutOfRange, "Азимут больше 360: 720.5", std::nullopt },
            { -1e9, ReportOutcome::OutOfRange, "Азимут больше 360: -1e+09", std::nullopt },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.read);
            const ReportDisplay display = Calibrated(PositionReport(row.read), 10);
            EXPECT_EQ(display.judgement.outcome, row.outcome);
            EXPECT_EQ(display.label1, row.label1);
            EXPECT_EQ(display.label2, row.label2);
            EXPECT_FALSE(display.runTrackingStep);
        }
    }

    TEST(PositionReport, ElevationReadIsAFiniteElevation)
    {
        for (const double good : { 0.0, 45.5, -20.0, 210.0, -90.0, 270.0 })
            EXPECT_EQ(ElevationRead(good), good);
        for (const double bad :
            { std::nan(""), std::numeric_limits<double>::infinity(), 1e308, -90.5, 270.5 })
            EXPECT_EQ(ElevationRead(bad), std::nullopt) << bad;
    }

    class TargetLog : public RotatorLine
    {
    public:
        void SendTarget(std::int32_t azimuth) override { sent.push_back(azimuth); }
        void SendStop() override { sent.push_back(-1); }
        std::vector<std::int32_t> sent;
    };

    class NoMap : public MapDrawing
    {
        void DrawTargetLine(MapPoint) override { }
        void DrawBearingLine(std::int32_t) override { }
    };

    // The arrival test works on the map's azimuths: a calibrated controller arrives where the
    // operator clicked.
    TEST(Offset, TrackingSendsMinusTheOffsetAndArrivesOnTheMapsAzimuth)
    {
        TrackingState state;
        state.offset = 10;
        TargetLog controller;
        NoMap map;
        MapClick(state, 399, 200, { 200, 200 }, map, controller); // east on the map
        EXPECT_EQ(controller.sent, std::vector<std::int32_t> { 80 });
        EXPECT_EQ(state.targetAzimuth, 90);
        ReportStep(state, Calibrated(JudgeReport("080\r"), state.offset).judgement.value, map);
        EXPECT_EQ(state.currentAzimuth, 90);
        EXPECT_EQ(state.moving, 0);
    }

} // namespace
} // namespace zoravek
