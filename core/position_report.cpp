// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/position_report.h"

#include "core/calibration.h"

#include <cmath>
#include <cstdio>

namespace zoravek {

std::string AzimuthText(std::int32_t azimuth)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", static_cast<int>(azimuth));
    return text;
}

ReportDisplay PositionReport(double azimuth)
{
    const double whole = std::isfinite(azimuth) ? std::round(std::fmod(azimuth, 360.0)) : 0.0;
    const std::int32_t v = MapAzimuth(static_cast<std::int32_t>(whole), 0);
    ReportDisplay display;
    display.judgement.outcome = ReportOutcome::Valid;
    display.judgement.value = v;
    display.judgement.text = AzimuthText(v);
    display.label2 = std::string();
    display.label1 = std::string(text::kAzimuthPrefix) + display.judgement.text;
    display.runTrackingStep = true;
    return display;
}

} // namespace zoravek
