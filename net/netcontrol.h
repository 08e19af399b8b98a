// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Network control: a rotctld client's commands go to the station as the map's and the stop
// button's do, and the state it shows tells where the server listens.

#include "net/rotctl.h"
#include "net/server.h"
#include "settings/inifile.h"
#include "station/station.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace zoravek {

// Where network control listens when options.ini has no [Network] Listen key. Test programs set
// it empty so that the windows they build never take the station's port.
extern std::string DefaultNetworkListen;

class NetworkControl : public QObject, public rotctl::Rotator
{
    Q_OBJECT
public:
    explicit NetworkControl(Station& station, QObject* parent = nullptr);

    // Reads [Network] Listen (never writes it), or takes the command line's address in its
    // place, and listens there. A value that does not fit or an address that cannot be taken
    // is returned, for the error box, and the program goes on without it.
    std::optional<std::string> Start(
        const TIniFile& settings, const std::optional<std::string>& listen = {});

    RotctlServer Server;

    bool Point(std::int32_t azimuth, std::optional<double> elevation) override;
    bool PointCount(std::int32_t count, std::optional<double> elevation) override;
    std::optional<RotatorRange> Range() const override;
    bool Stop() override;
    rotctl::Code Park() override;
    std::optional<std::int32_t> Azimuth() const override;
    bool Silent() const override;
    // A Hamlib controller with elevations, once open; the default line has none.
    std::optional<rotctl::ElevationRange> Elevations() const override;
    std::optional<double> Elevation() const override;

    // The status lines' tooltip: listening where, how many programs connected, and below it what
    // StationState gives (the station's programs' listeners); OnState shows it.
    void ShowState();
    std::function<std::string()> StationState;
    std::function<void(const std::string&)> OnState;

private:
    Station& station_;
    std::optional<std::string> failure_;
};

} // namespace zoravek
