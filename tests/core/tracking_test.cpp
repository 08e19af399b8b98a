// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/errors.h"
#include "core/tracking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zoravek {
namespace {

    const MapPoint kCentre { 200, 200 };

    std::string Target(MapPoint p)
    {
        return "target " + std::to_string(static_cast<int>(p.x)) + ","
            + std::to_string(static_cast<int>(p.y));
    }
    std::string Bearing(int azimuth)
    {
        return "bearing " + std::to_string(azimuth);
    }

    class RecordingMap : public MapDrawing
    {
    public:
        void DrawTargetLine(MapPoint point) override { draws.push_back(Target(point)); }
        void DrawBearingLine(std::int32_t azimuth) override
        {
            if (failBearing)
                throw Exception("Bitmap image is not valid");
            draws.push_back(Bearing(azimuth));
        }
        std::vector<std::string> draws;
        bool failBearing = false;
    };

    // Records the bytes put on the line; can refuse the n-th character as a closed port does.
    class RecordingLine : public SerialLine
    {
    public:
        void TransmitChar(char c) override
        {
            if (failAt >= 0 && sent == failAt)
                throw Exception("TransmitCommChar function failed (Error: 5)");
            ++sent;
            log += c == '\r' ? std::string("<CR>") : std::string(1, c);
        }
        void ClearBuffer(bool input, bool output) override
        {
            log += std::string("<purge") + (input ? " in" : "") + (output ? " out" : "") + ">";
        }
        std::string log;
        int sent = 0;
        int failAt = -1;
    };

    TrackingState State(std::int32_t current, std::int32_t target, std::int32_t moving,
        MapPoint click = {}, const char* pending = "\0\0\0\0")
    {
        TrackingState s;
        s.currentAzimuth = current;
        s.targetAzimuth = target;
        s.moving = moving;
        s.clickPoint = click;
        for (int i = 0; i < 4; ++i)
            s.pendingCommand[i] = pending[i];
        return s;
    }

    void ExpectState(const TrackingState& actual, const TrackingState& expected)
    {
        EXPECT_EQ(actual.currentAzimuth, expected.currentAzimuth);
        EXPECT_EQ(actual.targetAzimuth, expected.targetAzimuth);
        EXPECT_EQ(actual.moving, expected.moving);
        EXPECT_EQ(actual.clickPoint, expected.clickPoint);
        EXPECT_EQ(std::string(actual.pendingCommand.begin(), actual.pendingCommand.end()),
            std::string(expected.pendingCommand.begin(), expected.pendingCommand.end()));
        EXPECT_EQ(actual.pendingCount, expected.pendingCount);
    }

    enum class Event { Click, Command, Report, Stop };

    struct Row
    {
        const char* name;
        TrackingState before;
        Event event;
        int a, b; // click x, y; the commanded azimuth; or the report value
        TrackingState after;
        std::vector<std::string> draws;
        std::string line;
    };

    TEST(Tracking, StateTable)
    {
        const MapPoint old { 399, 1 };
        const Row rows[] = {
            { "idle, click", State(10, 10, 0), Event::Click, 300, 100,
                State(10, 44, 1, { 300, 100 }, "044\r"), { Target({ 300, 100 }) },
                "<purge out>044<CR>" },
            { "moving, click replaces the target", State(10, 45, 1, old, "045\r"), Event::Click, 0,
                199, State(10, 270, 1, { 0, 199 }, "270\r"), { Target({ 0, 199 }) },
                "<purge out>270<CR>" },
            { "click left on the centre row is west", State(0, 0, 0), Event::Click, 0, 200,
                State(0, 270, 1, { 0, 200 }, "270\r"), { Target({ 0, 200 }) },
                "<purge out>270<CR>" },
            { "release outside the map still clicks", State(0, 0, 0), Event::Click, -50, 500,
                State(0, 219, 1, { -50, 500 }, "219\r"), { Target({ -50, 500 }) },
                "<purge out>219<CR>" },
            { "idle, click on the centre is ignored", State(7, 7, 0), Event::Click, 200, 200,
                State(7, 7, 0), {}, "" },
            { "moving, click on the centre is ignored", State(7, 45, 1, old, "045\r"), Event::Click,
                200, 200, State(7, 45, 1, old, "045\r"), {}, "" },
            { "idle, network command toward east", State(10, 10, 0), Event::Command, 90, 0,
                State(10, 90, 1, BearingEndPoint(90, kCentre), "090\r"),
                { Target(BearingEndPoint(90, kCentre)) }, "<purge out>090<CR>" },
            { "moving, network command toward north replaces the target",
                State(10, 45, 1, old, "045\r"), Event::Command, 0, 0,
                State(10, 0, 1, BearingEndPoint(0, kCentre), "000\r"),
                { Target(BearingEndPoint(0, kCentre)) }, "<purge out>000<CR>" },
            { "network command keeps its azimuth, not the line end's", State(10, 10, 0),
                Event::Command, 359, 0, State(10, 359, 1, BearingEndPoint(359, kCentre), "359\r"),
                { Target(BearingEndPoint(359, kCentre)) }, "<purge out>359<CR>" },
            { "idle, report: target follows", State(10, 10, 0, old), Event::Report, 123, 0,
                State(123, 123, 0, old), { Bearing(123) }, "" },
            { "moving, report 5 away arrives", State(10, 100, 1, old), Event::Report, 105, 0,
                State(105, 100, 0, old), { Bearing(105) }, "" },
            { "moving, report 5 below arrives", State(10, 100, 1, old), Event::Report, 95, 0,
                State(95, 100, 0, old), { Bearing(95) }, "" },
            { "moving, report 6 away still moving", State(10, 100, 1, old), Event::Report, 106, 0,
                State(106, 100, 1, old), { Bearing(106), Target(old) }, "" },
            { "no wrap: 360 has not reached 0", State(10, 0, 1, old), Event::Report, 360, 0,
                State(360, 0, 1, old), { Bearing(360), Target(old) }, "" },
            { "no wrap: 2 has not reached 359", State(10, 359, 1, old), Event::Report, 2, 0,
                State(2, 359, 1, old), { Bearing(2), Target(old) }, "" },
            { "5 has reached 0", State(10, 0, 1, old), Event::Report, 5, 0, State(5, 0, 0, old),
                { Bearing(5) }, "" },
            { "moving, stop", State(10, 100, 1, old), Event::Stop, 0, 0, State(10, 100, 0, old), {},
                "<CR>" },
            { "idle, stop", State(10, 10, 0), Event::Stop, 0, 0, State(10, 10, 0), {}, "<CR>" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            TrackingState state = row.before;
            RecordingMap map;
            RecordingLine line;
            ThreeDigitLine controller(line);
            switch (row.event) {
            case Event::Click:
                MapClick(state, row.a, row.b, kCentre, map, controller);
                break;
            case Event::Command:
                AzimuthCommand(state, row.a, kCentre, map, controller);
                break;
            case Event::Report:
                ReportStep(state, row.a, map);
                break;
            case Event::Stop:
                StopButton(state, controller);
                break;
            }
            ExpectState(state, row.after);
            EXPECT_EQ(map.draws, row.draws);
            EXPECT_EQ(line.log, row.line);
        }
    }

    // A click, reports closing in, arrival, then the target follows the reports again.
    TEST(Tracking, ClickThenReportsCloseIn)
    {
        TrackingState state;
        RecordingMap map;
        RecordingLine line;
        ThreeDigitLine controller(line);
        MapClick(state, 399, 200, kCentre, map, controller); // 90
        const struct
        {
            int v;
            std::int32_t moving, target;
            std::vector<std::string> draws;
        } steps[] = {
            { 60, 1, 90, { Bearing(60), Target({ 399, 200 }) } },
            { 84, 1, 90, { Bearing(84), Target({ 399, 200 }) } },
            { 85, 0, 90, { Bearing(85) } },
            { 88, 0, 88, { Bearing(88) } },
        };
        for (const auto& step : steps) {
            SCOPED_TRACE("report " + std::to_string(step.v));
            map.draws.clear();
            ReportStep(state, step.v, map);
            EXPECT_EQ(state.moving, step.moving);
            EXPECT_EQ(state.targetAzimuth, step.target);
            EXPECT_EQ(map.draws, step.draws);
        }
    }

    TEST(Tracking, SendFailingPartWayKeepsTheClickAndNextClickSendsItsOwnFrame)
    {
        TrackingState state = State(30, 30, 0);
        RecordingMap map;
        RecordingLine line;
        ThreeDigitLine controller(line);
        line.failAt = 1; // the port refuses the second byte
        EXPECT_THROW(MapClick(state, 300, 100, kCentre, map, controller), Exception);
        EXPECT_EQ(line.log, "<purge out>0"); // the frame stops at the refused byte
        ExpectState(state, State(30, 44, 1, { 300, 100 }, "044\r"));
        EXPECT_EQ(map.draws, std::vector<std::string> { Target({ 300, 100 }) });

        line.failAt = -1;
        line.log.clear();
        map.draws.clear();
        MapClick(state, 399, 200, kCentre, map, controller);
        EXPECT_EQ(line.log, "<purge out>090<CR>");
        ExpectState(state, State(30, 90, 1, { 399, 200 }, "090\r"));
    }

    TEST(Tracking, ClosedPortFailsAtFirstByte)
    {
        TrackingState state;
        RecordingMap map;
        RecordingLine line;
        ThreeDigitLine controller(line);
        line.failAt = 0;
        EXPECT_THROW(MapClick(state, 300, 300, kCentre, map, controller), Exception);
        EXPECT_EQ(line.log, "<purge out>");
        EXPECT_EQ(state.moving, 1);
        EXPECT_EQ(state.targetAzimuth, 135);

        state.moving = 1;
        EXPECT_THROW(StopButton(state, controller), Exception);
        EXPECT_EQ(state.moving, 0); // cleared before the send
    }

    TEST(Tracking, BearingLineFailureStopsTheReportStep)
    {
        RecordingMap map;
        map.failBearing = true;

        TrackingState idle = State(10, 10, 0);
        EXPECT_THROW(ReportStep(idle, 50, map), Exception);
        ExpectState(idle, State(50, 50, 0));

        // On the arrival branch the flag stays set: the step ended before it.
        TrackingState moving = State(10, 100, 1, { 1, 1 });
        EXPECT_THROW(ReportStep(moving, 100, map), Exception);
        ExpectState(moving, State(100, 100, 1, { 1, 1 }));
        EXPECT_TRUE(map.draws.empty());
    }

} // namespace
} // namespace zoravek
