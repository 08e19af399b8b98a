// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/netcontrol.h"
#include "core/text.h"

#include "core/errors.h"
#include "net/listen.h"

namespace zoravek {

// Joins the rotctld server to the station. Start picks an address and opens the server, whose
// protocol handlers then call back through the Rotator overrides, each of which passes the request
// to station_. Commands that turn or stop the antenna arrive on the window's thread, while queries
// read the snapshot that Publish takes from these same getters. ShowState reports the outcome to
// the window.
std::string DefaultNetworkListen(rotctl::kDefaultListen);

namespace {
    std::string Unavailable(const std::string& why)
    {
        return Text::tr("Сетевое управление недоступно: %1", why);
    }
} // namespace

// Server gets *this before station_ is bound, which holds only because its constructor stores the
// reference and calls nothing on it.
NetworkControl::NetworkControl(Station& station, QObject* parent)
    : QObject(parent)
    , Server(*this, this)
    , station_(station)
{
    Server.OnClientsChanged = [this] { ShowState(); };
    // The queries are answered off the window's thread from what it publishes.
    connect(&station, &Station::ReadingsChanged, this, [this] { Server.Publish(); });
}

std::optional<std::string> NetworkControl::Start(
    const TIniFile& settings, const std::optional<std::string>& listen)
{
    // A given command-line value wins even when empty; the default applies only when the key is
    // absent too.
    const std::string value
        = listen ? *listen : settings.ReadValue("Network", "Listen").value_or(DefaultNetworkListen);
    try {
        // No address from ParseListen means network control stays off, without an error.
        if (const auto address = rotctl::ParseListen(value))
            Server.Listen(*address);
    } catch (const Exception& e) {
        failure_ = e.what();
    }
    ShowState();
    if (failure_)
        return Unavailable(*failure_);
    return std::nullopt;
}

bool NetworkControl::Point(std::int32_t azimuth, std::optional<double> elevation)
{
    return station_.Turn(azimuth, elevation, "rotctld");
}

bool NetworkControl::PointCount(std::int32_t count, std::optional<double> elevation)
{
    return station_.TurnToCount(count, elevation, "rotctld");
}

std::optional<RotatorRange> NetworkControl::Range() const
{
    return station_.Range();
}

bool NetworkControl::Stop()
{
    return station_.StopForProgram();
}

rotctl::Code NetworkControl::Park()
{
    if (!station_.ParkSet())
        return rotctl::kNotImplemented;
    if (station_.LineOpening())
        return rotctl::kIoError;
    // Dropped before the attempt, so it stays dropped even if ParkAntenna throws and the client
    // gets RPRT -6.
    station_.DropHeld();
    try {
        station_.ParkAntenna();
        station_.Aimed(Text::tr("rotctld → парковка"));
        return rotctl::kOk;
    } catch (const Exception& e) {
        station_.Trouble(e.what());
        return rotctl::kIoError;
    }
}

std::optional<std::int32_t> NetworkControl::Azimuth() const
{
    return station_.ReportedCount();
}

std::optional<rotctl::ElevationRange> NetworkControl::Elevations() const
{
    const auto range = station_.Elevations();
    if (!range)
        return std::nullopt;
    return rotctl::ElevationRange { range->min, range->max };
}

std::optional<double> NetworkControl::Elevation() const
{
    // Without elevation limits this is nullopt, which get_pos prints as 0.00.
    return Elevations() ? station_.Elevation() : std::nullopt;
}

// With the line not connected this is false, so get_pos goes on to Azimuth() and, finding none,
// answers RPRT -6 instead of -5.
bool NetworkControl::Silent() const
{
    // Station programs show what the window shows: a stale position is no position.
    return station_.LineConnected() && station_.Silent();
}

void NetworkControl::ShowState()
{
    std::string text;
    // Address() is set only once Listen has bound its socket, so a failed start falls through to
    // failure_.
    if (const auto address = Server.Address())
        text = Text::tr("Сетевое управление (rotctld): %1, подключено программ: %2", *address,
            Server.Clients());
    else if (failure_)
        text = Unavailable(*failure_);
    else
        text = Text::tr("Сетевое управление выключено");
    if (const std::string more = StationState ? StationState() : ""; !more.empty())
        text += "\n" + more;
    if (OnState)
        OnState(text);
}

} // namespace zoravek
