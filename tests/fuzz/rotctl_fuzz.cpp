// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes a client sends: the replies do not depend on where the reads fall, equal those of
// each line handled alone, and every reply is complete; numbers read as the C library reads them.

#include "net/rotctl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace zoravek::rotctl;
using zoravek::CompassAzimuth;
using zoravek::ParseDecimal;

class RecordingRotator : public Rotator
{
public:
    bool Point(std::int32_t azimuth, std::optional<double> elevation) override
    {
        if (azimuth < 0 || azimuth > 359)
            std::abort();
        // Only an elevation controller gets one, and only within its range.
        if (elevation && (!Elevations() || !(*elevation >= 10 && *elevation <= 80)))
            std::abort();
        log += "P" + std::to_string(azimuth);
        return azimuth % 7 != 0; // some turns meet a failing port
    }
    bool Stop() override
    {
        log += "S";
        return true;
    }
    Code Park() override
    {
        log += "K";
        return log.size() % 2 == 0 ? kOk : kNotImplemented;
    }
    std::optional<std::int32_t> Azimuth() const override
    {
        if (log.size() % 3 == 0)
            return std::nullopt;
        return static_cast<std::int32_t>(log.size() % 360 + 1);
    }
    bool Silent() const override { return log.size() % 5 == 0; }
    std::optional<ElevationRange> Elevations() const override
    {
        if (log.size() % 2 == 0)
            return std::nullopt;
        return ElevationRange { 10, 80 };
    }
    std::optional<double> Elevation() const override
    {
        return Elevations() ? std::optional<double>(45.5) : std::nullopt;
    }
    std::string log;
};

// A reply is whole: it ends with a line end, and an extended one with its RPRT line.
void CheckReply(std::string_view line, std::string_view reply)
{
    if (reply.empty())
        return;
    if (reply.back() != '\n')
        std::abort();
    const std::size_t first = line.find_first_not_of(" \t");
    const bool extended = first != std::string_view::npos
        && std::string_view("+;|,").find(line[first]) != std::string_view::npos;
    if (extended && reply.rfind("RPRT ") == std::string_view::npos)
        std::abort();
}

// The lines as plainly as they can be cut, each handled alone.
std::string Reference(std::string_view bytes, std::string& log)
{
    RecordingRotator rotator;
    std::string replies;
    std::string line;
    bool skipping = false;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            if (!skipping) {
                const Reply reply = Execute(line, rotator);
                CheckReply(line, reply.text);
                replies += reply.text;
                if (reply.close)
                    break;
            }
            line.clear();
            skipping = false;
        } else if (!skipping) {
            line += c;
            if (line.size() > kMaxLineLength) {
                replies += OverlongReply();
                skipping = true;
                line.clear();
            }
        }
    }
    log = rotator.log;
    return replies;
}

void CheckDecimal(std::string_view text)
{
    const auto value = ParseDecimal(text);
    if (!value)
        return;
    if (!std::isfinite(*value))
        std::abort();
    for (char c : text)
        if (c == 'x' || c == 'X' || c == 'n' || c == 'N' || c == 'i' || c == 'I' || c == ' ')
            std::abort();
    std::string copy(text);
    for (char& c : copy)
        if (c == ',')
            c = '.';
    char* end = nullptr;
    const double expected = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || expected != *value)
        std::abort();
    if (const auto azimuth = CompassAzimuth(*value)) {
        if (*azimuth < 0 || *azimuth > 359 || *value < -180 || *value > 360)
            std::abort();
        // Within half a degree of the request, around the circle.
        double off = std::fabs(*azimuth - (*value < 0 ? *value + 360 : *value));
        off = std::min(off, 360 - off);
        if (off > 0.5 + 1e-9)
            std::abort();
    } else if (*value >= -180 && *value <= 360) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (size < 64)
        CheckDecimal(bytes);

    std::string expectedLog;
    const std::string expected = Reference(bytes, expectedLog);

    // Whole, then in reads whose sizes come from the data itself.
    for (const bool chunked : { false, true }) {
        RecordingRotator rotator;
        Session session(rotator);
        std::string replies;
        if (!chunked) {
            replies = session.Receive(bytes);
        } else {
            std::size_t at = 0;
            for (std::size_t i = 0; at < size; ++i) {
                const std::size_t n = std::min<std::size_t>(size - at, 1 + data[i % size] % 17);
                replies += session.Receive(bytes.substr(at, n));
                at += n;
            }
        }
        if (replies != expected || rotator.log != expectedLog)
            std::abort();
    }
    return 0;
}
