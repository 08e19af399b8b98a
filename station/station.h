// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One rotator and the one entry for every command to it: a click's azimuth, network control, the
// station's programs, presets, the park and the stop all come here, and what happened is told to
// the station's listener (the window draws it). The station owns the controller's line (the
// three-digit protocol on the serial port, or a Hamlib controller), the tracking state, the line's
// life, the calibration offset, the park and the controller chosen.

#include "core/position_report.h"
#include "core/rotator_line.h"
#include "core/tracking.h"
#include "hamlib/choice.h"
#include "port/comport.h"
#include "port/device_watch.h"
#include "settings/inifile.h"
#include "station/hamlibline.h"
#include "station/linelife.h"
#include "station/qtdispatcher.h"
#include "station/safety.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;
class QTimer;

namespace zoravek {

namespace hamlib {
    struct Failure;
}

// What the station tells whoever shows it. Every call comes on the station's thread.
class StationListener
{
public:
    virtual ~StationListener() = default;
    // The line's state as the operator reads it (the window's Label1): a report's azimuth,
    // "Контроллер открывается…", "Порт отключён, жду подключения", "Контроллер не отвечает",
    // "Измените порт", or empty once a line is open again.
    virtual void StatusChanged(const std::string& text) = 0;
    // Something went wrong that no modal box may say (the window's Label2); empty clears it.
    virtual void Problem(const std::string& text) = 0;
    // A report has been shown; with a Hamlib controller that has elevations, the one read.
    virtual void ElevationRead(std::optional<double> elevation) = 0;
    // The device waited for is back and open as this port: the port list changes.
    virtual void PortBack(const std::string& port) = 0;
    // A controller could not be opened and the operator is to be told at once (an error box).
    virtual void OpenRefused(const std::string& message) = 0;
    // A program pointed the antenna: who, and where ("rotctld → 60°"); or the station did on its
    // own (a turn stopped for taking too long, a park after a long rest).
    virtual void Aimed(const std::string& notice) = 0;
};

class Station : public QObject
{
    Q_OBJECT
public:
    // The map is drawn through map, whose centre centre gives at the moment of a command. The
    // tracking state is the station's own unless one is given.
    Station(StationListener& listener, MapDrawing& map, std::function<MapPoint()> centre,
        const DeviceFolders& devices = {}, TrackingState* tracking = nullptr,
        QObject* parent = nullptr);
    ~Station() override;

    TrackingState& Tracking() { return *tracking_; }
    const TrackingState& Tracking() const { return *tracking_; }
    // The serial port of the three-digit protocol, and the port's name a Hamlib controller
    // opens on; the station owns it.
    TComPort& Port() { return port_; }
    const TComPort& Port() const { return port_; }
    const DeviceFolders& Devices() const { return deviceWatch_->Folders(); }
    // Where the port's events are handed over to the station's thread.
    QtDispatcher& Dispatcher() { return *dispatcher_; }

    // --- the controller ---
    const RotatorChoice& Controller() const { return rotator_; }
    // The controller read at start: nothing opens yet.
    void ChooseController(const RotatorChoice& choice);
    // Another controller takes over on port: the old one lets go first and the target is
    // forgotten (the map is to keep only the red line of the last report); ReopenLine then opens
    // the new one.
    void SwitchController(const RotatorChoice& choice, const std::string& port);
    // The controller under the map: the three-digit protocol unless a Hamlib one is chosen.
    RotatorLine& Line();
    // The controller's line is open: the port, or a Hamlib controller that has opened.
    bool LineConnected() const;
    // The controller is being opened: a Hamlib one that has not opened yet, or a port that a
    // closed Hamlib controller still holds.
    bool LineOpening() const;
    LineState State() const { return life_.State(); }
    // No valid report has come since the controller was shown silent.
    bool Silent() const { return life_.Silent(); }
    // The Hamlib controller, whichever is chosen.
    HamlibLine& Hamlib() { return *hamlib_; }
    // The open controller's elevations; nullopt for one without (the three-digit protocol).
    std::optional<hamlib::ElevationRange> Elevations() const;
    std::optional<double> Elevation() const;

    // --- the line's life ---
    // Opens the chosen controller on the port's name; a Hamlib one finishes opening later.
    // Raises the port's error.
    void OpenLine();
    // With sendLast, a Hamlib controller still sends the target or park asked last.
    void CloseLine(bool sendLast = false);
    // Opens the chosen controller again; a failure leaves "Измените порт" and is raised.
    void ReopenLine();
    // A port picked by the operator: any wait ends, and the line opens on it. Raises.
    void PickPort(const std::string& port);
    // Opens the line on the port named now; the status clears unless a controller still opens.
    void OpenPort();
    // The lost device or controller on the network is waited for (or "Измените порт" when it
    // can never come back as the same line).
    void AwaitPort();
    // Looks whether what is waited for is back, and opens it.
    void PortMayBeBack();
    void EndWait();
    // A lost device or controller on the network is being waited for.
    bool AwaitingPort() const { return life_.Waiting(); }
    // Someone else (the controller check) takes the line for a while: true when it was being
    // waited for. TakeLineBack undoes it.
    bool ReleaseLine();
    void TakeLineBack(bool wasWaiting);

    // --- commands ---
    // A mouse release on the map. Raises the line's error.
    void Click(int x, int y);
    // At a point between pixels (a zoomed map's).
    void Click(MapPoint point);
    // A command toward a whole azimuth from outside the map: what a click toward it does. An
    // elevation within the range of a controller that has one goes with it. Raises.
    void Point(std::int32_t azimuth, std::optional<double> elevation = std::nullopt);
    // The stop button. Raises.
    void Stop();
    // A program's turn (network control, WSJT-X, a logger): refused while a controller opens,
    // held while the last frame still has the line (the newest held target wins), told to the
    // listener with who once it is on the way. Trouble goes to the listener, never raised.
    bool Turn(std::int32_t azimuth, std::optional<double> elevation, const std::string& who);
    // A program's turn to a count within the range, sent as it stands: the program chose it.
    bool TurnToCount(std::int32_t count, std::optional<double> elevation, const std::string& who);
    // A program's stop; trouble goes to the listener.
    bool StopForProgram();
    // A held program target is dropped (a park asked meanwhile).
    void DropHeld() { held_.reset(); }
    // The last frame still has the line; a program's target is held meanwhile.
    bool LineBusy() const;
    bool Holding() const { return held_.has_value(); }
    // What a client did is told as the station tells its own: who pointed the antenna, and
    // trouble for the status line.
    void Aimed(const std::string& notice) { listener_.Aimed(notice); }
    void Trouble(const std::string& text) { listener_.Problem(text); }
    // The azimuth last reported on the line open now; nullopt before any valid report.
    std::optional<std::int32_t> ReportedAzimuth() const;
    // The controller's own count last reported (400 in the overlap past north, where the
    // azimuth is 40); the azimuth when no range is set.
    std::optional<std::int32_t> ReportedCount() const;
    // The range the operator set, none for the compass as ever.
    const std::optional<RotatorRange>& Range() const { return tracking_->range; }

    // --- the cable ---
    // Turns to the same direction at its count within the range's first turn, to free the
    // cable. Returns the notice; nothing is sent (and nullopt returned) without a range or a
    // report. Raises the line's error.
    std::optional<std::string> Unwind();

    // --- the park ---
    // Reads [Rotator] Park and ParkOnExit; returns the error box's text for a Park that does not
    // fit (there is no park then).
    std::optional<std::string> ReadPark(const TIniFile& settings);
    bool ParkSet() const { return park_.has_value(); }
    // Turns toward the park as a click toward it does, or asks a Hamlib controller that parks
    // itself for its own park; false when no park is set. Raises.
    bool ParkAntenna();
    // With ParkOnExit, the park goes out before the line closes; true when it did. Raises when
    // it could not go.
    bool ParkForClosing();

    // --- the guards ---
    // Reads [Rotator] MoveTimeout and ParkAfter (after ReadPark: there is no idle park without a
    // park); returns the error box's text for values that do not fit (those guards are off).
    std::optional<std::string> ReadSafety(const TIniFile& settings);
    // Looks at the guards at now: a turn that has not arrived within MoveTimeout is stopped, an
    // antenna without a command for ParkAfter is parked, and the listener is told. The station's
    // timer calls it when something is due; trouble goes to the listener.
    void WatchSafety(LineLife::Clock::time_point now);
    const SafetyWatch& Safety() const { return safety_; }

    // --- reports ---
    // A report has arrived on the port: read, judged, shown, and the input purged.
    void PortReport(TComPort& sender);

signals:
    // What a program may read of the rotator may have changed: the report, the line opened,
    // closed or lost, the controller silent, the range.
    void ReadingsChanged();
    // A turn, a stop or a park is going to the controller, whoever asked for it: the operator, a
    // program, or the guards.
    void Commanding();

private:
    void ShowReport(const ReportDisplay& display);
    void LineLost(TComPort& port, const EComPort& error);
    void ControllerFailed(const hamlib::Failure& failure);
    void OpenedPort();
    void CommandSent();
    void ValidReport();
    void WatchReplies();
    void ArmRetry();
    void Retry();
    void SendHeld();
    // A command from anyone but the guards themselves: the idle time starts again.
    void Commanded(bool park = false);
    // A command that may start a turn: the guards look at it, also when its frame fails.
    void Watched(const std::function<void()>& command);
    void ArmSafety();
    bool ProgramTurn(std::int32_t azimuth, std::optional<double> elevation, const std::string& who,
        std::optional<std::int32_t> count);
    void Aim(std::optional<double> elevation);

    StationListener& listener_;
    MapDrawing& map_;
    std::function<MapPoint()> centre_;
    std::unique_ptr<TrackingState> ownTracking_;
    TrackingState* tracking_;
    QtDispatcher* dispatcher_;
    TComPort port_;
    ThreeDigitLine threeDigit_;
    HamlibLine* hamlib_;
    RotatorChoice rotator_;
    LineLife life_;
    std::unique_ptr<DeviceWatch> deviceWatch_;
    QSocketNotifier* deviceNotifier_ = nullptr;
    std::string portIdentity_; // the open adapter's by-id name, followed when it comes back
    QTimer* retryTimer_;
    QTimer* replyTimer_;
    std::optional<std::int32_t> park_;
    bool parkOnExit_ = false;
    mutable bool reported_ = false; // a valid report since the line was opened
    // A program's target that came while the last frame still had the line: sent when the line
    // is free, replaced by any newer one meanwhile, so a flood of commands leaves one waiting.
    struct Held
    {
        std::int32_t azimuth;
        std::optional<double> elevation;
        std::string who;
        std::optional<std::int32_t> count;
    };
    std::optional<Held> held_;
    QTimer* lineFree_;
    SafetyWatch safety_;
    QTimer* safetyTimer_;
    std::optional<LineLife::Clock::time_point> safetyDue_; // what the timer runs out at
    std::string moveTimeoutShown_; // the settings' values as written, for the notices
    std::string parkAfterShown_;
};

// The status when the port cannot be used and another is to be picked.
std::string ChangePortText();

// The azimuth a [Rotator] Park value stands for: 0..360 or -180..0 as network commands give it.
std::optional<std::int32_t> ParkSetting(const std::string& text);

} // namespace zoravek
