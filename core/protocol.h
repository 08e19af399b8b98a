// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zoravek {

// Everything that crosses the line to the rotator controller, on one screen.
namespace line {
    inline constexpr int kBaudRate = 9600;
    inline constexpr int kDataBits = 8;
    inline constexpr int kStopBits = 1; // no parity, no flow control, DTR and RTS off
    inline constexpr char kEventChar = '\r'; // ends every frame in both directions
    inline constexpr int kReadIntervalMs = 50; // a read ends after this gap between bytes
    inline constexpr int kReadTotalMultiplierMs = 100; // per requested byte
    inline constexpr int kReadTotalConstantMs = 70;
    inline constexpr int kWriteTotalMultiplierMs = 100;
    inline constexpr int kWriteTotalConstantMs = 60;
    inline constexpr int kInputBufferSize = 1024;

    inline constexpr int kReportFrameLength = 4; // three azimuth characters and CR
    // One frame's time on the line: a start bit, the data bits and the stop bits per character.
    inline constexpr std::chrono::microseconds kFrameTime { std::int64_t { 1'000'000 }
        * kReportFrameLength * (1 + kDataBits + kStopBits) / kBaudRate };
    inline constexpr int kReportReadCount = 4; // what the report handler asks the port for
    inline constexpr std::int32_t kMinReportedAzimuth = 1;
    inline constexpr std::int32_t kMaxReportedAzimuth = 360;
    inline constexpr std::int32_t kArrivalTolerance = 5; // degrees, inclusive
} // namespace line

// What the protocol needs of the serial port: send one byte at once, discard buffered bytes.
// Both raise the port's error on failure.
class SerialLine
{
public:
    virtual ~SerialLine() = default;
    virtual void TransmitChar(char c) = 0;
    virtual void ClearBuffer(bool input, bool output) = 0;
    // Told once a whole command frame has gone to the line, whoever sent it (a click, a network
    // command): the one place that knows an answer is now due.
    virtual void CommandFrameSent() { }
};

using CommandFrame = std::array<char, 4>;

CommandFrame BuildCommandFrame(std::int32_t targetAzimuth);
// The output purge (leftovers of an earlier frame), then four TransmitChar calls.
void SendCommandFrame(SerialLine& port, const CommandFrame& frame);
// A lone CR; nothing is purged.
void SendStopFrame(SerialLine& port);

// The whole-number text rule shared by reports and stored window positions: leading spaces,
// an optional sign with decimal digits, or a hexadecimal prefix ($, x, X, 0x, 0X) with up to eight
// digits taken as a 32-bit pattern; nothing may follow.
std::optional<std::int32_t> TryStrToInt(std::string_view text);
// The same, raising EConvertError "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
// Plain decimal: minus sign when negative, no plus sign, no leading zeros.
std::string IntToStr(std::int32_t value);

enum class ReportOutcome { Incomplete, NotANumber, OutOfRange, Valid };

struct ReportJudgement
{
    ReportOutcome outcome = ReportOutcome::Incomplete;
    std::int32_t value = 0; // for OutOfRange and Valid
    // The controller's own count, before any folding into the compass or offset (for OutOfRange
    // and Valid): 400 for a rotator in the overlap past north.
    std::int32_t count = 0;
    std::string text; // the report text: the frame without its last character (empty if incomplete)
};

// Judges the characters one report read returned.
ReportJudgement ParseReportFrame(std::string_view read, int count);

// What the window does with one report: the status line texts (nullopt leaves a line as it is)
// and whether the tracking report step runs. Label2 is set before the step, Label1 after it.
struct ReportDisplay
{
    ReportJudgement judgement;
    std::optional<std::string> label1;
    std::optional<std::string> label2;
    bool runTrackingStep = false;
};

ReportDisplay JudgeReport(std::string_view read);

namespace text {
    // What the status lines put before a report's characters, in the chosen language.
    std::string AzimuthPrefix();
    std::string OutOfRangePrefix();
    std::string IncompletePrefix();
    std::string NotANumberPrefix();
} // namespace text

} // namespace zoravek
