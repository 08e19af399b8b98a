// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tracking.h"

#include "core/calibration.h"

#include <cstdlib>

namespace zoravek {

namespace {

    // Clicks, azimuths and counts all end in Command, which records the target in the state, draws
    // its line and sends the count. Reports then come through ReportStep, which redraws the map
    // and clears moving on arrival, while StopButton and ForgetTarget end the run early. The state
    // keeps two numbers per target: the map azimuth for drawing, and the controller's count, which
    // also decides arrival once a range is set. State is written before the send, so a send that
    // throws leaves the new target in place.
    void Command(TrackingState& state, MapPoint point, std::int32_t azimuth, std::int32_t sent,
        MapDrawing& map, RotatorLine& controller)
    {
        state.moving = 1;
        state.clickPoint = point;
        map.DrawTargetLine(point);
        state.targetAzimuth = azimuth;
        state.sentCount = sent;
        state.pendingCommand = BuildCommandFrame(sent);
        state.pendingCount = static_cast<std::int32_t>(state.pendingCommand.size());

        // A frame that fails part-way is dropped, never resent: the next click sends its own bytes.
        struct PendingReset
        {
            // A reference, so the state's own count returns to 0 even when SendTarget throws.
            std::int32_t& count;
            ~PendingReset() { count = 0; }
        } reset { state.pendingCount };
        controller.SendTarget(sent);
    }

} // namespace

void MapClick(
    TrackingState& state, int x, int y, MapPoint centre, MapDrawing& map, RotatorLine& controller)
{
    MapClick(
        state, MapPoint { static_cast<float>(x), static_cast<float>(y) }, centre, map, controller);
}

void MapClick(
    TrackingState& state, MapPoint point, MapPoint centre, MapDrawing& map, RotatorLine& controller)
{
    const auto azimuth = AzimuthFromPoint(point, centre);
    if (!azimuth)
        return; // the centre has no direction: nothing to command
    Command(state, point, *azimuth, CommandCount(state, *azimuth), map, controller);
}

void AzimuthCommand(TrackingState& state, std::int32_t azimuth, MapPoint centre, MapDrawing& map,
    RotatorLine& controller)
{
    Command(state, BearingEndPoint(azimuth, centre), azimuth, CommandCount(state, azimuth), map,
        controller);
}

void CountCommand(TrackingState& state, std::int32_t count, MapPoint centre, MapDrawing& map,
    RotatorLine& controller)
{
    // The count goes out unchanged; its azimuth only places the line and the target on the map.
    const std::int32_t azimuth = MapAzimuth(count, state.offset);
    Command(state, BearingEndPoint(azimuth, centre), azimuth, count, map, controller);
}

std::int32_t CommandCount(const TrackingState& state, std::int32_t azimuth)
{
    const std::int32_t heading = ControllerAzimuth(azimuth, state.offset);
    if (!state.range)
        return heading;
    // With range 0..450, offset 0 and a turn from 100 to 370 under way, azimuth 20 becomes 380:
    // measured from the current 100 it would be 20 and reverse the turn.
    const std::int32_t bound = state.moving != 0 ? state.sentCount : state.currentCount;
    return NearestCount(*state.range, bound, heading);
}

void ReportStep(TrackingState& state, std::int32_t v, MapDrawing& map)
{
    ReportStep(state, v, state.currentCount, map);
}

void ReportStep(TrackingState& state, std::int32_t v, std::int32_t count, MapDrawing& map)
{
    state.currentAzimuth = v;
    state.currentCount = count;
    if (state.moving == 0)
        state.targetAzimuth = v;

    // The plain difference, no wrap-around: a report of 360 has not reached a target of 0. With
    // a range the counts tell: 040 is not 400, though both point north-east.
    const std::int64_t d = state.range
        ? (state.moving == 0 ? 0 : std::llabs(std::int64_t { count } - state.sentCount))
        : std::llabs(static_cast<std::int64_t>(state.currentAzimuth) - state.targetAzimuth);
    // Must come before DrawTargetLine, since it reloads the map and erases that line.
    map.DrawBearingLine(state.currentAzimuth);
    if (d <= line::kArrivalTolerance)
        state.moving = 0;
    else
        map.DrawTargetLine(state.clickPoint);
}

void StopButton(TrackingState& state, RotatorLine& controller)
{
    // Cleared first, so the run is over even if SendStop throws.
    state.moving = 0;
    controller.SendStop();
}

void ForgetTarget(TrackingState& state)
{
    // sentCount may stay stale: it is read only while moving is set.
    state.moving = 0;
    state.targetAzimuth = state.currentAzimuth;
    state.pendingCount = 0;
}

} // namespace zoravek
