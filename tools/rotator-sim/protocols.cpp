// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/rotator-sim/protocols.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace rotatorsim {

std::string programName = "rotator-sim";
bool verbose = false;

void Log(const char* format, ...)
{
    if (!verbose)
        return;
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "%s: ", programName.c_str());
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

namespace {

    constexpr double kMaxAzimuth = 360;
    constexpr double kMaxElevation = 180;

    double Toward(double at, double target, double step)
    {
        return at < target ? std::min(target, at + step) : std::max(target, at - step);
    }

    // The whole text as a number in the C locale, or false.
    template <typename Number> bool ParseNumber(std::string_view text, Number& value)
    {
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        return !text.empty() && ec == std::errc() && ptr == end;
    }

    bool Digits(std::string_view text, std::size_t count)
    {
        return text.size() == count
            && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    int Whole(double degrees)
    {
        return static_cast<int>(std::lround(degrees));
    }

    std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    std::string Format(const char* format, ...)
    {
        char text[64];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        return text;
    }

    // Splits a stream into lines at any of `ends`; empty lines are passed on too.
    class LineSplitter
    {
    public:
        explicit LineSplitter(std::string_view ends)
            : ends_(ends)
        {
        }

        template <typename OnLine> void Feed(std::string_view bytes, OnLine onLine)
        {
            for (const char c : bytes) {
                if (ends_.find(c) != std::string_view::npos) {
                    onLine(std::string_view(line_));
                    line_.clear();
                } else if (line_.size() < 64) {
                    line_ += c;
                }
            }
        }

        void Reset() { line_.clear(); }

    private:
        std::string_view ends_;
        std::string line_;
    };

    // The program's own controller: three digits and CR to turn, CR alone to stop; it reports
    // unasked, north as 360.
    class DigitsProtocol final : public Protocol
    {
    public:
        void Receive(std::string_view bytes, Rotator& rotator, std::vector<Answer>&) override
        {
            lines_.Feed(bytes, [&](std::string_view frame) {
                if (frame.empty()) {
                    rotator.Stop();
                } else if (Digits(frame, 3)) {
                    int azimuth = 0;
                    ParseNumber(frame, azimuth);
                    rotator.AimAzimuth(azimuth);
                } else {
                    Log("ignored frame of %zu bytes", frame.size());
                }
            });
        }

        std::string Position(const Rotator& rotator) const override
        {
            int value = Whole(rotator.Azimuth());
            if (value <= 0)
                value = 360; // north, seen from either end stop
            return Format("%03d\r", value);
        }

        std::string Malformed() const override { return "x?!\r"; }
        bool Unsolicited() const override { return true; }
        void Reset() override { lines_.Reset(); }

    private:
        LineSplitter lines_ { "\r" };
    };

    // Yaesu GS-232B: commands end with CR, answers with CR LF. "C2" reads "AZ=aaa  EL=eee",
    // "Waaa eee" turns both axes, "S" stops; a command it does not know gets "?>".
    class Gs232bProtocol final : public Protocol
    {
    public:
        void Receive(
            std::string_view bytes, Rotator& rotator, std::vector<Answer>& answers) override
        {
            lines_.Feed(bytes, [&](std::string_view line) { Command(line, rotator, answers); });
        }

        std::string Position(const Rotator& rotator) const override
        {
            return Format(
                "AZ=%03d  EL=%03d\r\n", Whole(rotator.Azimuth()), Whole(rotator.Elevation()));
        }

        std::string Malformed() const override { return "AZ=x?!\r\n"; }
        void Reset() override { lines_.Reset(); }

    private:
        void Command(std::string_view line, Rotator& rotator, std::vector<Answer>& answers)
        {
            std::string command(line);
            std::transform(command.begin(), command.end(), command.begin(),
                [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            int azimuth = 0;
            int elevation = 0;
            if (command.empty()) {
                // Hamlib ends a command with a second CR; a bare CR asks nothing.
            } else if (command == "C2") {
                answers.push_back({ Position(rotator), true });
            } else if (command == "C") {
                answers.push_back({ Format("AZ=%03d\r\n", Whole(rotator.Azimuth())), true });
            } else if (command == "B") {
                answers.push_back({ Format("EL=%03d\r\n", Whole(rotator.Elevation())), true });
            } else if (command[0] == 'W' && command.size() == 8 && command[4] == ' '
                && Digits(command.substr(1, 3), 3) && Digits(command.substr(5), 3)) {
                ParseNumber(command.substr(1, 3), azimuth);
                ParseNumber(command.substr(5), elevation);
                rotator.AimAzimuth(azimuth);
                rotator.AimElevation(elevation);
            } else if (command[0] == 'M' && Digits(command.substr(1), 3)) {
                ParseNumber(command.substr(1), azimuth);
                rotator.AimAzimuth(azimuth);
            } else if (command == "S") {
                rotator.Stop();
            } else if (command == "A") {
                rotator.StopAzimuth();
            } else if (command == "E") {
                rotator.StopElevation();
            } else if (command == "R" || command == "L") {
                rotator.AimAzimuth(command == "R" ? kMaxAzimuth : 0);
            } else if (command == "U" || command == "D") {
                rotator.AimElevation(command == "U" ? kMaxElevation : 0);
            } else if (command.size() == 2 && command[0] == 'X' && command[1] >= '1'
                && command[1] <= '4') {
                // The turning speed of a real controller; the simulated one keeps --speed.
            } else {
                Log("unknown command '%s'", command.c_str());
                answers.push_back({ "?>\r\n", false });
            }
        }

        LineSplitter lines_ { "\r\n" };
    };

} // namespace

Rotator::Rotator(double azimuth, double elevation, double degreesPerSecond, Clock::time_point now)
    : azimuth_(azimuth)
    , elevation_(elevation)
    , targetAzimuth_(azimuth)
    , targetElevation_(elevation)
    , speed_(degreesPerSecond)
    , moved_(now)
{
}

void Rotator::Advance(Clock::time_point now)
{
    const double step = speed_ * std::chrono::duration<double>(now - moved_).count();
    moved_ = now;
    azimuth_ = Toward(azimuth_, targetAzimuth_, step);
    elevation_ = Toward(elevation_, targetElevation_, step);
}

void Rotator::AimAzimuth(double azimuth)
{
    // The end stops: nothing beyond north either way.
    targetAzimuth_ = std::clamp(azimuth, 0.0, kMaxAzimuth);
    Log("turn from %.1f toward %.1f", azimuth_, targetAzimuth_);
}

void Rotator::AimElevation(double elevation)
{
    targetElevation_ = std::clamp(elevation, 0.0, kMaxElevation);
    Log("tilt from %.1f toward %.1f", elevation_, targetElevation_);
}

void Rotator::StopAzimuth()
{
    targetAzimuth_ = azimuth_;
    Log("azimuth stops at %.1f", azimuth_);
}

void Rotator::StopElevation()
{
    targetElevation_ = elevation_;
    Log("elevation stops at %.1f", elevation_);
}

void Rotator::Stop()
{
    StopAzimuth();
    StopElevation();
}

std::unique_ptr<Protocol> MakeProtocol(std::string_view name)
{
    if (name == "digits")
        return std::make_unique<DigitsProtocol>();
    if (name == "gs232b")
        return std::make_unique<Gs232bProtocol>();
    return nullptr;
}

} // namespace rotatorsim
