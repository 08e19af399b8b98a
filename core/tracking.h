// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "geometry.h"
#include "range.h"
#include "rotator_line.h"

#include <cstdint>
#include <optional>

namespace zoravek {

// The map view as target tracking needs it.
class MapDrawing
{
public:
    virtual ~MapDrawing() = default;
    // Blue line from the map centre to the point, over whatever the map shows.
    virtual void DrawTargetLine(MapPoint point) = 0;
    // Reloads the map (erasing every line) and draws the red line toward the azimuth.
    virtual void DrawBearingLine(std::int32_t azimuth) = 0;
};

struct TrackingState
{
    std::int32_t currentAzimuth = 0;
    std::int32_t targetAzimuth = 0;
    std::int32_t moving = 0; // 0 or 1
    MapPoint clickPoint;
    CommandFrame pendingCommand {}; // the last command's frame, as the controller counts it
    std::int32_t pendingCount = 0;
    std::int32_t offset = 0; // the calibration offset: targets go to the controller minus it
    // The rotator's range once the operator has set one: every command then takes the count
    // nearest the antenna's, and arrival is judged on counts. Without one, targets go as 0..359.
    std::optional<RotatorRange> range;
    std::int32_t currentCount = 0; // the controller's count last reported
    std::int32_t sentCount = 0; // the count the last command went to
};

// A mouse release on the map at (x, y); centre is the map centre from the control's current size.
// A click on the exact centre has no direction and is ignored.
void MapClick(
    TrackingState& state, int x, int y, MapPoint centre, MapDrawing& map, RotatorLine& controller);
// The same at a point between pixels: a click on a zoomed map stands for a point of the map that
// a whole pixel at 1:1 would only come near.
void MapClick(TrackingState& state, MapPoint point, MapPoint centre, MapDrawing& map,
    RotatorLine& controller);
// A command toward a whole azimuth from outside the map (network control): exactly the steps of a
// click whose point is the end of the bearing line toward that azimuth.
void AzimuthCommand(TrackingState& state, std::int32_t azimuth, MapPoint centre, MapDrawing& map,
    RotatorLine& controller);
// A command toward a count within the range, sent as it stands (a network client chose it, or the
// cable is being unwound).
void CountCommand(TrackingState& state, std::int32_t count, MapPoint centre, MapDrawing& map,
    RotatorLine& controller);
// The count a command toward the map azimuth goes to: with a range, the one nearest where the
// antenna is bound (the count on its way to while it turns, so a target that moves slowly never
// unwinds mid-run), else the controller's 0..359.
std::int32_t CommandCount(const TrackingState& state, std::int32_t azimuth);
// A valid report with the azimuth v as the map shows it (1..360, the offset already added).
void ReportStep(TrackingState& state, std::int32_t v, MapDrawing& map);
// The same with the controller's count beside it, for a rotator with a range.
void ReportStep(TrackingState& state, std::int32_t v, std::int32_t count, MapDrawing& map);
// The stop button.
void StopButton(TrackingState& state, RotatorLine& controller);
// Another controller takes over: it was asked for nothing, so no target is turned toward and the
// target follows the reports again.
void ForgetTarget(TrackingState& state);

} // namespace zoravek
