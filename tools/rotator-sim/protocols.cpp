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

    // Three unsigned digits have no count below 0: such a count is sent as the compass azimuth.
    int UnsignedCount(const Rotator& rotator)
    {
        const int count = Whole(rotator.Azimuth());
        return count < 0 ? count + 360 : count;
    }
    // And a target past the top of a range that starts below 0 is a compass azimuth, turned to its
    // count below 0 (270 on -180..180 is -90); anything else is taken as the count it names.
    double UnsignedTarget(int digits, const Rotator& rotator)
    {
        const Range& stops = rotator.Stops();
        if (stops.from < 0 && digits > stops.to && digits - 360 >= stops.from)
            return digits - 360;
        return digits;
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

    std::string Upper(std::string_view text)
    {
        std::string upper(text);
        std::transform(upper.begin(), upper.end(), upper.begin(),
            [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return upper;
    }

    // A controller whose commands are lines ended by any of `ends`; empty lines are passed on too.
    class LineProtocol : public Protocol
    {
    public:
        explicit LineProtocol(std::string_view ends)
            : ends_(ends)
        {
        }

        void Receive(std::string_view bytes, Rotator& rotator, std::vector<Answer>& answers) final
        {
            for (const char c : bytes) {
                if (ends_.find(c) != std::string_view::npos) {
                    Line(line_, rotator, answers);
                    line_.clear();
                } else if (line_.size() < 64) {
                    line_ += c;
                }
            }
        }

        void Reset() final { line_.clear(); }

    protected:
        virtual void Line(std::string_view line, Rotator& rotator, std::vector<Answer>& answers)
            = 0;

    private:
        std::string_view ends_;
        std::string line_;
    };

    // The program's own controller: three digits and CR to turn, CR alone to stop; it reports
    // unasked, north as 360.
    class DigitsProtocol final : public LineProtocol
    {
    public:
        DigitsProtocol()
            : LineProtocol("\r")
        {
        }

        std::string Position(const Rotator& rotator) const override
        {
            int value = UnsignedCount(rotator);
            // North, seen from either end stop; a range past 360 has a count 360 of its own.
            if (value == 0 && rotator.Stops().to <= 360)
                value = 360;
            return Format("%03d\r", value);
        }

        std::string Malformed() const override { return "x?!\r"; }
        bool Unsolicited() const override { return true; }

    private:
        void Line(std::string_view frame, Rotator& rotator, std::vector<Answer>&) override
        {
            if (frame.empty()) {
                rotator.Stop();
            } else if (Digits(frame, 3)) {
                int azimuth = 0;
                ParseNumber(frame, azimuth);
                rotator.AimAzimuth(UnsignedTarget(azimuth, rotator));
            } else {
                Log("ignored frame of %zu bytes", frame.size());
            }
        }
    };

    // Yaesu GS-232B: commands end with CR, answers with CR LF. "C2" reads "AZ=aaa  EL=eee",
    // "Waaa eee" turns both axes, "S" stops; a command it does not know gets "?>".
    class Gs232bProtocol final : public LineProtocol
    {
    public:
        Gs232bProtocol()
            : LineProtocol("\r\n")
        {
        }

        std::string Position(const Rotator& rotator) const override
        {
            return Format(
                "AZ=%03d  EL=%03d\r\n", UnsignedCount(rotator), Whole(rotator.Elevation()));
        }

        std::string Malformed() const override { return "AZ=x?!\r\n"; }

    private:
        void Line(std::string_view line, Rotator& rotator, std::vector<Answer>& answers) override
        {
            const std::string command = Upper(line);
            int azimuth = 0;
            int elevation = 0;
            if (command.empty()) {
                // Hamlib ends a command with a second CR; a bare CR asks nothing.
            } else if (command == "C2") {
                answers.push_back({ Position(rotator), true });
            } else if (command == "C") {
                answers.push_back({ Format("AZ=%03d\r\n", UnsignedCount(rotator)), true });
            } else if (command == "B") {
                answers.push_back({ Format("EL=%03d\r\n", Whole(rotator.Elevation())), true });
            } else if (command[0] == 'W' && command.size() == 8 && command[4] == ' '
                && Digits(command.substr(1, 3), 3) && Digits(command.substr(5), 3)) {
                ParseNumber(command.substr(1, 3), azimuth);
                ParseNumber(command.substr(5), elevation);
                rotator.AimAzimuth(UnsignedTarget(azimuth, rotator));
                rotator.AimElevation(elevation);
            } else if (command[0] == 'M' && Digits(command.substr(1), 3)) {
                ParseNumber(command.substr(1), azimuth);
                rotator.AimAzimuth(UnsignedTarget(azimuth, rotator));
            } else if (command == "S") {
                rotator.Stop();
            } else if (command == "A") {
                rotator.StopAzimuth();
            } else if (command == "E") {
                rotator.StopElevation();
            } else if (command == "R" || command == "L") {
                rotator.AimAzimuth(command == "R" ? rotator.Stops().to : rotator.Stops().from);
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
    };

    // SPID Rot2Prog and the MD-01/02 in its Rot2Prog mode: 13-byte command frames
    // 'W' H1..H4 PH V1..V4 PV K ' ', where H and V are ASCII digits of (360 + degrees) × PH (or
    // PV, pulses per degree) and K is 0x0F stop, 0x1F read or 0x2F turn. Both answer a stop or a
    // read with a 12-byte position frame 'W' H1..H4 PH V1..V4 PV ' ', the digits as values 0..9
    // of (360 + degrees) in tenths; the MD-01/02 also answers a turn with one.
    class SpidProtocol final : public Protocol
    {
    public:
        explicit SpidProtocol(bool answersTurn)
            : answersTurn_(answersTurn)
        {
        }

        void Receive(
            std::string_view bytes, Rotator& rotator, std::vector<Answer>& answers) override
        {
            for (const char c : bytes) {
                if (frame_.empty() && c != kStart) {
                    Log("skipped byte 0x%02x between frames", static_cast<unsigned char>(c));
                    continue;
                }
                frame_ += c;
                if (frame_.size() < kCommandSize)
                    continue;
                if (frame_.back() == kEnd) {
                    Command(frame_, rotator, answers);
                    frame_.clear();
                } else {
                    // Out of step: start again at the next frame start, if any came.
                    const auto next = frame_.find(kStart, 1);
                    frame_.erase(0, next == std::string::npos ? frame_.size() : next);
                }
            }
        }

        std::string Position(const Rotator& rotator) const override
        {
            std::string frame(1, kStart);
            Append(frame, rotator.Azimuth());
            Append(frame, rotator.Elevation());
            frame += kEnd;
            return frame;
        }

        std::string Malformed() const override
        {
            return std::string("W\xff\xff\xff\xff\x0a\xff\xff\xff\xff\x0ax", 12);
        }

        void Reset() override { frame_.clear(); }

    private:
        static constexpr char kStart = 'W';
        static constexpr char kEnd = ' ';
        static constexpr std::size_t kCommandSize = 13;
        static constexpr char kStop = 0x0F;
        static constexpr char kRead = 0x1F;
        static constexpr char kTurn = 0x2F;
        // A tenth of a degree, in every position frame.
        static constexpr char kPulsesPerDegree = 10;

        static void Append(std::string& frame, double degrees)
        {
            const long tenths = std::lround((360 + degrees) * 10);
            frame += static_cast<char>(tenths / 1000 % 10);
            frame += static_cast<char>(tenths / 100 % 10);
            frame += static_cast<char>(tenths / 10 % 10);
            frame += static_cast<char>(tenths % 10);
            frame += kPulsesPerDegree;
        }

        // Degrees from four ASCII digits and their pulses per degree, or false.
        static bool Degrees(std::string_view digits, char pulses, double& degrees)
        {
            int value = 0;
            if (!Digits(digits, 4) || pulses <= 0 || !ParseNumber(digits, value))
                return false;
            degrees = static_cast<double>(value) / pulses - 360;
            return true;
        }

        void Command(std::string_view frame, Rotator& rotator, std::vector<Answer>& answers)
        {
            const char k = frame[11];
            double azimuth = 0;
            double elevation = 0;
            if (k == kStop) {
                rotator.Stop();
                answers.push_back({ Position(rotator), true });
            } else if (k == kRead) {
                answers.push_back({ Position(rotator), true });
            } else if (k == kTurn && Degrees(frame.substr(1, 4), frame[5], azimuth)
                && Degrees(frame.substr(6, 4), frame[10], elevation)) {
                rotator.AimAzimuth(azimuth);
                rotator.AimElevation(elevation);
                if (answersTurn_)
                    answers.push_back({ Position(rotator), true });
            } else {
                Log("ignored frame with K 0x%02x", static_cast<unsigned char>(k));
            }
        }

        bool answersTurn_;
        std::string frame_;
    };

    // Easycomm II: words separated by spaces, a command line ended by LF or CR. "AZ" and "EL"
    // alone ask for an axis, answered on one line for the whole command line ("AZ EL" gives
    // "AZ180.0 EL10.0"); "AZ123.4" and "EL12.3" turn an axis, "SA" and "SE" stop one, "ML",
    // "MR", "MU" and "MD" turn toward an end stop. Other words are ignored.
    class EasycommProtocol final : public LineProtocol
    {
    public:
        EasycommProtocol()
            : LineProtocol("\r\n")
        {
        }

        std::string Position(const Rotator& rotator) const override
        {
            return Azimuth(rotator) + " " + Elevation(rotator) + "\n";
        }

        std::string Malformed() const override { return "x?!\n"; }

    private:
        static std::string Azimuth(const Rotator& rotator)
        {
            return Format("AZ%.1f", rotator.Azimuth());
        }

        static std::string Elevation(const Rotator& rotator)
        {
            return Format("EL%.1f", rotator.Elevation());
        }

        void Line(std::string_view line, Rotator& rotator, std::vector<Answer>& answers) override
        {
            std::string answer;
            const auto say
                = [&](const std::string& part) { answer += (answer.empty() ? "" : " ") + part; };
            std::size_t at = 0;
            while (at < line.size()) {
                const std::size_t end = std::min(line.find(' ', at), line.size());
                const std::string word = Upper(line.substr(at, end - at));
                at = end + 1;
                const std::string_view value
                    = std::string_view(word).substr(std::min<std::size_t>(2, word.size()));
                double degrees = 0;
                if (word.empty()) {
                    continue;
                } else if (word == "AZ") {
                    say(Azimuth(rotator));
                } else if (word == "EL") {
                    say(Elevation(rotator));
                } else if (word.rfind("AZ", 0) == 0 && ParseNumber(value, degrees)) {
                    rotator.AimAzimuth(degrees);
                } else if (word.rfind("EL", 0) == 0 && ParseNumber(value, degrees)) {
                    rotator.AimElevation(degrees);
                } else if (word == "SA") {
                    rotator.StopAzimuth();
                } else if (word == "SE") {
                    rotator.StopElevation();
                } else if (word == "ML" || word == "MR") {
                    rotator.AimAzimuth(word == "MR" ? rotator.Stops().to : rotator.Stops().from);
                } else if (word == "MU" || word == "MD") {
                    rotator.AimElevation(word == "MU" ? kMaxElevation : 0);
                } else {
                    Log("ignored word '%s'", word.c_str());
                }
            }
            if (!answer.empty())
                answers.push_back({ answer + "\n", true });
        }
    };

} // namespace

Rotator::Rotator(
    double azimuth, double elevation, double degreesPerSecond, Clock::time_point now, Range range)
    : range_(range)
    , azimuth_(azimuth)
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
    // The end stops: nothing beyond them either way.
    targetAzimuth_ = std::clamp(azimuth, range_.from, range_.to);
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
    if (name == "rot2prog" || name == "md01")
        return std::make_unique<SpidProtocol>(name == "md01");
    if (name == "easycomm")
        return std::make_unique<EasycommProtocol>();
    return nullptr;
}

} // namespace rotatorsim
