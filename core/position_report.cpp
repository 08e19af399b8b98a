// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/position_report.h"

#include "core/calibration.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace zoravek {

namespace {
    // Hamlib's widest count ends at 540 (half a turn past north): no controller
    // counts a whole turn beyond either end of the compass.
    constexpr double kLowestAzimuthRead = -360;
    constexpr double kHighestAzimuthRead = 720;
    constexpr double kLowestElevationRead = -90;
    constexpr double kHighestElevationRead = 270;

    // The shortest text that reads back as the same number: "nan", "inf", "1e+308", "725.5".
    std::string ReadText(double degrees)
    {
        char text[32];
        const auto result = std::to_chars(text, text + sizeof text, degrees);
        return std::string(text, result.ptr);
    }
} // namespace

std::string AzimuthText(std::int32_t azimuth)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", static_cast<int>(azimuth));
    return text;
}

ReportDisplay PositionReport(double azimuth)
{
    ReportDisplay display;
    if (!std::isfinite(azimuth)) {
        display.judgement.outcome = ReportOutcome::NotANumber;
        display.judgement.text = ReadText(azimuth);
        display.label2 = text::NotANumberPrefix() + display.judgement.text;
        return display;
    }
    if (azimuth < kLowestAzimuthRead || azimuth > kHighestAzimuthRead) {
        display.judgement.outcome = ReportOutcome::OutOfRange;
        display.judgement.value = static_cast<std::int32_t>(
            std::clamp(std::trunc(azimuth), double { std::numeric_limits<std::int32_t>::min() },
                double { std::numeric_limits<std::int32_t>::max() }));
        display.judgement.count = display.judgement.value;
        display.judgement.text = ReadText(azimuth);
        display.label1 = text::OutOfRangePrefix() + display.judgement.text;
        return display;
    }
    const double whole = std::round(std::fmod(azimuth, 360.0));
    const std::int32_t v = MapAzimuth(static_cast<std::int32_t>(whole), 0);
    display.judgement.outcome = ReportOutcome::Valid;
    display.judgement.value = v;
    display.judgement.count = static_cast<std::int32_t>(std::round(azimuth));
    display.judgement.text = AzimuthText(v);
    display.label2 = std::string();
    display.label1 = text::AzimuthPrefix() + display.judgement.text;
    display.runTrackingStep = true;
    return display;
}

std::optional<double> ElevationRead(double elevation)
{
    if (!(elevation >= kLowestElevationRead && elevation <= kHighestElevationRead))
        return std::nullopt;
    return elevation;
}

} // namespace zoravek
