// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/range.h"
#include "core/calibration.h"
#include "core/position_report.h"
#include "core/tracking.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zoravek {
namespace {

    // Both ends belong to a range. Counts 360 apart point the same way: on 0..450 the headings 0
    // to 90 have a second count at 360 to 450.
    constexpr RotatorRange kYaesu { 0, 450 };
    // Exactly one turn, so south alone has two counts, -180 and 180.
    constexpr RotatorRange kSouthStop { -180, 180 };
    // Two full turns: each heading has at least two counts, and south has three, -180, 180 and
    // 540.
    constexpr RotatorRange kSpid { -180, 540 };
    constexpr RotatorRange kCompass { 0, 360 };

    // Spaces around either number are accepted, but the separator must be two points and nothing
    // may follow the second number. "400..800" spans 400 degrees, an acceptable width, so that row
    // tests the limit on the start alone.
    TEST(Range, ReadsFromToWithinOneToTwoTurns)
    {
        const struct
        {
            const char* text;
            std::optional<RotatorRange> range;
        } rows[] = {
            { "0..450", kYaesu },
            { " -180 .. 540 ", kSpid },
            { "-180..180", kSouthStop },
            { "+0..360", kCompass },
            { "0..359", std::nullopt }, // less than a turn leaves directions unreachable
            { "-360..361", std::nullopt }, // more than two turns
            { "400..800", std::nullopt }, // starts more than a turn from north
            { "0-450", std::nullopt },
            { "0..", std::nullopt },
            { "a..450", std::nullopt },
            { "0..450x", std::nullopt },
            { "", std::nullopt },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(ParseRange(row.text), row.range);
        }
        EXPECT_EQ(RangeText(kSpid), "-180..540");
    }

    // The candidates are the heading plus whole turns that fall inside the range, and the one
    // closest to the current count is sent. From 350 on 0..450, heading 20 could be 20 or 380,
    // which are 330 and 30 degrees away, so 380 goes out. On a tie the lower count wins: from 180,
    // both 0 and 360 are 180 away.
    TEST(Range, EveryCommandTakesTheCountNearestTheAntenna)
    {
        const struct
        {
            const char* name;
            RotatorRange range;
            std::int32_t current, heading, sent;
        } rows[] = {
            { "Yaesu: on past north into the overlap", kYaesu, 350, 20, 380 },
            { "Yaesu: from the overlap back to its twin", kYaesu, 400, 30, 390 },
            { "Yaesu: from the overlap to the south, the only way", kYaesu, 400, 180, 180 },
            { "Yaesu: near the start, the first turn", kYaesu, 10, 60, 60 },
            { "Yaesu: the top end", kYaesu, 440, 90, 450 },
            { "Yaesu: the bottom end", kYaesu, 5, 0, 0 },
            { "Yaesu: past the overlap, no twin", kYaesu, 440, 100, 100 },
            { "Yaesu: equally near, the lower", kYaesu, 180, 0, 0 },
            { "stop at south: west stays negative", kSouthStop, -10, 270, -90 },
            { "stop at south: east from the west side", kSouthStop, -90, 90, 90 },
            { "stop at south: south at the near end", kSouthStop, 170, 180, 180 },
            { "stop at south: south at the far end", kSouthStop, -170, 180, -180 },
            { "SPID: three counts, the middle one", kSpid, 100, 0, 0 },
            { "SPID: three counts, the top one", kSpid, 500, 0, 360 },
            { "SPID: the lowest count", kSpid, -150, 180, -180 },
            { "SPID: the top end", kSpid, 530, 180, 540 },
            { "SPID: the overlap below north", kSpid, -100, 200, -160 },
            { "compass range set: north past 360", kCompass, 350, 0, 360 },
            { "compass range set: north from the east", kCompass, 10, 0, 0 },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(NearestCount(row.range, row.current, row.heading), row.sent);
            EXPECT_TRUE(row.range.Contains(row.sent));
            // Going back from count to heading must lose nothing but whole turns: -90 gives 270,
            // 450 gives 90 and 360 gives 0. North is therefore written 0 in the heading column,
            // not 360.
            EXPECT_EQ(CountHeading(row.sent), row.heading);
        }
    }

    TEST(Range, TheFirstTurnAndTheOverlap)
    {
        EXPECT_EQ(FirstTurnCount(kYaesu, 40), 40);
        EXPECT_EQ(FirstTurnCount(kSpid, 40), 40);
        // The first turn begins at the range's lower end, so on -180..540 heading 200 is -160,
        // although 200 is a valid count too.
        EXPECT_EQ(FirstTurnCount(kSpid, 200), -160);
        EXPECT_EQ(FirstTurnCount(kSouthStop, 180), -180);
        EXPECT_TRUE(InOverlap(kYaesu, 0));
        EXPECT_TRUE(InOverlap(kYaesu, 90));
        // A heading is in the overlap when a second count for it fits the range. For 90 that is
        // 450, the very end; for 91 it would be 451, one past it.
        EXPECT_FALSE(InOverlap(kYaesu, 91));
        EXPECT_FALSE(InOverlap(kYaesu, 359));
        EXPECT_TRUE(InOverlap(kSouthStop, 180)); // the stop itself, both ends
        EXPECT_FALSE(InOverlap(kSouthStop, 179));
        EXPECT_TRUE(InOverlap(kSpid, 300));
        // The compass alone would suggest 140 degrees clockwise from 40 to 180, but that ends at
        // count 540, outside the range. What remains is 180, reached by turning back 220 degrees.
        const RangeTurn back = TurnToward(kYaesu, 400, 180);
        EXPECT_EQ(back.count, 180);
        EXPECT_EQ(back.degrees, 220);
        EXPECT_FALSE(back.clockwise);
    }

    // The direction passed through is named only when the turn is longer than half a circle;
    // exactly 180 degrees gets no such note. The offset is taken off the map azimuth before a
    // count is chosen: azimuth 30 with offset 10 is heading 20, count 380, which is 30 degrees
    // from 350. Without that step the answer would be 390 and 40 degrees.
    TEST(Range, ThePointerSaysWhichWayAClickWouldTurnAndHowFar)
    {
        const struct
        {
            const char* name;
            RotatorRange range;
            std::int32_t current, offset, azimuth;
            const char* text;
        } rows[] = {
            { "on past north", kYaesu, 350, 0, 20, "↻ 30°" },
            { "back from the overlap", kYaesu, 400, 0, 10, "↺ 30°" },
            { "the long way, through the south", kYaesu, 350, 0, 100, "↺ 250° через юг" },
            { "a stop at south: west to east through north", kSouthStop, -90, 0, 90, "↻ 180°" },
            { "a stop at south: the long way", kSouthStop, -170, 0, 170, "↻ 340° через север" },
            { "the offset turns the map, not the count", kYaesu, 350, 10, 30, "↻ 30°" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(TurnText(row.range, row.current, row.offset, row.azimuth), row.text);
        }
    }

    // The count is what the rotator reported, while the value is the azimuth with the offset
    // added: 400 with offset 10 shows 050 (400). North is shown as 360, so count 0 gets both
    // numbers. Outside the range the value stays equal to the raw count, with no turn taken off.
    // Without a range the label never carries the count in brackets, even when an offset makes the
    // two differ.
    TEST(Range, ReportsWithinTheRangeAreValidPastNorth)
    {
        const struct
        {
            const char* name;
            ReportDisplay read;
            std::optional<RotatorRange> range;
            std::int32_t offset;
            ReportOutcome outcome;
            std::int32_t value, count;
            const char* label1;
        } rows[] = {
            { "three digits in the overlap", JudgeReport("400\r"), kYaesu, 0, ReportOutcome::Valid,
                40, 400, "Азимут: 040 (400)" },
            { "three digits at the top end", JudgeReport("450\r"), kYaesu, 0, ReportOutcome::Valid,
                90, 450, "Азимут: 090 (450)" },
            { "three digits as received where count and azimuth agree", JudgeReport(" 45\r"),
                kYaesu, 0, ReportOutcome::Valid, 45, 45, "Азимут:  45" },
            { "three digits at the bottom end", JudgeReport("000\r"), kYaesu, 0,
                ReportOutcome::Valid, 360, 0, "Азимут: 360 (000)" },
            { "three digits past the top end", JudgeReport("451\r"), kYaesu, 0,
                ReportOutcome::OutOfRange, 451, 451, "Вне диапазона 0..450: 451" },
            { "no range: past 360 is out of range as ever", JudgeReport("400\r"), std::nullopt, 0,
                ReportOutcome::OutOfRange, 400, 400, "Азимут больше 360: 400" },
            { "no range: the offset as ever", JudgeReport("080\r"), std::nullopt, 10,
                ReportOutcome::Valid, 90, 80, "Азимут: 090" },
            { "an offset shows both", JudgeReport("400\r"), kYaesu, 10, ReportOutcome::Valid, 50,
                400, "Азимут: 050 (400)" },
            { "Hamlib in the overlap", PositionReport(450.0), kYaesu, 0, ReportOutcome::Valid, 90,
                450, "Азимут: 090 (450)" },
            { "Hamlib west on a stop at south", PositionReport(-90.0), kSouthStop, 0,
                ReportOutcome::Valid, 270, -90, "Азимут: 270 (-90)" },
            { "Hamlib past a stop at south", PositionReport(200.0), kSouthStop, 0,
                ReportOutcome::OutOfRange, 200, 200, "Вне диапазона -180..180: 200" },
            { "Hamlib at SPID's top end", PositionReport(539.6), kSpid, 0, ReportOutcome::Valid,
                180, 540, "Азимут: 180 (540)" },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            const ReportDisplay display = RangedReport(row.read, row.range, row.offset);
            EXPECT_EQ(display.judgement.outcome, row.outcome);
            EXPECT_EQ(display.judgement.value, row.value);
            EXPECT_EQ(display.judgement.count, row.count);
            EXPECT_EQ(display.label1, row.label1);
            // Only a valid report may advance the tracking; a number outside the range is
            // displayed and goes no further.
            EXPECT_EQ(display.runTrackingStep, row.outcome == ReportOutcome::Valid);
        }
    }

    // Swallows the drawing calls that the tracking functions make, because these tests look at
    // counts and state only.
    class NoMap : public MapDrawing
    {
    public:
        void DrawTargetLine(MapPoint) override { }
        void DrawBearingLine(std::int32_t) override { }
    };
    // Keeps the counts in the order they were sent, so a test can compare the whole sequence. A
    // stop leaves no trace here, so no test using this class would notice one.
    class SentCounts : public RotatorLine
    {
    public:
        void SendTarget(std::int32_t azimuth) override { sent.push_back(azimuth); }
        void SendStop() override { }
        std::vector<std::int32_t> sent;
    };

    // The targets run 340, 350, 0 and on to 90, and the counts must climb without a break from 340
    // to 450. At step 4 the antenna is at 200, equally far from 20 and 380, and choosing by its
    // position would take the lower and send it back. Seen from the previous command, 370, the
    // count 380 is only 10 degrees on.
    TEST(Range, ATargetThatMovesSlowlyNeverUnwindsMidRun)
    {
        // A pass from Gpredict stepping from north-west past north to east, begun while the
        // antenna pointed south: it turns slower than the target steps, so its reports fall
        // ever further behind, halfway round at the worst.
        TrackingState state;
        state.range = kYaesu;
        NoMap map;
        SentCounts line;
        // The first report comes before any command, so that the choice of the first count has a
        // position to start from.
        ReportStep(state, 180, 180, map);
        std::vector<std::int32_t> expected;
        for (std::int32_t step = 0; step <= 11; ++step) {
            AzimuthCommand(state, (340 + step * 10) % 360, { 200, 200 }, map, line);
            expected.push_back(340 + step * 10);
            // The antenna gains 5 degrees a step against the target's 10, so it has reached only
            // 235 when the last command, 450, is sent.
            const std::int32_t lag = 180 + (step + 1) * 5;
            ReportStep(state, lag, lag, map);
        }
        EXPECT_EQ(line.sent, expected);
    }

    TEST(Range, ArrivalIsJudgedOnCountsSoAnUnwindIsFollowedToItsEnd)
    {
        TrackingState state;
        state.range = kYaesu;
        NoMap map;
        SentCounts line;
        ReportStep(state, 40, 400, map);
        // The count is sent exactly as given, not replaced by the nearest one: the antenna at 400
        // already points to 40, yet it must turn back a full turn.
        CountCommand(state, 40, { 200, 200 }, map, line);
        EXPECT_EQ(line.sent, std::vector<std::int32_t> { 40 });
        EXPECT_EQ(state.targetAzimuth, 40);
        ReportStep(state, 40, 400, map); // the same way, but a turn of cable away
        EXPECT_EQ(state.moving, 1);
        // Two degrees short of the target already counts as arrival, so the count need not match
        // exactly.
        ReportStep(state, 42, 42, map);
        EXPECT_EQ(state.moving, 0);
    }

    // With no range set, no whole turns are added: from 350 the target 20 goes out as 20, where a
    // range of 0..450 would have made it 380.
    TEST(Range, WithoutARangeTargetsGoAsTheCompassGivesThem)
    {
        TrackingState state;
        NoMap map;
        SentCounts line;
        ReportStep(state, 350, 350, map);
        AzimuthCommand(state, 20, { 200, 200 }, map, line);
        AzimuthCommand(state, 0, { 200, 200 }, map, line);
        EXPECT_EQ(line.sent, (std::vector<std::int32_t> { 20, 0 }));
    }

    // The frame is the three digits and a carriage return, and 450 must not be reduced to 090,
    // which would send the antenna to the other end of the overlap.
    TEST(Range, ThreeDigitFramesCarryCountsPast360)
    {
        const CommandFrame frame = BuildCommandFrame(450);
        EXPECT_EQ(std::string(frame.begin(), frame.end()), "450\r");
    }

} // namespace
} // namespace zoravek
