// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rotator_line.h"

#include <cmath>
#include <cstdio>

namespace zoravek {

namespace {
    std::int32_t Turn(std::int64_t degrees)
    {
        return static_cast<std::int32_t>((degrees % 360 + 360) % 360);
    }
} // namespace

std::int32_t ControllerAzimuth(std::int32_t mapAzimuth, std::int32_t offset)
{
    return Turn(static_cast<std::int64_t>(mapAzimuth) - offset);
}

std::int32_t MapAzimuth(std::int32_t reported, std::int32_t offset)
{
    const std::int32_t v = Turn(static_cast<std::int64_t>(reported) + offset);
    return v == 0 ? 360 : v;
}

std::string AzimuthText(std::int32_t azimuth)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", static_cast<int>(azimuth));
    return text;
}

ReportDisplay Calibrated(ReportDisplay display, std::int32_t offset)
{
    if (offset == 0 || display.judgement.outcome != ReportOutcome::Valid)
        return display;
    display.judgement.value = MapAzimuth(display.judgement.value, offset);
    display.label1 = std::string(text::kAzimuthPrefix) + AzimuthText(display.judgement.value);
    return display;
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
