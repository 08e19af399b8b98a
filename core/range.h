// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rotator's range: how far the controller turns, in its own count. A Yaesu that turns 450°
// counts 0..450 and reaches north to east two ways; a SPID counts -180..540; a rotator with its
// stop at south counts -180..180. Every count stands for the direction count mod 360.

#include "protocol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zoravek {

struct RotatorRange
{
    // What a range may be: a whole turn at least, two at most, starting within a turn of north.
    static constexpr std::int32_t kLowestFrom = -360;
    static constexpr std::int32_t kHighestFrom = 360;
    static constexpr std::int32_t kShortestSpan = 360;
    static constexpr std::int32_t kLongestSpan = 720;

    std::int32_t from = 0;
    std::int32_t to = 360;

    bool Contains(std::int32_t count) const { return count >= from && count <= to; }
    friend bool operator==(const RotatorRange&, const RotatorRange&) = default;
};

// "FROM..TO" with whole counts, blanks around either allowed: "0..450", "-180..540".
std::optional<RotatorRange> ParseRange(std::string_view text);
std::string RangeText(const RotatorRange& range);

// The direction a count points in, as the controller counts it: 0..359.
std::int32_t CountHeading(std::int32_t count);

// Of the counts within the range that point toward heading (0..359), the one nearest the current
// count; between two equally near, the lower (less cable wound).
std::int32_t NearestCount(const RotatorRange& range, std::int32_t current, std::int32_t heading);

// The count toward heading within the range's first turn (from..from + 359): where the cable
// hangs free.
std::int32_t FirstTurnCount(const RotatorRange& range, std::int32_t heading);

// The heading is reachable at more than one count.
bool InOverlap(const RotatorRange& range, std::int32_t heading);

// A turn from one count to another: how far, and which way (clockwise: the count grows).
struct RangeTurn
{
    std::int32_t count = 0; // the count the turn ends at
    std::int32_t degrees = 0;
    bool clockwise = true;
};
RangeTurn TurnToward(const RotatorRange& range, std::int32_t current, std::int32_t heading);

// What a command toward the map azimuth would do from the count, as the map says it under the
// pointer: "↻ 30°", and for a turn the long way round the side it passes, "↺ 330° через юг".
std::string TurnText(
    const RotatorRange& range, std::int32_t current, std::int32_t offset, std::int32_t mapAzimuth);

// A report seen through the rotator's range and the calibration offset. Without a range it is
// Calibrated as ever. With one, a count within it is valid (past 360 too), its value the compass
// azimuth (1..360, the offset added), and the status line shows the count beside the azimuth
// where they differ ("Азимут: 040 (400)"); a count outside it is out of range.
ReportDisplay RangedReport(
    ReportDisplay display, const std::optional<RotatorRange>& range, std::int32_t offset);

} // namespace zoravek
