// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/range.h"

#include "core/blanks.h"
#include "core/calibration.h"
#include "core/position_report.h"
#include "core/reporttext.h"
#include "core/text.h"

#include <charconv>
#include <cstdlib>

namespace zoravek {

namespace {
    std::optional<std::int32_t> WholeCount(std::string_view text)
    {
        text = TrimBlanks(text);
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    std::string CountText(std::int32_t count)
    {
        return AzimuthText(count);
    }
} // namespace

std::optional<RotatorRange> ParseRange(std::string_view text)
{
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos)
        return std::nullopt;
    const auto from = WholeCount(text.substr(0, dots));
    const auto to = WholeCount(text.substr(dots + 2));
    if (!from || !to || *from < RotatorRange::kLowestFrom || *from > RotatorRange::kHighestFrom)
        return std::nullopt;
    const std::int64_t span = std::int64_t { *to } - *from;
    if (span < RotatorRange::kShortestSpan || span > RotatorRange::kLongestSpan)
        return std::nullopt;
    return RotatorRange { *from, *to };
}

std::string RangeText(const RotatorRange& range)
{
    return std::to_string(range.from) + ".." + std::to_string(range.to);
}

std::int32_t CountHeading(std::int32_t count)
{
    return (count % 360 + 360) % 360;
}

std::int32_t FirstTurnCount(const RotatorRange& range, std::int32_t heading)
{
    return range.from + CountHeading(heading - range.from);
}

std::int32_t NearestCount(const RotatorRange& range, std::int32_t current, std::int32_t heading)
{
    std::int32_t best = FirstTurnCount(range, heading);
    // A range spans two turns at most: three counts at most point the same way.
    for (std::int32_t count = best + 360; count <= range.to; count += 360)
        if (std::abs(count - current) < std::abs(best - current))
            best = count;
    return best;
}

bool InOverlap(const RotatorRange& range, std::int32_t heading)
{
    return FirstTurnCount(range, heading) + 360 <= range.to;
}

RangeTurn TurnToward(const RotatorRange& range, std::int32_t current, std::int32_t heading)
{
    RangeTurn turn;
    turn.count = NearestCount(range, current, heading);
    turn.degrees = std::abs(turn.count - current);
    turn.clockwise = turn.count >= current;
    return turn;
}

std::string TurnText(
    const RotatorRange& range, std::int32_t current, std::int32_t offset, std::int32_t mapAzimuth)
{
    const RangeTurn turn = TurnToward(range, current, ControllerAzimuth(mapAzimuth, offset));
    std::string text
        = std::string(turn.clockwise ? "↻ " : "↺ ") + std::to_string(turn.degrees) + "°";
    if (turn.degrees <= 180)
        return text;
    // The side of the compass halfway through the turn; between two, north or south, where
    // the stops of most rotators are.
    const std::int32_t middle
        = CountHeading(MapAzimuth(current, offset) + (turn.clockwise ? 1 : -1) * turn.degrees / 2);
    const struct
    {
        std::int32_t azimuth;
        const char* via;
    } sides[] = { { 0, ZORAVEK_TEXT_NOOP("Text", "через север") },
        { 180, ZORAVEK_TEXT_NOOP("Text", "через юг") },
        { 90, ZORAVEK_TEXT_NOOP("Text", "через восток") },
        { 270, ZORAVEK_TEXT_NOOP("Text", "через запад") } };
    const char* via = sides[0].via;
    std::int32_t nearest = 360;
    for (const auto& side : sides) {
        const std::int32_t apart = std::abs(CountHeading(middle - side.azimuth + 180) - 180);
        if (apart < nearest) {
            nearest = apart;
            via = side.via;
        }
    }
    return text + " " + Text::tr(via);
}

ReportDisplay RangedReport(
    ReportDisplay display, const std::optional<RotatorRange>& range, std::int32_t offset)
{
    if (!range)
        return Calibrated(std::move(display), offset);
    ReportJudgement& judgement = display.judgement;
    if (judgement.outcome != ReportOutcome::Valid && judgement.outcome != ReportOutcome::OutOfRange)
        return display;
    if (!range->Contains(judgement.count)) {
        judgement.outcome = ReportOutcome::OutOfRange;
        judgement.value = judgement.count;
        display.label1
            = Text::tr("Вне диапазона %1: ", RangeText(*range)) + ReportText(judgement.text);
        display.label2.reset();
        display.runTrackingStep = false;
        return display;
    }
    const bool plain = judgement.outcome == ReportOutcome::Valid && offset == 0
        && judgement.value == judgement.count;
    judgement.outcome = ReportOutcome::Valid;
    judgement.value = MapAzimuth(judgement.count, offset);
    display.label2 = std::string();
    display.runTrackingStep = true;
    // The characters as received where the count is the azimuth: " 45" keeps its space.
    display.label1 = text::AzimuthPrefix()
        + (plain ? ReportText(judgement.text)
                 : AzimuthText(judgement.value) + " (" + CountText(judgement.count) + ")");
    return display;
}

} // namespace zoravek
