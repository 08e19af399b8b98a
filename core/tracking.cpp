// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tracking.h"

#include "core/calibration.h"

#include <cstdlib>

namespace zoravek {

namespace {

    void Command(TrackingState& state, MapPoint point, std::int32_t azimuth, MapDrawing& map,
        RotatorLine& controller)
    {
        state.moving = 1;
        state.clickPoint = point;
        map.DrawTargetLine(point);
        state.targetAzimuth = azimuth;
        const std::int32_t sent = ControllerAzimuth(azimuth, state.offset);
        state.pendingCommand = BuildCommandFrame(sent);
        state.pendingCount = static_cast<std::int32_t>(state.pendingCommand.size());

        // A frame that fails part-way is dropped, never resent: the next click sends its own bytes.
        struct PendingReset
        {
            std::int32_t& count;
            ~PendingReset() { count = 0; }
        } reset { state.pendingCount };
        controller.SendTarget(sent);
    }

} // namespace

void MapClick(
    TrackingState& state, int x, int y, MapPoint centre, MapDrawing& map, RotatorLine& controller)
{
    const MapPoint point { static_cast<float>(x), static_cast<float>(y) };
    const auto azimuth = AzimuthFromPoint(point, centre);
    if (!azimuth)
        return; // the centre has no direction: nothing to command
    Command(state, point, *azimuth, map, controller);
}

void AzimuthCommand(TrackingState& state, std::int32_t azimuth, MapPoint centre, MapDrawing& map,
    RotatorLine& controller)
{
    Command(state, BearingEndPoint(azimuth, centre), azimuth, map, controller);
}

void ReportStep(TrackingState& state, std::int32_t v, MapDrawing& map)
{
    state.currentAzimuth = v;
    if (state.moving == 0)
        state.targetAzimuth = v;

    // The plain difference, no wrap-around: a report of 360 has not reached a target of 0.
    const std::int64_t d
        = std::llabs(static_cast<std::int64_t>(state.currentAzimuth) - state.targetAzimuth);
    map.DrawBearingLine(state.currentAzimuth);
    if (d <= line::kArrivalTolerance)
        state.moving = 0;
    else
        map.DrawTargetLine(state.clickPoint);
}

void StopButton(TrackingState& state, RotatorLine& controller)
{
    state.moving = 0;
    controller.SendStop();
}

void ForgetTarget(TrackingState& state)
{
    state.moving = 0;
    state.targetAzimuth = state.currentAzimuth;
    state.pendingCount = 0;
}

} // namespace zoravek
