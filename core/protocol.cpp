// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/protocol.h"

#include "core/errors.h"
#include "core/reporttext.h"
#include "core/text.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace zoravek {

namespace {

    // Low 8 bits of '0' + digit; the digit may be negative for a negative azimuth.
    char DigitByte(std::int32_t digit)
    {
        return static_cast<char>(static_cast<std::uint8_t>(48 + digit));
    }

    int HexDigitValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    std::optional<std::int32_t> ParseHex(std::string_view digits)
    {
        if (digits.empty())
            return std::nullopt;
        std::uint32_t value = 0;
        int significant = 0;
        for (char c : digits) {
            const int v = HexDigitValue(c);
            if (v < 0)
                return std::nullopt;
            if (significant > 0 || v != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = (value << 4) | static_cast<std::uint32_t>(v);
        }
        // Taken as a 32-bit pattern: $80000000 and above come out negative.
        return static_cast<std::int32_t>(value);
    }

    std::optional<std::int32_t> ParseDecimal(std::string_view digits, bool negative)
    {
        if (digits.empty())
            return std::nullopt;
        const std::int64_t limit = negative
            ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
            : std::numeric_limits<std::int32_t>::max();
        std::int64_t value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
            if (value > limit)
                return std::nullopt;
        }
        return static_cast<std::int32_t>(negative ? -value : value);
    }

} // namespace

CommandFrame BuildCommandFrame(std::int32_t targetAzimuth)
{
    const std::int32_t a = targetAzimuth;
    return CommandFrame { DigitByte(a % 1000 / 100), DigitByte(a % 100 / 10), DigitByte(a % 10),
        line::kEventChar };
}

void SendCommandFrame(SerialLine& port, const CommandFrame& frame)
{
    // What an earlier frame could not send within its own time on the line is stale now; it is
    // discarded before this frame starts, so a frame once handed over is never cut by its own
    // purge and never merges with the next.
    port.ClearBuffer(false, true);
    for (char c : frame)
        port.TransmitChar(c);
    port.CommandFrameSent();
}

void SendStopFrame(SerialLine& port)
{
    port.TransmitChar(line::kEventChar);
}

std::optional<std::int32_t> TryStrToInt(std::string_view text)
{
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    if (rest.empty())
        return std::nullopt;

    switch (rest.front()) {
    case '-':
        return ParseDecimal(rest.substr(1), true);
    case '+':
        return ParseDecimal(rest.substr(1), false);
    case '$':
    case 'x':
    case 'X':
        return ParseHex(rest.substr(1));
    default:
        break;
    }
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        return ParseHex(rest.substr(2));
    return ParseDecimal(rest, false);
}

std::int32_t StrToInt(std::string_view text)
{
    if (auto value = TryStrToInt(text))
        return *value;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::string IntToStr(std::int32_t value)
{
    return std::to_string(value);
}

ReportJudgement ParseReportFrame(std::string_view read, int count)
{
    ReportJudgement judgement;
    if (count != line::kReportFrameLength) {
        judgement.outcome = ReportOutcome::Incomplete;
        return judgement;
    }
    // The terminator is dropped unseen: "1234" reads as 123.
    judgement.text = std::string(read.substr(0, line::kReportFrameLength - 1));
    const auto value = TryStrToInt(judgement.text);
    if (!value) {
        judgement.outcome = ReportOutcome::NotANumber;
        return judgement;
    }
    judgement.value = *value;
    judgement.count = *value;
    judgement.outcome = (*value < line::kMinReportedAzimuth || *value > line::kMaxReportedAzimuth)
        ? ReportOutcome::OutOfRange
        : ReportOutcome::Valid;
    return judgement;
}

namespace text {
    std::string AzimuthPrefix()
    {
        return Text::tr("Азимут: ");
    }
    std::string OutOfRangePrefix()
    {
        return Text::tr("Азимут больше 360: ");
    }
    std::string IncompletePrefix()
    {
        return Text::tr("Поступило неполное число: ");
    }
    std::string NotANumberPrefix()
    {
        return Text::tr("Поступили некорректные данные: ");
    }
} // namespace text

ReportDisplay JudgeReport(std::string_view read)
{
    ReportDisplay display;
    const int count = read.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())
        ? std::numeric_limits<int>::max()
        : static_cast<int>(read.size());
    display.judgement = ParseReportFrame(read, count);
    const std::string& text = display.judgement.text;
    switch (display.judgement.outcome) {
    case ReportOutcome::Incomplete:
        display.label2 = text::IncompletePrefix() + ReportText(read);
        break;
    case ReportOutcome::NotANumber:
        display.label2 = text::NotANumberPrefix() + ReportText(text);
        break;
    case ReportOutcome::OutOfRange:
        display.label1 = text::OutOfRangePrefix() + ReportText(text);
        break;
    case ReportOutcome::Valid:
        // The characters as received, not the number written anew: " 45" keeps its space.
        display.label2 = std::string();
        display.runTrackingStep = true;
        display.label1 = text::AzimuthPrefix() + ReportText(text);
        break;
    }
    return display;
}

} // namespace zoravek
