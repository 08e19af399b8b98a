// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/rotctl.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#ifndef ZORAVEK_VERSION
#define ZORAVEK_VERSION "0"
#endif

namespace zoravek::rotctl {

namespace {

    // One field of a reply. In extended mode it is shown as "key: value" (or the plain form when
    // bare); in the normal mode as the plain prefix followed by the value.
    struct Field
    {
        std::string_view key;
        std::string_view plain = {};
        bool bare = false;
    };

    using Values = std::vector<std::string>;
    // A handler sees the arguments already parsed and the rotator, never the socket or the mode.
    using Handler = Code (*)(Rotator&, std::span<const double> arguments, Values& results);

    struct Command
    {
        char shortName; // '\0' when the command has only a long name
        std::string_view longName;
        std::span<const std::string_view> arguments; // decimal numbers, in this order
        std::span<const Field> results; // the values a successful call returns
        Handler handler;
        bool quits = false;
        bool turns = false; // it turns or stops the antenna, where a query only reads
    };

    std::string Fixed(double value, int digits)
    {
        char text[64];
        const auto result
            = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
        return std::string(text, result.ptr);
    }

    Code SetPosition(Rotator& rotator, std::span<const double> arguments, Values&)
    {
        // A count within the rotator's range is the client's choice of the two ways round.
        const auto range = rotator.Range();
        const std::optional<std::int32_t> count
            = range && arguments[0] >= range->from - 0.5 && arguments[0] < range->to + 0.5
            ? std::optional<std::int32_t>(static_cast<std::int32_t>(std::round(arguments[0])))
            : std::nullopt;
        const auto azimuth = count ? count : CompassAzimuth(arguments[0]);
        if (!azimuth
            || !(arguments[1] >= limits::kMinElevation && arguments[1] <= limits::kMaxElevation))
            return kInvalid;
        // An azimuth-only controller: the elevation is checked as rotctld checks it, then left.
        std::optional<double> elevation;
        if (const auto range = rotator.Elevations()) {
            if (!(arguments[1] >= range->min && arguments[1] <= range->max))
                return kInvalid; // Hamlib's own answer to an elevation past the controller's limits
            elevation = arguments[1];
        }
        if (count)
            return rotator.PointCount(*count, elevation) ? kOk : kIoError;
        return rotator.Point(*azimuth, elevation) ? kOk : kIoError;
    }

    Code GetPosition(Rotator& rotator, std::span<const double>, Values& results)
    {
        if (rotator.Silent())
            return kTimeout;
        const auto azimuth = rotator.Azimuth();
        if (!azimuth)
            return kIoError;
        results = { Fixed(*azimuth, 2), Fixed(rotator.Elevation().value_or(0), 2) };
        return kOk;
    }

    Code Stop(Rotator& rotator, std::span<const double>, Values&)
    {
        return rotator.Stop() ? kOk : kIoError;
    }

    Code Park(Rotator& rotator, std::span<const double>, Values&)
    {
        return rotator.Park();
    }

    Code GetInfo(Rotator&, std::span<const double>, Values& results)
    {
        results = { std::string(InfoText()) };
        return kOk;
    }

    Code DumpState(Rotator& rotator, std::span<const double>, Values& results)
    {
        const auto range = rotator.Range();
        const double minAz = range ? range->from : limits::kMinAzimuth;
        const double maxAz = range ? range->to : limits::kMaxAzimuth;
        results = { "1", "1", Fixed(minAz, 6), Fixed(maxAz, 6), Fixed(limits::kMinElevation, 6),
            Fixed(limits::kMaxElevation, 6), "0", rotator.Elevations() ? "AzEl" : "Az", "done" };
        return kOk;
    }

    Code Quit(Rotator&, std::span<const double>, Values&)
    {
        return kOk;
    }

    constexpr std::array<std::string_view, 2> kPositionArguments { "Azimuth", "Elevation" };
    constexpr std::array<Field, 2> kPositionResults { Field { "Azimuth" }, Field { "Elevation" } };
    constexpr std::array<Field, 1> kInfoResults { Field { "Info" } };
    constexpr std::array<Field, 9> kStateResults {
        Field { "rotctld Protocol Ver" },
        Field { "Rotor Model" },
        Field { "Minimum Azimuth", "min_az=" },
        Field { "Maximum Azimuth", "max_az=" },
        Field { "Minimum Elevation", "min_el=" },
        Field { "Maximum Elevation", "max_el=" },
        Field { "South Zero", "south_zero=" },
        Field { {}, "rot_type=", true },
        Field { {}, {}, true },
    };

    // Every command served. Anything else, M, R, C, \move and \reset among them, is answered
    // "not implemented".
    constexpr std::array kCommands {
        Command { 'P', "set_pos", kPositionArguments, {}, SetPosition, false, true },
        Command { 'p', "get_pos", {}, kPositionResults, GetPosition },
        Command { 'S', "stop", {}, {}, Stop, false, true },
        Command { 'K', "park", {}, {}, Park, false, true },
        Command { '_', "get_info", {}, kInfoResults, GetInfo },
        Command { '\0', "dump_state", {}, kStateResults, DumpState },
        Command { 'q', "quit", {}, {}, Quit, true },
        Command { 'Q', "quit", {}, {}, Quit, true },
    };

    constexpr std::size_t kMostArguments = 2;
    static_assert(std::all_of(kCommands.begin(), kCommands.end(),
        [](const Command& c) { return c.arguments.size() <= kMostArguments; }));

    const Command* Find(std::string_view name)
    {
        for (const Command& command : kCommands) {
            if (name.size() == 1 && name[0] != '\0' && name[0] == command.shortName)
                return &command;
            if (name.size() > 1 && name[0] == '\\' && name.substr(1) == command.longName)
                return &command;
        }
        return nullptr;
    }

    bool IsBlank(char c)
    {
        return c == ' ' || c == '\t';
    }

    std::vector<std::string_view> Words(std::string_view line)
    {
        std::vector<std::string_view> words;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            const std::size_t start = i;
            while (i < line.size() && !IsBlank(line[i]))
                ++i;
            if (i > start)
                words.push_back(line.substr(start, i - start));
        }
        return words;
    }

    // What a browser sends before any body: a request line or the Host header every request has.
    bool IsWebRequest(std::string_view line)
    {
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(" \t")));
        constexpr std::array<std::string_view, 9> kStarts { "GET ", "POST ", "PUT ", "HEAD ",
            "OPTIONS ", "DELETE ", "CONNECT ", "PATCH ", "HOST:" };
        return std::any_of(kStarts.begin(), kStarts.end(), [line](std::string_view start) {
            return line.size() >= start.size()
                && std::equal(start.begin(), start.end(), line.begin(), [](char a, char b) {
                       return a == std::toupper(static_cast<unsigned char>(b));
                   });
        });
    }

    // Takes the reply mode's character off the first word: '\0' for the normal mode, else the
    // character that ends each field of the extended reply ('\n' for '+'). A lone mode character
    // leaves no words.
    char WithoutMode(std::vector<std::string_view>& words)
    {
        std::string_view& first = words.front();
        if (first[0] != '+' && first[0] != ';' && first[0] != '|' && first[0] != ',')
            return '\0';
        const char separator = first[0] == '+' ? '\n' : first[0];
        first.remove_prefix(1);
        if (first.empty())
            words.erase(words.begin());
        return separator;
    }

    std::string Report(Code code)
    {
        return "RPRT " + std::to_string(static_cast<int>(code)) + "\n";
    }

    // The one place that knows the reply modes. separator is '\0' for the normal mode, else the
    // character that ends each field of the extended reply.
    std::string Format(const Command& command, std::span<const std::string_view> typed, Code code,
        const Values& values, char separator)
    {
        std::string text;
        if (separator == '\0') {
            if (code != kOk || command.results.empty())
                return Report(code);
            for (std::size_t i = 0; i < values.size(); ++i)
                text.append(command.results[i].plain).append(values[i]).push_back('\n');
            return text;
        }
        text.append(command.longName).push_back(':');
        for (std::string_view argument : typed)
            text.append(" ").append(argument);
        text.push_back(separator);
        if (code == kOk)
            for (std::size_t i = 0; i < values.size(); ++i) {
                const Field& field = command.results[i];
                if (field.bare)
                    text.append(field.plain);
                else
                    text.append(field.key).append(": ");
                text.append(values[i]).push_back(separator);
            }
        return text + Report(code);
    }

} // namespace

std::string_view InfoText()
{
    return "Зоравек " ZORAVEK_VERSION;
}

bool Turns(std::string_view line)
{
    if (IsWebRequest(line))
        return false;
    std::vector<std::string_view> words = Words(line);
    if (words.empty())
        return false;
    WithoutMode(words);
    if (words.empty())
        return false;
    const Command* command = Find(words.front());
    return command && command->turns;
}

Reply Execute(std::string_view line, Rotator& rotator)
{
    if (IsWebRequest(line))
        return { {}, true, true };
    std::vector<std::string_view> words = Words(line);
    if (words.empty())
        return {};

    const char separator = WithoutMode(words);
    if (words.empty())
        return { Report(kNotImplemented) };

    const Command* command = Find(words.front());
    if (!command)
        return { Report(kNotImplemented) };
    if (command->quits)
        return { {}, true };

    const std::span<const std::string_view> typed(words.data() + 1, words.size() - 1);
    std::array<double, kMostArguments> numbers {};
    Code code = kOk;
    if (typed.size() != command->arguments.size()) {
        code = kInvalid;
    } else {
        for (std::size_t i = 0; i < typed.size(); ++i) {
            const auto number = ParseDecimal(typed[i]);
            if (!number) {
                code = kInvalid;
                break;
            }
            numbers[i] = *number;
        }
    }
    Values values;
    if (code == kOk)
        code = command->handler(
            rotator, std::span<const double>(numbers.data(), typed.size()), values);
    return { Format(*command, typed, code, values, separator) };
}

std::string OverlongReply()
{
    return Report(kInvalid);
}

std::string Session::Receive(std::string_view bytes)
{
    std::string replies;
    if (closed_)
        return replies;
    splitter_.Feed(
        bytes,
        [&](std::string_view line) {
            if (closed_)
                return;
            Reply reply = Execute(line, rotator_);
            replies += reply.text;
            closed_ = reply.close;
            refused_ = reply.refused;
        },
        [&] {
            if (!closed_)
                replies += OverlongReply();
        });
    return replies;
}

} // namespace zoravek::rotctl
