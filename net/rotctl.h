// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hamlib's rotctld protocol (version 1), as far as the program serves it: the commands, their
// replies in every mode, and one connection's line handling. No sockets here: the server splits
// what it receives into lines and has each carried out (Session does both for one connection).

#include "core/numbers.h"
#include "core/range.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zoravek::rotctl {

// The limits the server announces in \dump_state; clients check every request against them.
namespace limits {
    inline constexpr double kMinAzimuth = 0;
    inline constexpr double kMaxAzimuth = kMaxRequestedAzimuth;
    inline constexpr double kMinElevation = 0;
    inline constexpr double kMaxElevation = 90;
    // Gpredict's -180..180 profiles send western azimuths as negative numbers.
    inline constexpr double kMinNegativeAzimuth = kMinRequestedAzimuth;
} // namespace limits

inline constexpr std::size_t kMaxLineLength = 256; // bytes before the line end

// Hamlib's return codes, as sent in "RPRT n".
enum Code : int {
    kOk = 0,
    kInvalid = -1, // bad or out-of-range arguments, overlong line
    kNotImplemented = -4, // unknown command
    kTimeout = -5, // the controller has stopped answering
    kIoError = -6, // the port is not open or failed
};

// The elevations a controller that has them can be sent to, in degrees.
struct ElevationRange
{
    double min = 0;
    double max = 0;
    friend bool operator==(const ElevationRange&, const ElevationRange&) = default;
};

// What the commands may do to the antenna; the window implements it.
class Rotator
{
public:
    virtual ~Rotator() = default;
    // Turns toward a whole azimuth 0..359 exactly as a map click in that direction does and, with
    // an elevation (only ever within Elevations()), toward that elevation as well. False on a
    // port error, whose text the window shows itself.
    virtual bool Point(std::int32_t azimuth, std::optional<double> elevation) = 0;
    // The controller's elevations; nullopt for one that turns in azimuth alone.
    virtual std::optional<ElevationRange> Elevations() const = 0;
    // The elevation last read; nullopt when the controller has none or has not told it yet.
    virtual std::optional<double> Elevation() const = 0;
    // What the stop button does; false on a port error.
    virtual bool Stop() = 0;
    // Turns toward the station's park: kOk, kIoError on a port error, kNotImplemented when the
    // station has no park.
    virtual Code Park() = 0;
    // The reported azimuth; nullopt while no valid report has come since the port was opened.
    virtual std::optional<std::int32_t> Azimuth() const = 0;
    // The controller has let a command or a movement go unanswered: the last report is stale.
    virtual bool Silent() const = 0;
    // The rotator's range in its own count, once the operator set one: dump_state announces it,
    // a set_pos within it goes to that count as asked, and get_pos answers the count (Azimuth()
    // then gives the count, as Hamlib's rotctld answers its controller's).
    virtual std::optional<RotatorRange> Range() const { return std::nullopt; }
    // Turns to a count within Range(), as it stands; false on a port error.
    virtual bool PointCount(std::int32_t count, std::optional<double> elevation)
    {
        return Point(CountHeading(count), elevation);
    }
};

// The program's name and version, the reply to get_info.
std::string_view InfoText();

// The reply to one line and whether the connection ends after it.
struct Reply
{
    std::string text; // empty for a blank line or a quit
    bool close = false;
    // A web request (a browser's cross-origin POST carries commands in its body): the connection
    // is cut at once, and nothing more from it is answered or carried out.
    bool refused = false;
};

// One command line without its line end.
Reply Execute(std::string_view line, Rotator& rotator);
// The line's command turns or stops the antenna (set_pos, stop, park): it must be carried out
// where the line to the controller is. Every other line only reads what the rotator tells.
bool Turns(std::string_view line);
// The reply to a line longer than kMaxLineLength.
std::string OverlongReply();

// Cuts a connection's byte stream into lines: LF, CR or CRLF end a line; a line past
// kMaxLineLength is reported once and then skipped up to its end, so no input grows the buffer.
class LineSplitter
{
public:
    // Calls line(std::string_view) for every complete line (blank ones included) and overlong()
    // once for each line that is too long, in the order they came.
    template <class Line, class Overlong>
    void Feed(std::string_view bytes, Line&& line, Overlong&& overlong)
    {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find_first_of("\r\n");
            const std::string_view part = bytes.substr(0, end);
            if (!skipping_) {
                if (buffer_.size() + part.size() > kMaxLineLength) {
                    buffer_.clear();
                    skipping_ = true;
                    overlong();
                } else {
                    buffer_.append(part);
                }
            }
            if (end == std::string_view::npos)
                return;
            if (!skipping_)
                line(std::string_view(buffer_));
            buffer_.clear();
            skipping_ = false;
            bytes.remove_prefix(end + 1);
        }
    }

private:
    friend struct LineSplitterProbe; // the tests' look at the line buffer
    std::string buffer_;
    bool skipping_ = false;
};

// One connection: its own line buffer; replies in the order the lines came.
class Session
{
public:
    explicit Session(Rotator& rotator)
        : rotator_(rotator)
    {
    }

    // Handles the bytes a client sent; returns every reply they called for. After a quit the rest
    // is ignored and Closed() holds; after a web request Refused() holds too, and the connection
    // is cut without sending what is still unsent.
    std::string Receive(std::string_view bytes);
    bool Closed() const { return closed_; }
    bool Refused() const { return refused_; }

private:
    Rotator& rotator_;
    LineSplitter splitter_;
    bool closed_ = false;
    bool refused_ = false;
};

} // namespace zoravek::rotctl
