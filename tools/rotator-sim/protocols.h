// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulated rotator's mechanics and the controller protocols it can speak. No line, no clock
// of its own: the simulator feeds bytes in, advances time and writes the answers out.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rotatorsim {

using Clock = std::chrono::steady_clock;

// The name the simulator was started under (installed, it is zoravek-rotator-sim), for messages.
extern std::string programName;
// Logs to standard error when --verbose was given.
extern bool verbose;
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The azimuth's mechanical end stops, in the controller's own count: 0..360 (both at north) by
// default, 0..450 for a Yaesu that turns past north, -180..180 for a stop at south, -180..540 as
// SPID counts.
struct Range
{
    double from = 0;
    double to = 360;
};
// The widest range any of the protocols can count.
inline constexpr Range kWidestRange { -180, 540 };

// Azimuth between its end stops (it never wraps around: a turn goes the way that stays between
// them) and elevation between the horizon and the far horizon (0..180), each turning at the same
// steady speed.
class Rotator
{
public:
    Rotator(double azimuth, double elevation, double degreesPerSecond, Clock::time_point now,
        Range range = {});

    void Advance(Clock::time_point now);
    void AimAzimuth(double azimuth);
    void AimElevation(double elevation);
    void StopAzimuth();
    void StopElevation();
    void Stop();

    double Azimuth() const { return azimuth_; }
    double Elevation() const { return elevation_; }
    const Range& Stops() const { return range_; }

private:
    Range range_;
    double azimuth_;
    double elevation_;
    double targetAzimuth_;
    double targetElevation_;
    double speed_;
    Clock::time_point moved_;
};

struct Answer
{
    std::string bytes;
    bool position = false; // a position report: counted, and subject to the fault options
};

class Protocol
{
public:
    virtual ~Protocol() = default;
    // Bytes read off the line: commands act on the rotator, queries append their answers.
    virtual void Receive(std::string_view bytes, Rotator& rotator, std::vector<Answer>& answers)
        = 0;
    // The position as this controller reports it, terminator included.
    virtual std::string Position(const Rotator& rotator) const = 0;
    // A report this controller's clients cannot read.
    virtual std::string Malformed() const = 0;
    // Whether the controller reports on its own at every interval rather than when asked.
    virtual bool Unsolicited() const { return false; }
    // A new line: half a command received on the old one is gone.
    virtual void Reset() = 0;
};

// "digits" (the default), "gs232b", "rot2prog", "md01" or "easycomm"; null for any other name.
std::unique_ptr<Protocol> MakeProtocol(std::string_view name);

} // namespace rotatorsim
