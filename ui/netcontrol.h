// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Network control as the window sees it: network commands act on the antenna as the map and the
// stop button do, and the status lines' tooltip tells where the server listens.

#include "core/tracking.h"
#include "net/rotctl.h"
#include "net/server.h"
#include "settings/inifile.h"

#include <QObject>

class QTimer;

#include <functional>
#include <optional>
#include <string>

namespace zoravek {

class TForm1;

// Where network control listens when options.ini has no [Network] Listen key. Test programs set
// it empty so that the windows they build never take the station's port.
extern std::string DefaultNetworkListen;

class NetworkControl : public QObject, public rotctl::Rotator
{
    Q_OBJECT
public:
    NetworkControl(TForm1& form, TrackingState& tracking);

    // Reads [Network] Listen (never writes it), or takes the command line's address in its
    // place, and listens there. A value that does not fit or an address that cannot be taken
    // shows the error box, and the program goes on without it.
    void Start(const TIniFile& settings, const std::optional<std::string>& listen = {});

    // The window's report handler calls this for every valid report, and the window calls
    // PortOpened each time it has opened the port.
    void ReportArrived();
    void PortOpened();
    // The window calls this after every command frame sent and every stop: a target held for the
    // line is older than what the line has now and is dropped.
    void LineCommanded();

    RotctlServer Server1;

    bool Point(std::int32_t azimuth, std::optional<double> elevation) override;
    // Point on behalf of a station program; who names it in the notice over the map
    // ("WSJT-X: JA1ABC PM95 → 60°"). A rotctld client is "rotctld".
    bool Turn(std::int32_t azimuth, std::optional<double> elevation, const std::string& who);
    // Shows who pointed the antenna, once its frame is on the way.
    std::function<void(const std::string&)> OnAim;
    bool Stop() override;
    rotctl::Code Park() override;
    std::optional<std::int32_t> Azimuth() const override;
    bool Silent() const override;
    // A Hamlib controller with elevations, once open; the default line has none.
    std::optional<rotctl::ElevationRange> Elevations() const override;
    std::optional<double> Elevation() const override;

    // The status lines' tooltip: listening where, how many programs connected, and below it what
    // StationState gives (the station's programs' listeners).
    void ShowState();
    std::function<std::string()> StationState;

private:
    void SendHeld();
    // Who pointed the antenna, in the notice over the map.
    void Tell(std::string notice);

    TForm1& form_;
    TrackingState& tracking_;
    std::optional<std::string> failure_;
    mutable bool reported_ = false; // a valid report since the port was opened
    // A target that came while the last frame still had the line: sent when the line is free,
    // replaced by any newer one meanwhile, so a flood of commands leaves one frame waiting.
    struct Held
    {
        std::int32_t azimuth;
        std::optional<double> elevation;
        std::string who;
    };
    std::optional<Held> held_;
    QTimer* lineFree_;
};

} // namespace zoravek
