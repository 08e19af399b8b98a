// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A station without a window: what it told, as a window would have drawn it, and the lines it
// drew on a map that only remembers them.

#include "station/station.h"

#include <optional>
#include <string>
#include <vector>

namespace zoravek::testing {

struct ToldListener : StationListener
{
    void StatusChanged(const std::string& text) override { status = text; }
    void Problem(const std::string& text) override { problem = text; }
    void ElevationRead(std::optional<double>) override { }
    void PortBack(const std::string& port) override { back.push_back(port); }
    void OpenRefused(const std::string& message) override { refused.push_back(message); }
    void Aimed(const std::string& notice) override { aimed.push_back(notice); }

    std::string status; // Label1
    std::string problem; // Label2
    std::vector<std::string> back;
    std::vector<std::string> refused;
    std::vector<std::string> aimed;
};

struct DrawnMap : MapDrawing
{
    void DrawTargetLine(MapPoint point) override { targets.push_back(point); }
    void DrawBearingLine(std::int32_t azimuth) override { bearings.push_back(azimuth); }
    std::vector<MapPoint> targets;
    std::vector<std::int32_t> bearings;
};

} // namespace zoravek::testing
