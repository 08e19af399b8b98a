// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration.h"

#include "core/position_report.h"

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

ReportDisplay Calibrated(ReportDisplay display, std::int32_t offset)
{
    if (offset == 0 || display.judgement.outcome != ReportOutcome::Valid)
        return display;
    display.judgement.value = MapAzimuth(display.judgement.value, offset);
    display.label1 = text::AzimuthPrefix() + AzimuthText(display.judgement.value);
    return display;
}

} // namespace zoravek
